#pragma once
// The QR decoder's public interface: a grey image in, the bytes of the first readable symbol out.
#include <cstdint>
#include <string>
#include <vector>

namespace qr {

// One luminance byte per pixel, row-major, top row first, 0 black to 255 white.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Luminance of 32-bit pixels stored blue, green, red, unused: g = (77R + 150G + 29B) >> 8.
// Rows follow each other without padding. Non-positive sizes or a null buffer give an empty image.
GrayImage grayFromBgrx(const std::uint8_t* pixels, int width, int height);

// Decodes the first QR symbol found. Replaces text with its bytes only on success.
// Every block passes Reed-Solomon correction before its data is trusted, so a misread
// symbol gives false rather than a wrong text.
bool decodeGray(const GrayImage& gray, std::string& text);

}  // namespace qr
