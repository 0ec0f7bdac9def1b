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

// (width + 1) * (height + 1) running sums; entry (x, y) sums the pixels left of x and above y.
// Values wrap modulo 2^32; window differences stay exact for windows up to 4104 x 4104.
struct SummedAreaTable {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> sums;
};

SummedAreaTable buildSummedAreaTable(const GrayImage& gray);

// Half-size of the square averaging window for an image of this size.
int windowRadius(int width, int height);

// A pixel is dark when it lies below percent per cent of its window's mean.
BinaryImage binarize(const GrayImage& gray, const SummedAreaTable& table, int percent);

}  // namespace qr
