// Decoding format and version information read with wrong bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

#include "qr/symbol/format_info.h"
#include "tests/decode/symbols.h"

namespace {

// Computes the code independently of the decoder: the 5-bit index moves up 10 places, division by
// 0x537 leaves the check bits, and 0x5412 masks the result. For index 1, 0x400 leaves 0x137, and
// 0x537 ^ 0x5412 = 0x5125.
unsigned formatCode(int index) {
    unsigned r = static_cast<unsigned>(index) << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (r & (1u << bit)) r ^= 0x537u << (bit - 10);
    return ((static_cast<unsigned>(index) << 10) | r) ^ 0x5412u;
}

TEST(DecodeFormatInfo, AcceptsUpToThreeWrongBits) {
    EXPECT_EQ(formatCode(0), 0x5412u);
    EXPECT_EQ(formatCode(1), 0x5125u);
    EXPECT_EQ(formatCode(8), 0x77C4u);
    EXPECT_EQ(formatCode(16), 0x1689u);
    EXPECT_EQ(formatCode(24), 0x355Fu);
    EXPECT_EQ(formatCode(31), 0x2BEDu);
    // Covers 576 flip patterns per code, the unflipped word included. The codes differ in at least
    // 7 bits, so 3 errors still leave one nearest code.
    for (int index = 0; index < 32; ++index)
        for (unsigned flips = 0; flips < (1u << 15); ++flips)
            if (std::popcount(flips) <= 3) {
                ASSERT_EQ(qr::decodeFormatInfo(formatCode(index) ^ flips), index) << index << " " << flips;
            }
    // Words at distance 4 or more from every code.
    int rejected = 0;
    for (unsigned word = 0; word < (1u << 15); ++word) {
        // 16 is more than any distance between 15-bit words.
        int nearest = 16;
        for (int index = 0; index < 32; ++index) nearest = std::min(nearest, std::popcount(word ^ formatCode(index)));
        if (nearest >= 4) {
            ++rejected;
            ASSERT_EQ(qr::decodeFormatInfo(word), -1) << word;
        }
    }
    // Guards against the loop passing because it found no word to reject.
    EXPECT_GT(rejected, 0);
}

TEST(DecodeVersionInfo, CorrectsUpToThreeBits) {
    int side = 0;
    const std::vector<std::uint8_t> grid = decodetest::symbolGrid(std::string(300, 'x'), side);  // version 11 at level M
    const int version = (side - 17) / 4;
    // Versions below 7 carry no version information to read.
    ASSERT_GE(version, 7);
    unsigned word = 0;
    // The 18 bits sit in 6 rows of 3, left of the top-right finder, lowest bit first: bit 0 is at
    // row 0, column side - 11, and bit 17 at row 5, column side - 9.
    for (int i = 0; i < 18; ++i) word |= static_cast<unsigned>(grid[static_cast<std::size_t>((i / 3) * side + side - 11 + i % 3)]) << i;
    EXPECT_EQ(qr::decodeVersionInfo(word), version);
    // Flips bits 0, 10 and 17; the 4-bit case below adds bit 14.
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100000010000000001u), version);
    // Versions differ in at least 8 bits; 4 wrong bits must not be taken for any version.
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100100010000000001u), 0);
    // A result of 0 means that no version is close enough.
    EXPECT_EQ(qr::decodeVersionInfo(0), 0);
}

}  // namespace
