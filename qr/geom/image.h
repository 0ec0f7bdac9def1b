#pragma once
// Images of one byte a pixel, row-major, top row first: grey (0 black to 255 white) and binary
// (1 dark, 0 light, the same layout as the grey image it came from).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

template <class Kind>
struct ByteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t offset(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    std::uint8_t at(int x, int y) const { return pixels[offset(x, y)]; }
    std::uint8_t& at(int x, int y) { return pixels[offset(x, y)]; }
    const std::uint8_t* row(int y) const { return pixels.data() + offset(0, y); }
    std::uint8_t* row(int y) { return pixels.data() + offset(0, y); }
};

struct GreyPixels {};
struct BinaryPixels {};
using GrayImage = ByteImage<GreyPixels>;
using BinaryImage = ByteImage<BinaryPixels>;

}  // namespace qr
