// Version information: the word beside the finders, decoded within three bits.
#include <gtest/gtest.h>

#include <string>

#include "qr/decode/symbol_reader.h"
#include "qr/decode/version_info.h"
#include "tests/decode/symbols.h"

namespace {

TEST(VersionInfo, VersionInformationCorrectsUpToThreeBits) {
    int side = 0;
    const qr::ModuleGrid grid = decodetest::symbolGrid(std::string(300, 'x'), side);  // version 11 at level M
    const int version = (side - 17) / 4;
    ASSERT_GE(version, 7);
    unsigned word = 0;
    for (int i = 0; i < 18; ++i) word |= static_cast<unsigned>(grid[static_cast<std::size_t>((i / 3) * side + side - 11 + i % 3)]) << i;
    EXPECT_EQ(qr::decodeVersionInfo(word), version);
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100000010000000001u), version);
    // Versions differ in at least 8 bits; 4 wrong bits must not be taken for any version.
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100100010000000001u), 0);
    EXPECT_EQ(qr::decodeVersionInfo(0), 0);
}

}  // namespace
