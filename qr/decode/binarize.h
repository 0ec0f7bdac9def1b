#pragma once
// Local-mean thresholding of a grey image.
#include <cstdint>
#include <vector>

#include "qr/decode/decode.h"

namespace qr {

// Same layout as GrayImage; 1 dark, 0 light.
struct BinaryImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Half-size of the square averaging window for an image of this size.
int windowRadius(int width, int height);

// A pixel is dark when it lies below percent per cent of the mean of the (2r + 1)-square window
// around it, cut off at the image border: g * area < floor(sum * percent / 100).
// Window sums come from running column sums, exact while a window's sum fits in 32 bits
// (every window up to 4104 x 4104 pixels).
BinaryImage binarize(const GrayImage& gray, int percent);

}  // namespace qr
