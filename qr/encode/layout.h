#pragma once
// Symbol layout: function patterns, reserved areas and codeword placement.
#include <cstdint>
#include <vector>

#include "qr/encode/encode.h"
#include "qr/encode/symbol_constants.h"

namespace qr {

// The 15 format bits (level, mask and their error correction, masked) as drawFormatBits lays them out.
int formatInformation(int level, int mask);

// Sizes and clears the symbol, draws the function patterns and reserves format/version areas.
void layOutSymbol(QrSymbol& symbol, int version);

// Zig-zag placement of the codeword bits into the non-function modules.
void placeCodewords(QrSymbol& symbol, const std::vector<std::uint8_t>& codewords);

}  // namespace qr
