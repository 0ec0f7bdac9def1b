#pragma once
// The order of the codewords in a symbol: blocks interleaved codeword by codeword, all data
// first, then all error correction.
#include <cstdint>
#include <vector>

#include "qr/symbol/capacity.h"

namespace qr {

// Each block holds its data codewords, then its error-correction codewords, as layout has them.
std::vector<std::uint8_t> interleaveBlocks(const std::vector<std::vector<std::uint8_t>>& blocks, const BlockLayout& layout);

// The blocks of an interleaved sequence of at least layout.totalCodewords codewords.
std::vector<std::vector<std::uint8_t>> deinterleaveBlocks(const std::vector<std::uint8_t>& codewords, const BlockLayout& layout);

}  // namespace qr
