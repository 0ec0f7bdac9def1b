#pragma once
// Pixels as they travel between image files and QR codes: decoded images in 32-bit blue,
// green, red, unused order (what the decoder's grey conversion reads), and 1-bit
// black-and-white rasters for the PNG files written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image_limits.h"

namespace platform {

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

// Allocates the buffer for an image whose size passed checkImageSize.
void allocateImage(BgrxImage& image, int width, int height);

// The rows of an image being decoded, kept in bands that are allocated when a row of
// theirs is first written: a header that promises more pixels than the file holds costs
// only the rows that really arrived.
class RowStore {
public:
    RowStore(int width, int height);
    std::uint8_t* row(int y);
    // Rows y to y + rowsPerBand() - 1 are contiguous when y is a multiple of it.
    int rowsPerBand() const { return rowsPerBand_; }
    // Moves the rows into one buffer, freeing each band once copied; unwritten rows are zero.
    void finish(BgrxImage& image);

private:
    int width_;
    int height_;
    int rowsPerBand_;
    std::vector<std::vector<std::uint8_t>> bands_;
};

// Blends every pixel of a buffer in blue, green, red, alpha order over white, in place,
// rounding to the nearest level: a transparent background reads as the light quiet zone.
void compositeOnWhite(std::vector<std::uint8_t>& bgra);

}  // namespace platform
