#pragma once
// Where a version's codewords lie: their cells in placement order, with the mask conditions of
// each cell, so that one block can be read straight from the image before a whole grid is sampled.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qr/encode/symbol_constants.h"

namespace qr {

// Visits the cells that carry codeword bits, in reading order: column pairs from the right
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

// Bit 8k + b of the codeword sequence lies in cell (rows[8k + b], columns[8k + b]); masks holds,
// for that cell, bit m set when mask m inverts it. Only whole codewords are listed.
struct CodewordCells {
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> columns;
    std::vector<std::uint8_t> masks;
};

// The cells of version 1..40, made on first use and kept (constant tables, like the format codes).
const CodewordCells& codewordCells(int version);

}  // namespace qr
