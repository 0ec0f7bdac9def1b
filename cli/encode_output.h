#pragma once
// The encoded symbol in each output format, always with its quiet zone.
#include <string>

#include "cli/image.h"
#include "qr/encode/encode.h"

namespace cli {

// moduleSize pixels a module, black on white.
PackedBitmap rasterize(const qr::QrSymbol& symbol, int moduleSize, int margin);

// False when the picture would pass the image size limit, or the PNG cannot be made.
bool renderPng(const qr::QrSymbol& symbol, int moduleSize, int margin, std::string& png, std::string& error);

// One path of unit squares in a viewBox of modules, so it stays crisp at any zoom.
std::string renderSvg(const qr::QrSymbol& symbol, int moduleSize, int margin);

// Half blocks, two module rows a line. Light modules are drawn as glyphs, which reads right
// on the usual light-on-dark terminal; invert draws the dark ones instead.
std::string renderUtf8(const qr::QrSymbol& symbol, int margin, bool invert);

// Half blocks with explicit black and white colours, right on any terminal background.
std::string renderAnsi(const qr::QrSymbol& symbol, int margin);

}  // namespace cli
