#pragma once
// Marks the function modules of a symbol so the reader can skip them.
#include <cstdint>
#include <vector>

namespace qr {

// side * side bytes, row-major, 1 for a function module.
using FunctionMap = std::vector<std::uint8_t>;

// Alignment-pattern centre coordinates of a version (empty for version 1), as the encoder places them.
std::vector<int> alignmentCentres(int version);

// Marks finders with separators and format cells, timing, alignment and version areas.
// The map must hold side * side zero cells; only 1s are written.
void buildFunctionMap(FunctionMap& map, int side, int version);

}  // namespace qr
