#pragma once
// Pixels as they travel between the image files and the QR code: decoded images in 32-bit
// blue, green, red, unused order (what the decoder's grey conversion reads), and 1-bit
// black-and-white rasters for the PNG that encode writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Refuse larger images before anything is allocated: a header is cheap to forge.
constexpr std::uint64_t maxImageSide = 20000;
constexpr std::uint64_t maxPixelBytes = std::uint64_t{512} << 20;  // of the 32-bit buffer

struct BgrxImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, no row padding
};

// Rows of packed bits, most significant bit first, 1 white; each row starts on a byte.
struct PackedBitmap {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bits;
};

// False, with the reason, for a size outside the limits above (or without pixels).
bool checkImageSize(std::uint64_t width, std::uint64_t height, std::string& error);

// Allocates the buffer for an image whose size passed checkImageSize.
void allocateImage(BgrxImage& image, int width, int height);

// Blends every pixel of a buffer in blue, green, red, alpha order over white, in place.
void compositeOnWhite(std::vector<std::uint8_t>& bgra);

}  // namespace cli
