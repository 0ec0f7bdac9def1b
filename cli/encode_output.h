#pragma once
// The encoded symbol in each output format, always with its quiet zone.
#include <array>
#include <cstdint>
#include <string>

#include "cli/image.h"
#include "qr/encode/encode.h"

namespace cli {

// moduleSize pixels a module, black on white.
PackedBitmap rasterize(const qr::QrSymbol& symbol, int moduleSize, int margin);

// Red, green, blue, alpha.
using Colour = std::array<std::uint8_t, 4>;

struct Colours {
    Colour dark{0, 0, 0, 255};
    Colour light{255, 255, 255, 255};
};

// False when the picture would pass the image size limit, or the PNG cannot be made. Other
// colours than black on white make a two-colour palette PNG (with transparency when an alpha is
// below FF); dpi > 0 is written as the physical pixel size.
bool renderPng(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours, int dpi, std::string& png,
               std::string& error);

// The PNG of a black-and-white 1-bit greyscale (or 8-bit greyscale of 0 and 255) file made
// with another palette and resolution. False when the file is not such a PNG.
bool repaintPng(std::string& png, const Colours& colours, int dpi);

// One path of unit squares in a viewBox of modules, so it stays crisp at any zoom.
std::string renderSvg(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours = {});

// Encapsulated PostScript, one point a pixel of moduleSize; colours without alpha.
std::string renderEps(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours = {});

// "##" for every dark module and two spaces for every light one, a line a module row, for logs
// and terminals without block glyphs; invert swaps them.
std::string renderAscii(const qr::QrSymbol& symbol, int margin, bool invert);

// Half blocks, two module rows a line. Light modules are drawn as glyphs, which reads right
// on the usual light-on-dark terminal; invert draws the dark ones instead.
std::string renderUtf8(const qr::QrSymbol& symbol, int margin, bool invert);

// Half blocks with explicit black and white colours, right on any terminal background.
std::string renderAnsi(const qr::QrSymbol& symbol, int margin);

}  // namespace cli
