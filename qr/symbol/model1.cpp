/*
 * Holds the block table of Model 1 and works out which modules carry data.
 * markModel1FunctionModules flags the fixed cells, asking isModel1Extension about the edges;
 * walkDataCells then visits rectangles in codeword order and keeps those free of flags.
 * model1DataCells stores the walks, so later calls only look them up. Format decoding stands apart
 * and needs the code table alone.
 */
#include "qr/symbol/model1.h"

#include <bit>

namespace qr {
namespace {

struct Group {
    std::uint8_t blocks, data, ecc;
};

struct VersionBlocks {
    int total;
    Group l, m, q, h;
};

// Per version: total codewords, then blocks x (data + ecc) for L, M, Q and H. Where the blocks
// do not fill the total, the rest are leftover codewords.
constexpr VersionBlocks kBlocks[kModel1MaxVersion] = {
    {26, {1, 19, 7}, {1, 16, 10}, {1, 13, 13}, {1, 9, 17}},
    {46, {1, 36, 10}, {1, 30, 16}, {1, 24, 22}, {1, 16, 30}},
    {72, {1, 57, 15}, {1, 44, 28}, {1, 36, 36}, {1, 24, 48}},
    {100, {1, 80, 20}, {1, 60, 40}, {1, 50, 50}, {1, 34, 66}},
    {134, {1, 108, 26}, {1, 82, 52}, {1, 68, 66}, {2, 23, 44}},
    {170, {1, 136, 34}, {2, 53, 32}, {2, 43, 42}, {2, 29, 56}},
    {212, {1, 170, 42}, {2, 66, 40}, {2, 54, 52}, {3, 24, 46}},
    {256, {2, 104, 24}, {2, 80, 48}, {2, 64, 64}, {3, 29, 56}},
    {306, {2, 123, 30}, {2, 93, 60}, {3, 52, 50}, {3, 34, 68}},
    {358, {2, 145, 34}, {2, 111, 68}, {3, 61, 58}, {4, 31, 58}},
    {416, {2, 168, 40}, {4, 64, 40}, {4, 52, 52}, {5, 29, 54}},
    {476, {2, 192, 46}, {4, 73, 46}, {4, 61, 58}, {5, 33, 62}},
    {542, {3, 144, 36}, {4, 83, 52}, {4, 69, 66}, {6, 32, 58}},
    {610, {3, 163, 40}, {4, 92, 60}, {5, 62, 60}, {6, 35, 66}},
};

std::size_t at(int side, int r, int c) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c); }

std::vector<ModuleCell> walkDataCells(int version) {
    const int n = sideOfVersion(version);
    std::vector<std::uint8_t> map(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    markModel1FunctionModules(map, version);
    std::vector<ModuleCell> cells;
    cells.reserve(static_cast<std::size_t>(8 * model1Blocks(version, 0).totalCodewords));
    // A codeword fills its rectangle from the bottom-right cell, right to left, rows upward; a
    // rectangle that meets a function module is passed over whole.
    const auto take = [&](int row, int column, int height, int width) {
        for (int r = row; r < row + height; ++r)
            for (int c = column; c < column + width; ++c)
                if (map[at(n, r, c)]) return;
        for (int r = row + height - 1; r >= row; --r)
            for (int c = column + width - 1; c >= column; --c) cells.push_back({r, c});
    };
    take(n - 4, n - 2, 2, 2);  // the 4-bit first codeword
    // Steps of 4 from n - 8 line up with the extension patterns, so a pattern costs whole
    // rectangles and never part of a codeword; row 9 is the first below the finder and format
    // cells.
    for (int r = n - 8; r >= 9; r -= 4) take(r, n - 2, 4, 2);
    for (int r = n - 4; r >= 9; r -= 4) take(r, n - 4, 4, 2);
    for (int c = n - 8; c >= 9; c -= 4) {
        // Rows pair up as 7-8 and then 4-5, since the timing row 6 belongs to no pair.
        for (int r = n - 2; r >= 7; r -= 2) take(r, c, 2, 4);
        for (int r : {4, 2, 0}) take(r, c, 2, 4);  // above the timing row
    }
    for (int c : {7, 4, 2, 0})  // column pairs left of the timing column
        for (int r = n - 12; r >= 9; r -= 4) take(r, c, 4, 2);
    // Version 1 yields 4 + 16 + 24 + 48 + 80 + 32 = 204 cells, which is 8 * 26 - 4.
    return cells;
}

}  // namespace

Model1Blocks model1Blocks(int version, int level) {
    if (version < 1 || version > kModel1MaxVersion || level < 0 || level > 3) return {};
    const VersionBlocks& v = kBlocks[version - 1];
    // The format field orders levels M, L, H, Q while the table runs L, M, Q, H. For version 7,
    // level 2 picks h: 3 * (24 + 46) = 210 codewords, leaving 2 of 212 over.
    const Group& g = level == 0 ? v.m : level == 1 ? v.l : level == 2 ? v.h : v.q;
    return {v.total, g.blocks, g.data, g.ecc};
}

bool isModel1Extension(int side, int row, int column) {
    if (row >= side - 2 && column >= side - 2) return true;
    const auto inPattern = [&](int along, int edge) {
        if (edge < side - 2) return false;
        // Side 25 gives s = 13 alone, so the pattern covers 13 to 16 along each edge; side 21
        // starts at 9 and has no pattern.
        for (int s = side - 12; s >= 13; s -= 8)
            if (along >= s && along < s + 4) return true;
        return false;
    };
    return inPattern(row, column) || inPattern(column, row);
}

bool markModel1FunctionModules(std::vector<std::uint8_t>& map, int version) {
    if (version < 1 || version > kModel1MaxVersion) return false;
    const int n = sideOfVersion(version);
    if (map.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return false;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const bool finders = (r <= 8 && c <= 8) || (r <= 8 && c >= n - 8) || (r >= n - 8 && c <= 8);
            const bool timing = r == 6 || c == 6;
            // Cells are only set here, so a map that is not zeroed keeps its old marks.
            if (finders || timing || isModel1Extension(n, r, c)) map[at(n, r, c)] = 1;
        }
    return true;
}

const std::vector<ModuleCell>& model1DataCells(int version) {
    // Slot 0 stays empty and answers for versions out of range. The first call walks all 14
    // versions, and C++ makes concurrent first callers wait for it.
    static const std::array<std::vector<ModuleCell>, kModel1MaxVersion + 1> cells = [] {
        std::array<std::vector<ModuleCell>, kModel1MaxVersion + 1> all;
        for (int v = 1; v <= kModel1MaxVersion; ++v) all[static_cast<std::size_t>(v)] = walkDataCells(v);
        return all;
    }();
    return cells[version >= 1 && version <= kModel1MaxVersion ? static_cast<std::size_t>(version) : 0];
}

int decodeModel1FormatInfo(unsigned formatWord) {
    // Starting at 3 admits distances of 0 to 2 only. Valid codes differ from each other in at
    // least 7 bits, so no second one can be as near.
    int best = -1, bestDistance = 3;
    for (int index = 0; index < 32; ++index) {
        const int distance = std::popcount((formatWord ^ kModel1FormatCodes[static_cast<std::size_t>(index)]) & 0x7FFFu);
        if (distance < bestDistance) best = index, bestDistance = distance;
    }
    return best;
}

}  // namespace qr
