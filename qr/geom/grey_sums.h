#pragma once
// Running sums of a grey image, for the mean of any window in four reads.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qr/geom/image.h"

namespace qr {

// (width + 1) x (height + 1) running sums of the grey values; entry (x, y) sums the pixels left
// of x and above y. Sums wrap modulo 2^32, and window differences stay exact.
struct GreySums {
    int width = 0;
    int height = 0;
    // Allocated without zeroing: every entry is written once, and zeroing the table first cost
    // about half as much again as the summing on photos.
    std::unique_ptr<std::uint32_t[]> sums;
    // The sum of the pixels in columns x0..x1 and rows y0..y1, all inside the image.
    std::uint32_t windowSum(int x0, int y0, int x1, int y1) const {
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
    }

    // Entries (0..width, y).
    const std::uint32_t* row(int y) const { return sums.get() + static_cast<std::size_t>(y) * (static_cast<std::size_t>(width) + 1); }

private:
    std::uint32_t at(int x, int y) const { return row(y)[x]; }
};

GreySums buildGreySums(const GrayImage& gray);

}  // namespace qr
