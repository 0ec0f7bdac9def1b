#pragma once
// Marks the function modules of a symbol so the reader can skip them.
#include <cstdint>
#include <vector>

namespace qr {

// side * side bytes, row-major, 1 for a function module.
using FunctionMap = std::vector<std::uint8_t>;

// Marks finders with separators and format cells, timing, alignment and version areas, as the
// encoder reserves them. The map must hold side * side zero cells; only 1s are written, and
// nothing when side is not that of the version.
void buildFunctionMap(FunctionMap& map, int side, int version);

}  // namespace qr
