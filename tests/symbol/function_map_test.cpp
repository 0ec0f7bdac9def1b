// The function-module map must leave exactly the data modules unmarked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "qr/symbol/function_map.h"
#include "qr/symbol/version.h"
#include "tests/decode/symbols.h"

namespace {

// Whether (r, c) is a function module, from the areas of the symbol rather than its cells.
bool inFunctionArea(int r, int c, int side, int version, const std::vector<int>& centres) {
    // The finder corners with their separators and format information: 9 x 9 at the top left, 9 x
    // 8 and 8 x 9 at the other two.
    if ((r <= 8 && c <= 8) || (r <= 8 && c >= side - 8) || (r >= side - 8 && c <= 8)) return true;
    if (r == 6 || c == 6) return true;
    // From version 7 on, two blocks of 6 x 3 modules hold the version, one beside the top-right
    // finder and one above the bottom-left.
    if (version >= 7 && ((r <= 5 && c >= side - 11 && c <= side - 9) || (c <= 5 && r >= side - 11 && r <= side - 9))) return true;
    for (int y : centres)
        for (int x : centres) {
            // Three pairs of centres fall on the finders and carry no alignment pattern. Version 7
            // has 3 centres, so 9 pairs leave 6 patterns. Version 1 has no centres, so back() is
            // not reached on an empty list.
            const bool meetsFinder = (y == 6 && x == 6) || (y == 6 && x == centres.back()) || (y == centres.back() && x == 6);
            if (!meetsFinder && std::abs(r - y) <= 2 && std::abs(c - x) <= 2) return true;
        }
    return false;
}

TEST(FunctionMap, MatchesTheEncoderLayoutForEveryVersion) {
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const int side = 4 * version + 17;
        // The map must start zeroed and have exactly side * side cells, since marking only sets
        // cells and a wrong size marks nothing.
        qr::FunctionMap map(static_cast<std::size_t>(side * side), 0);
        qr::markFunctionModules(map, version);

        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, 0, total, ecc, blocks);
        // Modules left over once the data area is divided into 8-bit codewords. Version 2 has 44
        // codewords, so 8 * 44 + 7 = 359 of its 625 modules stay unmarked.
        const int remainder = version == 1 || (version >= 7 && version <= 13) || version >= 35 ? 0
                              : version <= 6                                                ? 7
                              : version <= 20 || version >= 28                              ? 3
                                                                                            : 4;
        EXPECT_EQ(std::count(map.begin(), map.end(), 0), 8 * total + remainder);

        // The kept map is the same, and the encoder draws its patterns inside it only.
        EXPECT_EQ(map, qr::functionMap(version));
        qr::QrSymbol symbol;
        qr::layOutSymbol(symbol, version);
        ASSERT_EQ(symbol.side, side);
        // This works in one direction only: a dark module must lie in a marked cell, but a light
        // one proves nothing. The cell-by-cell comparison below settles the rest.
        for (std::size_t i = 0; i < map.size(); ++i)
            if (symbol.modules[i]) { ASSERT_EQ(map[i], 1) << i; }

        const std::vector<int> centres = qr::alignmentPositions(version);
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                ASSERT_EQ(map[static_cast<std::size_t>(r * side + c)], inFunctionArea(r, c, side, version, centres) ? 1 : 0) << r << ", " << c;
    }
    // A side that is not the version's marks nothing.
    qr::FunctionMap map(25 * 25, 0);
    // 25 is the side of version 2, while version 1 has 21.
    qr::markFunctionModules(map, 1);
    EXPECT_EQ(std::count(map.begin(), map.end(), 0), 25 * 25);
}

TEST(FunctionMap, AlignmentCentres) {
    // Version 1 has no alignment patterns, so its list is empty; from version 2 on the list starts
    // at 6, the timing row and column.
    const std::pair<int, std::vector<int>> cases[] = {
        {1, {}}, {2, {6, 18}}, {7, {6, 22, 38}}, {14, {6, 26, 46, 66}}, {32, {6, 34, 60, 86, 112, 138}}, {40, {6, 30, 58, 86, 114, 142, 170}}};
    for (const auto& [version, centres] : cases) EXPECT_EQ(qr::alignmentPositions(version), centres) << "version " << version;
}

TEST(Version, AlignmentPositions) {
    // The first gap can differ from the others, so even division is not enough: version 32 starts
    // with 28 and goes on in steps of 26, version 36 starts with 18 before the same steps.
    struct Case {
        int version;
        std::vector<int> positions;
    } cases[] = {{1, {}},
                 {2, {6, 18}},
                 {7, {6, 22, 38}},
                 {14, {6, 26, 46, 66}},
                 {32, {6, 34, 60, 86, 112, 138}},
                 {36, {6, 24, 50, 76, 102, 128, 154}},
                 {40, {6, 30, 58, 86, 114, 142, 170}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(qr::alignmentPositions(c.version), c.positions);
    }
}

}  // namespace
