#pragma once
// Images of one byte a pixel, row-major, top row first: grey (0 black to 255 white) and binary
// (1 dark, 0 light, the same layout as the grey image it came from). A binary image's bytes may
// hold several thresholds of one grey image, one a bit: the image is the one of its plane's bit.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qr {

struct BinaryPixels;

template <class Kind>
struct ByteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int plane = 0;  // binary images: the bit of each byte that holds this image's pixels

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t offset(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    std::uint8_t at(int x, int y) const {
        if constexpr (std::is_same_v<Kind, BinaryPixels>)
            return static_cast<std::uint8_t>(pixels[offset(x, y)] >> plane & 1u);
        else
            return pixels[offset(x, y)];
    }
    // The byte's bit of this image's plane: a pixel is dark where byte & mask() is not zero.
    std::uint8_t mask() const { return static_cast<std::uint8_t>(1u << plane); }
    // Writes the byte (plane 0 of an image of one plane).
    std::uint8_t& at(int x, int y) { return pixels[offset(x, y)]; }
    const std::uint8_t* row(int y) const { return pixels.data() + offset(0, y); }
    std::uint8_t* row(int y) { return pixels.data() + offset(0, y); }
};

struct GreyPixels {};
struct BinaryPixels {};
using GrayImage = ByteImage<GreyPixels>;
using BinaryImage = ByteImage<BinaryPixels>;

}  // namespace qr
