#pragma once
// The fixed parts of the symbol model: where the alignment patterns sit, the codes of the
// format and version information and the cells that carry them, which modules are function
// modules, the data masks and the walk of the codeword bits. The encoder draws symbols with these and the decoder reads them with the
// very same ones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

// Row and column coordinates of the alignment-pattern centres; empty for version 1.
std::vector<int> alignmentPositions(int version);

struct ModuleCell {
    int row = 0, column = 0;
};

// The cell of format bit i (0 lowest) in the copy beside the top-left finder: up column 8,
// then left along row 8, stepping over the timing patterns.
constexpr std::array<ModuleCell, 15> kFormatCells = {{{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                                                      {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}}};

// The cell of format bit i in the other copy: bits 0..7 in row 8 from the right edge inwards,
// bits 8..14 in column 8 from row side - 7 down to the bottom row.
constexpr ModuleCell secondFormatCell(int i, int side) { return i < 8 ? ModuleCell{8, side - 1 - i} : ModuleCell{side - 15 + i, 8}; }

// The cell of version bit i (0 lowest, 0..17) in copy 0, the block of six rows by three columns
// left of the top-right finder, or in copy 1, its transpose above the bottom-left finder.
constexpr ModuleCell versionCell(int i, int copy, int side) {
    return copy == 0 ? ModuleCell{i / 3, side - 11 + i % 3} : ModuleCell{side - 11 + i % 3, i / 3};
}

// Sets to 1 every function module of a version in map (side * side cells, row-major, side =
// 4 * version + 17) and leaves the other cells as they were: the finders with their separators,
// both format copies and the dark module, the timing patterns, the alignment patterns but the
// three that would meet a finder, and from version 7 both version copies. False, with map
// untouched, for a version outside 1..40 or a map of another size.
bool markFunctionModules(std::vector<std::uint8_t>& map, int version);

// The 15 format bits of level * 8 + mask (0..31): ten BCH check bits below the data, then
// masked so that no symbol carries an all-light format word.
constexpr int formatInfoBits(int data) {
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | rem) ^ 0x5412;
}

// Every format word, indexed by level * 8 + mask.
constexpr std::array<unsigned, 32> kFormatCodes = [] {
    std::array<unsigned, 32> codes{};
    for (int data = 0; data < 32; ++data) codes[static_cast<std::size_t>(data)] = static_cast<unsigned>(formatInfoBits(data));
    return codes;
}();

// The 18 version bits of versions 7..40: the version above twelve BCH check bits.
constexpr int versionInfoBits(int version) {
    int rem = version;
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    return (version << 12) | rem;
}

// Every version word, indexed by version; 0 below version 7, which carries none.
constexpr std::array<unsigned, 41> kVersionCodes = [] {
    std::array<unsigned, 41> codes{};
    for (int v = 7; v <= 40; ++v) codes[static_cast<std::size_t>(v)] = static_cast<unsigned>(versionInfoBits(v));
    return codes;
}();

// Whether data mask `mask` (0..7) inverts the module in row i, column j.
constexpr bool maskHolds(int mask, int i, int j) {
    switch (mask) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
        default: return false;
    }
}

// Every mask repeats every 12 rows and every 6 columns, so this table, 1 where mask m inverts
// (i % 12, j % 6), replaces the divisions of the conditions.
using MaskPatterns = std::array<std::array<std::array<std::uint8_t, 6>, 12>, 8>;

constexpr MaskPatterns kMaskPatterns = [] {
    MaskPatterns t{};
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 6; ++j)
                t[static_cast<std::size_t>(m)][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = maskHolds(m, i, j) ? 1 : 0;
    return t;
}();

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
