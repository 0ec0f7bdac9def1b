#pragma once
// Screen-like grey images drawn in code, shared by the decoder's tests and its benchmarks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qr/decode/decode.h"

namespace qrtest {

// A small deterministic generator for drawn content; the state must not start at 0.
struct XorShift {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

qr::GrayImage blank(int width, int height, std::uint8_t value = 255);

// A rectangle of one grey value, clipped to the image.
void fill(qr::GrayImage& g, int x0, int y0, int w, int h, std::uint8_t value);

// Our encoder's symbol for `text` at `scale` pixels per module, top-left module at (x0, y0),
// mirrored left to right with a dark band over its data (so unreadable) if asked. False when the text does not encode.
bool drawSymbol(qr::GrayImage& g, const std::string& text, int x0, int y0, int scale, bool mirrored = false);

// A finder-like square: dark 7x7, light 5x5, dark 3x3, `module` pixels each.
void drawFinder(qr::GrayImage& g, int x0, int y0, int module);

// The text of code i on the page below.
std::string pageItemText(int i);

// A 1920 x 1080 page of 84 version-3 codes in 12 columns and 7 rows.
qr::GrayImage pageOfCodes(bool mirrored);

// 1296 finder-like squares on a 1920 x 1080 page.
qr::GrayImage finderGrid();

// The text of code i on the screen below, longer as i grows (versions 2 to 11).
std::string screenItemText(int i);

// A 3840 x 2160 desktop (windows, lines of glyph-like strokes, icons) with `count` codes (at most
// 10) in two rows of five, left to right and top to bottom, 3 to 5 pixels a module.
qr::GrayImage screenWithCodes(int count);

// Light finder-like 7 x 7 squares of one pixel a module on a dark ground, one every 8 pixels.
qr::GrayImage invertedFinderGrid(int width, int height);

// Black and white squares of cell x cell pixels.
qr::GrayImage checkerboard(int width, int height, int cell);

// Random black or white blocks of block x block pixels.
qr::GrayImage noise(int width, int height, int block, std::uint32_t seed = 12345);

// Every pixel a random grey, the same for the same seed.
qr::GrayImage greyNoise(int width, int height, unsigned seed);

// Version-3 codes at 4 pixels a module, side by side over the whole image.
qr::GrayImage manyCodes(int width, int height);

// A tiled texture described by a few bytes, so that a short input makes a large image (the
// timing fuzz target's input). Missing bytes read as zero:
//   0-1 width - 21, 2-3 height - 21 (little-endian, modulo 4076; the height shrinks to keep
//   the image within maxPixels), 4 dark grey, 5 light grey, 6 tile columns - 1, 7 tile rows - 1
//   (modulo 32), 8 low 3 bits: pixels a cell - 1, high 5 bits: cells each row of cells is
//   shifted by, 9 bit 0: invert, bit 1: XOR a checkerboard of (byte 10 % 16 + 1) pixels,
//   bit 2: flip about byte 11 / 256 of the pixels at random; from 12: the tile's cells,
//   one bit each (1 dark), row-major from the high bit, repeated as needed.
qr::GrayImage texture(const std::uint8_t* data, std::size_t size, std::size_t maxPixels);

}  // namespace qrtest
