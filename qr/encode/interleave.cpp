/*
 * Produces the final codeword order of a symbol. The data is cut into consecutive blocks of nearly
 * equal length, each block gets its own Reed-Solomon remainder, and both sets are then read column
 * by column, all data before all ECC. Spreading neighbours over different blocks this way keeps a
 * local smudge from overloading a single block.
 */
#include "qr/encode/interleave.h"

#include <array>

#include "qr/encode/capacity.h"
#include "qr/encode/reed_solomon.h"

namespace qr {
namespace {

// Blocks carry 7 to 30 ECC codewords; their generators are made once.
const std::vector<std::uint8_t>& generatorFor(int n) {
    // Built on the first call; initialization of a local static is thread-safe.
    static const std::array<std::vector<std::uint8_t>, 31> generators = [] {
        std::array<std::vector<std::uint8_t>, 31> g;
        for (int k = 1; k <= 30; ++k) g[static_cast<std::size_t>(k)] = rsGenerator(k);
        return g;
    }();
    return generators.at(static_cast<std::size_t>(n));
}

}  // namespace

std::vector<std::uint8_t> addErrorCorrection(const std::vector<std::uint8_t>& dataCodewords, int version, int level) {
    int total = 0, ecc = 0, blockCount = 0;
    lookupCapacity(version, level, total, ecc, blockCount);
    const auto blocks = static_cast<std::size_t>(blockCount);
    const std::size_t data = dataCodewords.size();
    // Short blocks come first and the rest hold one codeword more. 62 codewords in 4 blocks give
    // shortCount 2 and shortLength 15: two blocks of 15, then two of 16. An even split makes all
    // blocks short.
    const std::size_t shortCount = blocks - data % blocks;
    const std::size_t shortLength = data / blocks;
    const std::vector<std::uint8_t>& generator = generatorFor(ecc);

    std::vector<std::vector<std::uint8_t>> dataBlocks(blocks);
    std::vector<std::vector<std::uint8_t>> eccBlocks(blocks);
    std::size_t next = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t length = shortLength + (b < shortCount ? 0 : 1);
        dataBlocks[b].assign(dataCodewords.begin() + static_cast<std::ptrdiff_t>(next),
                             dataCodewords.begin() + static_cast<std::ptrdiff_t>(next + length));
        next += length;
        eccBlocks[b] = rsRemainder(dataBlocks[b], generator);
    }

    std::vector<std::uint8_t> result;
    result.reserve(static_cast<std::size_t>(total));
    const std::size_t maxLength = shortLength + (shortCount < blocks ? 1 : 0);
    // In the last round short blocks have nothing left and are skipped, so only the longer ones
    // contribute.
    for (std::size_t i = 0; i < maxLength; ++i)
        for (const auto& block : dataBlocks)
            if (i < block.size()) result.push_back(block[i]);
    for (std::size_t j = 0; j < static_cast<std::size_t>(ecc); ++j)
        for (const auto& block : eccBlocks) result.push_back(block[j]);
    return result;
}

}  // namespace qr
