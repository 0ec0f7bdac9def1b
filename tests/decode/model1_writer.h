#pragma once
// A QR Code Model 1 writer for the tests (the product writes Model 2 only), built from the
// published Model 1 layout, so that the decoder's reading is checked against a second account.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/decode/symbols.h"

namespace decodetest {

// The data bits a Model 1 symbol holds: 8 per data codeword but 4 for the first.
int model1DataBits(int version, int level);

// The modules (row-major, 1 dark, side 4 * version + 17) of a Model 1 symbol carrying bits
// (segments, terminator not included) at a level (format field: 0 M, 1 L, 2 H, 3 Q) and mask.
// Empty when the bits do not fit.
std::vector<std::uint8_t> model1Symbol(const BitWriter& bits, int version, int level, int mask);

// The same with one byte segment holding payload.
std::vector<std::uint8_t> model1ByteSymbol(const std::string& payload, int version, int level, int mask);

}  // namespace decodetest
