/*
 * Moves codewords between separate blocks and the symbol's sequence; both directions use
 * BlockLayout::interleavedPosition, so they stay exact inverses.
 */
#include "qr/symbol/interleave.h"

#include <cstddef>

namespace qr {

// blocks needs blockCount entries, none longer than its data plus error correction. For version 5
// at Q, codeword 15 of block 2 is its last data and lands at 60, while codeword 15 of block 0 is
// already error correction and lands at 62.
std::vector<std::uint8_t> interleaveBlocks(const std::vector<std::vector<std::uint8_t>>& blocks, const BlockLayout& layout) {
    std::vector<std::uint8_t> result(static_cast<std::size_t>(layout.totalCodewords));
    for (int b = 0; b < layout.blockCount; ++b) {
        const std::vector<std::uint8_t>& block = blocks[static_cast<std::size_t>(b)];
        for (int i = 0; i < static_cast<int>(block.size()); ++i)
            result[static_cast<std::size_t>(layout.interleavedPosition(b, i))] = block[static_cast<std::size_t>(i)];
    }
    return result;
}

std::vector<std::vector<std::uint8_t>> deinterleaveBlocks(const std::vector<std::uint8_t>& codewords, const BlockLayout& layout) {
    std::vector<std::vector<std::uint8_t>> blocks(static_cast<std::size_t>(layout.blockCount));
    for (int b = 0; b < layout.blockCount; ++b) {
        // Long blocks are one longer: 34 against 33 there.
        const int length = layout.dataLength(b) + layout.eccPerBlock;
        std::vector<std::uint8_t>& block = blocks[static_cast<std::size_t>(b)];
        block.resize(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) block[static_cast<std::size_t>(i)] = codewords[static_cast<std::size_t>(layout.interleavedPosition(b, i))];
    }
    return blocks;
}

}  // namespace qr
