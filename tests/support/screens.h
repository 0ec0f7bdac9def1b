#pragma once
// Screen-like grey images drawn in code, shared by the decoder's tests and its benchmarks.
#include <cstdint>
#include <string>

#include "qr/decode/decode.h"

namespace qrtest {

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

}  // namespace qrtest
