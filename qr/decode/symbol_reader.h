#pragma once
// Reads one sampled module grid: format information, unmasking, codeword extraction.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/decode/function_map.h"

namespace qr {

// side * side cells, row-major, exactly 1 dark and 0 light; the reader unmasks it in place.
using ModuleGrid = std::vector<std::uint8_t>;

// The nearest of the 32 format codes to a 15-bit word, as level * 8 + mask;
// -1 when even the nearest differs in more than 3 bits.
int decodeFormatInfo(unsigned formatWord);

// The 15-bit format word from the copy beside the top-left finder.
unsigned readFormatWord(const ModuleGrid& grid, int side);

// All codewords of an unmasked grid in placement order, skipping the cells marked in map;
// remainder bits are dropped.
std::vector<std::uint8_t> readCodewords(const ModuleGrid& grid, const FunctionMap& map, int side);

// Decodes the grid (side = 4 * version + 17, trusted). text is replaced only on success.
bool readSymbol(ModuleGrid& grid, int side, int version, std::string& text);

}  // namespace qr
