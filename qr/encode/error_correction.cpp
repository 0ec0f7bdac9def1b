/*
 * Cuts the data codewords into the blocks of the version's layout, appends to each its
 * Reed-Solomon remainder and hands the blocks to the interleaver, which sees data and ECC as one
 * run per block.
 */
#include "qr/encode/error_correction.h"

#include <cstddef>
#include <stdexcept>

#include "qr/symbol/interleave.h"
#include "qr/symbol/reed_solomon.h"

namespace qr {

std::vector<std::uint8_t> addErrorCorrection(const std::vector<std::uint8_t>& dataCodewords, int version, int level) {
    const BlockLayout layout = blockLayout(version, level);
    // The block offsets below come from the layout alone, so a shorter vector would be read past
    // its end.
    if (dataCodewords.size() != static_cast<std::size_t>(layout.dataCodewords))
        throw std::length_error("data codewords do not fill the symbol");
    const std::vector<std::uint8_t>& generator = blockGenerator(layout.eccPerBlock);
    std::vector<std::vector<std::uint8_t>> blocks(static_cast<std::size_t>(layout.blockCount));
    for (int b = 0; b < layout.blockCount; ++b) {
        std::vector<std::uint8_t>& block = blocks[static_cast<std::size_t>(b)];
        const auto begin = dataCodewords.begin() + layout.dataOffset(b);
        block.assign(begin, begin + layout.dataLength(b));
        const std::vector<std::uint8_t> ecc = rsRemainder(block, generator);
        block.insert(block.end(), ecc.begin(), ecc.end());
    }
    return interleaveBlocks(blocks, layout);
}

}  // namespace qr
