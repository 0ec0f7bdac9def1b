#pragma once
// Thresholding of a grey image: against the mean of a window around each pixel, or against one
// level for the whole image.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qr/geom/image.h"

namespace qr {

// Half-size of the square averaging window for an image of this size.
int windowRadius(int width, int height);

// A pixel is dark when it lies below percent per cent of the mean of the (2r + 1)-square window
// around it, cut off at the image border: g * area < floor(sum * percent / 100).
// Window sums come from running column sums, exact while a window's sum fits in 32 bits
// (every window up to 4104 x 4104 pixels).
BinaryImage binarize(const GrayImage& gray, int percent);
// The same with a window of half-size radius (at least 0; windows up to 409 x 409 keep the fast path).
BinaryImage binarize(const GrayImage& gray, int percent, int radius);

// The local-mean test at one percent, of the image as given and of its negative (grey 255 - g,
// window sums 255 area - S, so that both come from the same sums): each into its own bit of a
// byte a pixel, or -1 for none.
struct LocalMeanBits {
    int percent = 100;
    int asIsBit = -1;
    int negativeBit = -1;
};

// Several local-mean tests from one sweep of the window sums of gray: bits is made one byte a
// pixel (row-major, as gray) if it is not, and each test sets its bit where binarize (or binarize
// of the negative) gives dark and clears it where light; the other bits stay as they are.
void binarizeBits(const GrayImage& gray, int radius, std::span<const LocalMeanBits> tests, std::vector<std::uint8_t>& bits);

// binarize of the negative of gray, without making the negative.
BinaryImage binarizeNegative(const GrayImage& gray, int percent, int radius);

// Otsu's level of a histogram of 256 bins: the highest bin of the dark class, the one that
// separates the two classes best; 127 when there are not two classes.
int otsuLevel(const std::array<double, 256>& histogram);

// The count of each grey value of the image.
std::array<double, 256> greyHistogram(const GrayImage& gray);

// A pixel is dark when its grey value is at most the Otsu level of the whole image.
BinaryImage binarizeGlobal(const GrayImage& gray);
// The same with the image's histogram already counted.
BinaryImage binarizeGlobal(const GrayImage& gray, const std::array<double, 256>& histogram);
// binarizeGlobal of the negative of gray, from gray and its histogram: the negative's histogram
// is the same one mirrored.
BinaryImage binarizeGlobalNegative(const GrayImage& gray, const std::array<double, 256>& histogram);

}  // namespace qr
