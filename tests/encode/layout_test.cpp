/*
 * Checks the fixed patterns of a symbol and the places of its format, version and data bits
 * against coordinates and words written out by hand. Each test first calls layOutSymbol, which
 * sets the side and draws the patterns; drawFormatBits, drawVersionInfo and placeCodewords then
 * write into that grid. The function map is nonzero where a module is reserved and zero where data
 * goes, and moduleAt takes the row before the column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qr/symbol/capacity.h"
#include "qr/encode/encode.h"
#include "qr/encode/layout.h"
#include "qr/symbol/function_map.h"

namespace {

// The free modules are not always a multiple of eight, and these are the ones left over after the
// last codeword. Version 2, for example, has 44 codewords and 359 data modules: 352 + 7.
int remainderBits(int version) {
    if (version >= 2 && version <= 6) return 7;
    if ((version >= 14 && version <= 20) || (version >= 28 && version <= 34)) return 3;
    if (version >= 21 && version <= 27) return 4;
    return 0;
}

TEST(Layout, DataModulesOfEveryVersion) {
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(version);
        qr::QrSymbol s;
        qr::layOutSymbol(s, version);
        int total, ecc, blocks;
        // The total counts data and error correction codewords together and is the same at every
        // level, so looking up level 0 is enough.
        qr::lookupCapacity(version, 0, total, ecc, blocks);
        const qr::FunctionMap& map = qr::functionMap(version);
        const auto data = std::count(map.begin(), map.end(), 0);
        EXPECT_EQ(data, 8 * total + remainderBits(version));
        // Before the format bits are drawn, the reserved areas and the dark module are light.
        EXPECT_EQ(s.moduleAt(s.side - 8, 8), 0);
        EXPECT_EQ(s.moduleAt(8, 0), 0);
        if (version >= 7) { EXPECT_EQ(s.moduleAt(0, s.side - 11), 0); }
    }
}

TEST(Layout, PatternsOfVersions2And7) {
    qr::QrSymbol s2;
    qr::layOutSymbol(s2, 2);
    EXPECT_EQ(s2.moduleAt(18, 18), 1);  // alignment centre
    EXPECT_EQ(s2.moduleAt(17, 18), 0);
    EXPECT_EQ(s2.moduleAt(16, 18), 1);
    // The outer corner of the 5x5 alignment pattern around (18, 18) must be reserved too, or data
    // would overwrite it.
    EXPECT_EQ(qr::functionMap(2)[static_cast<std::size_t>(16 * s2.side + 16)], 1);

    qr::QrSymbol s7;
    qr::layOutSymbol(s7, 7);
    // Rows and columns 6, 22 and 38 cross at nine points, and three of these lie in the finders,
    // which leaves six patterns. Each is recognised by a reserved dark centre, a light module
    // above it and a dark one above that.
    int patterns = 0;
    for (int r : {6, 22, 38})
        for (int c : {6, 22, 38})
            if (qr::functionMap(7)[static_cast<std::size_t>(r * s7.side + c)] && s7.moduleAt(r, c) && !s7.moduleAt(r - 1, c) && s7.moduleAt(r - 2, c) &&
                !(r < 9 && c < 9) && !(r < 9 && c > 35) && !(r > 35 && c < 9))
                ++patterns;
    EXPECT_EQ(patterns, 6);
    // Timing pattern continues through the alignment pattern on row 6.
    for (int k = 8; k <= 36; ++k) EXPECT_EQ(s7.moduleAt(6, k), k % 2 == 0 ? 1 : 0) << k;
}

TEST(Layout, FinderSeparatorsOnlyInside) {
    qr::QrSymbol s;
    qr::layOutSymbol(s, 1);
    // Top-right finder at columns 14..20: separator on column 13 and row 7, nothing outside.
    for (int r = 0; r <= 7; ++r) EXPECT_EQ(s.moduleAt(r, 13), 0);
    for (int c = 13; c <= 20; ++c) EXPECT_EQ(s.moduleAt(7, c), 0);
    EXPECT_EQ(s.moduleAt(0, 14), 1);
    EXPECT_EQ(s.moduleAt(3, 17), 1);
    EXPECT_EQ(s.moduleAt(2, 16), 1);
    EXPECT_EQ(s.moduleAt(1, 15), 0);
    // Row 0, column 21 would be index 21 in the module array, which is row 1, column 0, so each
    // coordinate must be checked by itself and not just the index.
    EXPECT_THROW(s.moduleAt(0, 21), std::out_of_range);
    EXPECT_THROW(s.moduleAt(-1, 0), std::out_of_range);
}

// Bits 0 to 7 run down column 8 and bits 8 to 14 run left along row 8. Both runs skip position 6,
// which belongs to the timing pattern, hence the separate lines for bits 6 to 8.
int readFirstFormatCopy(qr::QrSymbol& s) {
    int bits = 0;
    for (int i = 0; i <= 5; ++i) bits |= s.moduleAt(i, 8) << i;
    bits |= s.moduleAt(7, 8) << 6;
    bits |= s.moduleAt(8, 8) << 7;
    bits |= s.moduleAt(8, 7) << 8;
    for (int i = 9; i < 15; ++i) bits |= s.moduleAt(8, 14 - i) << i;
    return bits;
}

// Bits 0 to 7 start at the right edge of row 8 and go left; bits 8 to 14 go down column 8 from row
// side - 7. The module just above them, at side - 8, is the dark module and not part of the word.
int readSecondFormatCopy(qr::QrSymbol& s) {
    int bits = 0;
    for (int i = 0; i < 8; ++i) bits |= s.moduleAt(8, s.side - 1 - i) << i;
    for (int i = 8; i < 15; ++i) bits |= s.moduleAt(s.side - 15 + i, 8) << i;
    return bits;
}

TEST(Layout, FormatBits) {
    struct Case {
        int level, mask, bits;
    } cases[] = {{0, 0, 0b101010000010010}, {1, 0, 0b111011111000100}, {0, 1, 0x5125},
                 {1, 0, 0x77C4},            {2, 0, 0x1689},             {3, 7, 0x2BED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "/" << c.mask);
        qr::QrSymbol s;
        qr::layOutSymbol(s, 3);
        qr::drawFormatBits(s, c.level, c.mask);
        EXPECT_EQ(readFirstFormatCopy(s), c.bits);
        EXPECT_EQ(readSecondFormatCopy(s), c.bits);
        EXPECT_EQ(s.moduleAt(s.side - 8, 8), 1);
    }
}

// The top six bits of each word are the version itself: 0x15683 >> 12 is 21.
TEST(Layout, VersionInfo) {
    struct Case {
        int version;
        long bits;
    } cases[] = {{7, 0x07C94}, {21, 0x15683}, {40, 0x28C69}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        qr::QrSymbol s;
        qr::layOutSymbol(s, c.version);
        qr::drawVersionInfo(s, c.version);
        long topRight = 0, bottomLeft = 0;
        for (int i = 0; i < 18; ++i) {
            // Bit 4, for example, lies in row 1 at column side - 10; the bottom-left copy swaps
            // row and column.
            topRight |= static_cast<long>(s.moduleAt(i / 3, s.side - 11 + i % 3)) << i;
            bottomLeft |= static_cast<long>(s.moduleAt(s.side - 11 + i % 3, i / 3)) << i;
        }
        EXPECT_EQ(topRight, c.bits);
        EXPECT_EQ(bottomLeft, c.bits);
    }
}

TEST(Layout, PlacementVisitsModulesInZigZagOrder) {
    qr::QrSymbol s;
    qr::layOutSymbol(s, 1);
    // Only the first codeword dark: its bits go to the bottom-right 2x4 corner.
    std::vector<std::uint8_t> codewords(26, 0);
    codewords[0] = 0xFF;
    qr::placeCodewords(s, codewords);
    for (int r = 17; r <= 20; ++r)
        for (int c = 19; c <= 20; ++c) EXPECT_EQ(s.moduleAt(r, c), 1);
    EXPECT_EQ(s.moduleAt(16, 20), 0);
    // The second codeword 0x80: first module of the next rows up.
    codewords[0] = 0;
    codewords[1] = 0x80;
    // Placed over the same symbol without a new layout, so placement must also write the light
    // modules to clear the corner left dark before.
    qr::placeCodewords(s, codewords);
    EXPECT_EQ(s.moduleAt(16, 20), 1);
    // Within a pair of columns the right module comes first, so the second bit of 0x80, a zero,
    // lands here.
    EXPECT_EQ(s.moduleAt(16, 19), 0);
}

}  // namespace
