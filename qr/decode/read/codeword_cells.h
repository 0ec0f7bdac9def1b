#pragma once
// Where a version's codewords lie: their cells in placement order, with the mask conditions of
// each cell, so that one block can be read straight from the image before a whole grid is sampled.
#include <cstddef>
#include <cstdint>
#include <vector>


namespace qr {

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
