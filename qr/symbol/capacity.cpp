#include "qr/symbol/capacity.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qr {
namespace {

// Function-local statics give one thread-safe construction per table.
const std::vector<std::int32_t>& totalCodewordsTable() {
    static const std::vector<std::int32_t> table{
        0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,
        581,  655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828,
        1921, 2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
    return table;
}

// Columns M, L, H, Q per version.
const std::vector<std::int32_t>& eccPerBlockTable() {
    static const std::vector<std::int32_t> table{
        0,  0,  0,  0,   // 0
        10, 7,  17, 13,  // 1
        16, 10, 28, 22,  // 2
        26, 15, 22, 18,  // 3
        18, 20, 16, 26,  // 4
        24, 26, 22, 18,  // 5
        16, 18, 28, 24,  // 6
        18, 20, 26, 18,  // 7
        22, 24, 26, 22,  // 8
        22, 30, 24, 20,  // 9
        26, 18, 28, 24,  // 10
        30, 20, 24, 28,  // 11
        22, 24, 28, 26,  // 12
        22, 26, 22, 24,  // 13
        24, 30, 24, 20,  // 14
        24, 22, 24, 30,  // 15
        28, 24, 30, 24,  // 16
        28, 28, 28, 28,  // 17
        26, 30, 28, 28,  // 18
        26, 28, 26, 26,  // 19
        26, 28, 28, 30,  // 20
        26, 28, 30, 28,  // 21
        28, 28, 24, 30,  // 22
        28, 30, 30, 30,  // 23
        28, 30, 30, 30,  // 24
        28, 26, 30, 30,  // 25
        28, 28, 30, 28,  // 26
        28, 30, 30, 30,  // 27
        28, 30, 30, 30,  // 28
        28, 30, 30, 30,  // 29
        28, 30, 30, 30,  // 30
        28, 30, 30, 30,  // 31
        28, 30, 30, 30,  // 32
        28, 30, 30, 30,  // 33
        28, 30, 30, 30,  // 34
        28, 30, 30, 30,  // 35
        28, 30, 30, 30,  // 36
        28, 30, 30, 30,  // 37
        28, 30, 30, 30,  // 38
        28, 30, 30, 30,  // 39
        28, 30, 30, 30,  // 40
    };
    return table;
}

const std::vector<std::int32_t>& blockCountTable() {
    static const std::vector<std::int32_t> table{
        0,  0,  0,  0,   // 0
        1,  1,  1,  1,   // 1
        1,  1,  1,  1,   // 2
        1,  1,  2,  2,   // 3
        2,  1,  4,  2,   // 4
        2,  1,  4,  4,   // 5
        4,  2,  4,  4,   // 6
        4,  2,  5,  6,   // 7
        4,  2,  6,  6,   // 8
        5,  2,  8,  8,   // 9
        5,  4,  8,  8,   // 10
        5,  4,  11, 8,   // 11
        8,  4,  11, 10,  // 12
        9,  4,  16, 12,  // 13
        9,  4,  16, 16,  // 14
        10, 6,  18, 12,  // 15
        10, 6,  16, 17,  // 16
        11, 6,  19, 16,  // 17
        13, 6,  21, 18,  // 18
        14, 7,  25, 21,  // 19
        16, 8,  25, 20,  // 20
        17, 8,  25, 23,  // 21
        17, 9,  34, 23,  // 22
        18, 9,  30, 25,  // 23
        20, 10, 32, 27,  // 24
        21, 12, 35, 29,  // 25
        23, 12, 37, 34,  // 26
        25, 12, 40, 34,  // 27
        26, 13, 42, 35,  // 28
        28, 14, 45, 38,  // 29
        29, 15, 48, 40,  // 30
        31, 16, 51, 43,  // 31
        33, 17, 54, 45,  // 32
        35, 18, 57, 48,  // 33
        37, 19, 60, 51,  // 34
        38, 19, 63, 53,  // 35
        40, 20, 66, 56,  // 36
        43, 21, 70, 59,  // 37
        45, 22, 74, 62,  // 38
        47, 24, 77, 65,  // 39
        49, 25, 81, 68,  // 40
    };
    return table;
}

}  // namespace

void lookupCapacity(int version, int level, int& totalCodewords, int& eccPerBlock, int& blockCount) {
    // Negative indices wrap to huge values, so at() rejects them too.
    totalCodewords = totalCodewordsTable().at(static_cast<std::size_t>(version));
    const auto index = static_cast<std::size_t>(level + 4 * version);
    eccPerBlock = eccPerBlockTable().at(index);
    blockCount = blockCountTable().at(index);
}

int dataCodewordCount(int version, int level) {
    int total = 0, ecc = 0, blocks = 0;
    lookupCapacity(version, level, total, ecc, blocks);
    return total - ecc * blocks;
}

BlockLayout blockLayout(int version, int level) {
    BlockLayout layout;
    lookupCapacity(version, level, layout.totalCodewords, layout.eccPerBlock, layout.blockCount);
    if (layout.blockCount == 0) throw std::out_of_range("version 0 has no blocks");
    layout.dataCodewords = layout.totalCodewords - layout.eccPerBlock * layout.blockCount;
    layout.shortLength = layout.dataCodewords / layout.blockCount;
    layout.shortBlocks = layout.blockCount - layout.dataCodewords % layout.blockCount;
    return layout;
}

}  // namespace qr
