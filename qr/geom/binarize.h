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
// Window sums come from running sums modulo 2^32, exact while a window's sum fits in 32 bits
// (every window up to 4104 x 4104 pixels).
BinaryImage binarize(const GrayImage& gray, int percent);
// The same with a window of half-size radius (at least 0; windows up to 409 x 409 keep the fast path).
// threads: images of 250,000 pixels and more are thresholded in that many bands of rows at once,
// with the same output as on one. storage: a buffer to take the output, such as an earlier
// output's pixels; one of the right size is written over without being cleared first.
BinaryImage binarize(const GrayImage& gray, int percent, int radius, int threads = 1, std::vector<std::uint8_t> storage = {});

// binarize of the negative of gray (grey 255 - g), without making the negative: its window sums
// are 255 area - sum, from the sums of gray.
BinaryImage binarizeNegative(const GrayImage& gray, int percent, int radius, int threads = 1, std::vector<std::uint8_t> storage = {});

// One threshold of binarizePlanes: binarize at percent (binarizeNegative when negative) into bit
// bit (0 to 7) of every byte.
struct PlaneThreshold {
    int percent = 0;
    bool negative = false;
    int bit = 0;
};

// Several thresholds of one window radius at once, from one set of window sums: bit planes[k].bit
// of every byte is the pixel of binarize(gray, planes[k].percent, radius) (or binarizeNegative).
// The other bits keep their values when storage has the image's size, else are 0. The image's
// plane is that of planes[0]. threads and storage as for binarize.
BinaryImage binarizePlanes(const GrayImage& gray, int radius, std::span<const PlaneThreshold> planes, int threads = 1,
                           std::vector<std::uint8_t> storage = {});

// Otsu's level of a histogram of 256 bins: the highest bin of the dark class, the one that
// separates the two classes best; 127 when there are not two classes.
int otsuLevel(const std::array<double, 256>& histogram);

// The count of each grey value of the image.
std::array<double, 256> greyHistogram(const GrayImage& gray, int threads = 1);

// A pixel is dark when its grey value is at most the Otsu level of the whole image.
BinaryImage binarizeGlobal(const GrayImage& gray);
// The same with the image's histogram already counted.
BinaryImage binarizeGlobal(const GrayImage& gray, const std::array<double, 256>& histogram, int threads = 1,
                           std::vector<std::uint8_t> storage = {});
// binarizeGlobal of the negative of gray, from gray and its histogram: the negative's histogram
// is the same one mirrored.
BinaryImage binarizeGlobalNegative(const GrayImage& gray, const std::array<double, 256>& histogram, int threads = 1,
                                   std::vector<std::uint8_t> storage = {});

}  // namespace qr
