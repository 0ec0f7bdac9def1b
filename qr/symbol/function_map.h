#pragma once
// Which modules are function modules, and the walk of the codeword bits through the others.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

// side * side bytes, row-major, 1 for a function module.
using FunctionMap = std::vector<std::uint8_t>;

// Sets to 1 every function module of a version in map (side * side cells, row-major, side =
// sideOfVersion(version)) and leaves the other cells as they were: the finders with their separators,
// both format copies and the dark module, the timing patterns, the alignment patterns but the
// three that would meet a finder, and from version 7 both version copies. False, with map
// untouched, for a version outside 1..40 or a map of another size.
bool markFunctionModules(std::vector<std::uint8_t>& map, int version);

// The function map of version 1..40, made on first use and kept.
const FunctionMap& functionMap(int version);

// Visits the cells that carry codeword bits, in placement order: column pairs from the right
// (the timing column skipped), upwards and downwards in turn, right cell before left.
// `map` marks the function modules of a side x side symbol.
template <class Map, class Visit>
void forEachDataCell(const Map& map, int side, Visit visit) {
    bool upward = true;
    for (int x = side - 1; x > 0; x -= 2) {
        if (x == 6) x = 5;
        for (int step = 0; step < side; ++step) {
            const int row = upward ? side - 1 - step : step;
            for (int column = x; column >= x - 1; --column)
                if (!map[static_cast<std::size_t>(row * side + column)]) visit(row, column);
        }
        upward = !upward;
    }
}

}  // namespace qr
