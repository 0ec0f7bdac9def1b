/*
 * Two constant tables, both indexed by version, hold the total codewords and the error-correction
 * split of each level, and everything else is computed from them. lookupCapacity reads both tables
 * and checks the ranges, so dataCodewordCount and blockLayout go through it instead of indexing
 * the tables themselves. The number of data codewords is not stored: it is the total less the
 * error correction of all blocks. The tables do not change once built, so calls need no order.
 */
#include "qr/symbol/capacity.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qr {
namespace {

// Function-local statics give one thread-safe construction per table.
const std::vector<std::int32_t>& totalCodewordsTable() {
    // The leading 0 stands for version 0, so that a version is its own index.
    static const std::vector<std::int32_t> table{
        0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,
        581,  655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828,
        1921, 2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
    return table;
}

// Per version, for M, L, H and Q: error-correction codewords per block and the number of blocks.
struct LevelBlocks {
    // The product of the two fields is the symbol's whole error correction: version 5 at Q has 18
    // * 4 = 72 codewords.
    std::int32_t eccPerBlock, blockCount;
};

using BlockTable = std::array<std::array<LevelBlocks, 4>, 41>;

// The entries of a row must keep the order of EccLevel, because the level is used directly as the
// index.
const BlockTable& blockTable() {
    static constexpr BlockTable table{{
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}},  // 0
        {{{10, 1}, {7, 1}, {17, 1}, {13, 1}}},  // 1
        {{{16, 1}, {10, 1}, {28, 1}, {22, 1}}},  // 2
        {{{26, 1}, {15, 1}, {22, 2}, {18, 2}}},  // 3
        {{{18, 2}, {20, 1}, {16, 4}, {26, 2}}},  // 4
        {{{24, 2}, {26, 1}, {22, 4}, {18, 4}}},  // 5
        {{{16, 4}, {18, 2}, {28, 4}, {24, 4}}},  // 6
        {{{18, 4}, {20, 2}, {26, 5}, {18, 6}}},  // 7
        {{{22, 4}, {24, 2}, {26, 6}, {22, 6}}},  // 8
        {{{22, 5}, {30, 2}, {24, 8}, {20, 8}}},  // 9
        {{{26, 5}, {18, 4}, {28, 8}, {24, 8}}},  // 10
        {{{30, 5}, {20, 4}, {24, 11}, {28, 8}}},  // 11
        {{{22, 8}, {24, 4}, {28, 11}, {26, 10}}},  // 12
        {{{22, 9}, {26, 4}, {22, 16}, {24, 12}}},  // 13
        {{{24, 9}, {30, 4}, {24, 16}, {20, 16}}},  // 14
        {{{24, 10}, {22, 6}, {24, 18}, {30, 12}}},  // 15
        {{{28, 10}, {24, 6}, {30, 16}, {24, 17}}},  // 16
        {{{28, 11}, {28, 6}, {28, 19}, {28, 16}}},  // 17
        {{{26, 13}, {30, 6}, {28, 21}, {28, 18}}},  // 18
        {{{26, 14}, {28, 7}, {26, 25}, {26, 21}}},  // 19
        {{{26, 16}, {28, 8}, {28, 25}, {30, 20}}},  // 20
        {{{26, 17}, {28, 8}, {30, 25}, {28, 23}}},  // 21
        {{{28, 17}, {28, 9}, {24, 34}, {30, 23}}},  // 22
        {{{28, 18}, {30, 9}, {30, 30}, {30, 25}}},  // 23
        {{{28, 20}, {30, 10}, {30, 32}, {30, 27}}},  // 24
        {{{28, 21}, {26, 12}, {30, 35}, {30, 29}}},  // 25
        {{{28, 23}, {28, 12}, {30, 37}, {28, 34}}},  // 26
        {{{28, 25}, {30, 12}, {30, 40}, {30, 34}}},  // 27
        {{{28, 26}, {30, 13}, {30, 42}, {30, 35}}},  // 28
        {{{28, 28}, {30, 14}, {30, 45}, {30, 38}}},  // 29
        {{{28, 29}, {30, 15}, {30, 48}, {30, 40}}},  // 30
        {{{28, 31}, {30, 16}, {30, 51}, {30, 43}}},  // 31
        {{{28, 33}, {30, 17}, {30, 54}, {30, 45}}},  // 32
        {{{28, 35}, {30, 18}, {30, 57}, {30, 48}}},  // 33
        {{{28, 37}, {30, 19}, {30, 60}, {30, 51}}},  // 34
        {{{28, 38}, {30, 19}, {30, 63}, {30, 53}}},  // 35
        {{{28, 40}, {30, 20}, {30, 66}, {30, 56}}},  // 36
        {{{28, 43}, {30, 21}, {30, 70}, {30, 59}}},  // 37
        {{{28, 45}, {30, 22}, {30, 74}, {30, 62}}},  // 38
        {{{28, 47}, {30, 24}, {30, 77}, {30, 65}}},  // 39
        {{{28, 49}, {30, 25}, {30, 81}, {30, 68}}},  // 40
    }};
    return table;
}

}  // namespace

// totalCodewords is written before the level is checked, so a bad level throws with that output
// already changed.
void lookupCapacity(int version, int level, int& totalCodewords, int& eccPerBlock, int& blockCount) {
    // Negative indices wrap to huge values, so at() rejects them too.
    totalCodewords = totalCodewordsTable().at(static_cast<std::size_t>(version));
    if (level < 0 || level > 3) throw std::out_of_range("level outside 0 to 3");
    // The inner [] does not check its index, so the level test has to come first.
    const LevelBlocks& blocks = blockTable().at(static_cast<std::size_t>(version))[static_cast<std::size_t>(level)];
    eccPerBlock = blocks.eccPerBlock;
    blockCount = blocks.blockCount;
}

// Version 1 at M gives 26 - 10 * 1 = 16; version 0 gives 0.
int dataCodewordCount(int version, int level) {
    int total = 0, ecc = 0, blocks = 0;
    lookupCapacity(version, level, total, ecc, blocks);
    return total - ecc * blocks;
}

BlockLayout blockLayout(int version, int level) {
    BlockLayout layout;
    lookupCapacity(version, level, layout.totalCodewords, layout.eccPerBlock, layout.blockCount);
    // Without this, the zero block count of version 0 would be a divisor below.
    if (layout.blockCount == 0) throw std::out_of_range("version 0 has no blocks");
    layout.dataCodewords = layout.totalCodewords - layout.eccPerBlock * layout.blockCount;
    // Version 5 at Q has 134 - 72 = 62 data codewords in 4 blocks: shortLength is 15 with 2 left
    // over, so 2 blocks are short and 2 hold 16.
    layout.shortLength = layout.dataCodewords / layout.blockCount;
    // When the division is even, all blocks count as short and dataLength adds nothing.
    layout.shortBlocks = layout.blockCount - layout.dataCodewords % layout.blockCount;
    return layout;
}

}  // namespace qr
