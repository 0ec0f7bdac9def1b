#pragma once
// Symbol layout: function patterns, format and version bits, and codeword placement.
#include <cstdint>
#include <vector>

#include "qr/encode/encode.h"

namespace qr {

// The 15 format bits (level, mask and their error correction, masked) as drawFormatBits lays them out.
int formatInformation(int level, int mask);

// Sizes and clears the symbol and draws the function patterns; the format and version areas
// and the dark module stay light until the mask is chosen.
void layOutSymbol(QrSymbol& symbol, int version);

// Both copies of the format information of level and mask, and the dark module.
void drawFormatBits(QrSymbol& symbol, int level, int mask);

// Both copies of the version information (versions 7 to 40).
void drawVersionInfo(QrSymbol& symbol, int version);

// Zig-zag placement of the codeword bits into the data modules of the symbol's version.
void placeCodewords(QrSymbol& symbol, const std::vector<std::uint8_t>& codewords);

}  // namespace qr
