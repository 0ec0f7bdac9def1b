// The second copy of the format information, for a first copy damaged beyond correction.
#include <gtest/gtest.h>

#include <string>

#include "qr/decode/decode.h"
#include "qr/decode/read/format_second_copy.h"
#include "qr/decode/read/symbol_reader.h"
#include "tests/decode/symbols.h"

namespace {

TEST(FormatSecondCopy, StandsInForADamagedFirstCopy) {
    int side = 0;
    const std::string payload = "https://example.com/second-copy";
    qr::ModuleGrid grid = decodetest::symbolGrid(payload, side);
    const int version = (side - 17) / 4;
    EXPECT_EQ(qr::readSecondFormatWord(grid, side), qr::readFormatWord(grid, side));

    // Seven wrong bits in the first copy: beyond its own correction.
    for (int r : {0, 1, 2, 3, 4, 5, 7}) grid[static_cast<std::size_t>(r * side + 8)] ^= 1;
    std::string text = "unchanged";
    qr::ModuleGrid copy = grid;
    EXPECT_FALSE(qr::readSymbol(copy, side, version, text));
    qr::DecodeResult result;
    ASSERT_TRUE(qr::readSymbolEitherFormat(grid, side, version, result));
    EXPECT_EQ(result.bytes, payload);

    // Both copies gone: nothing to read.
    for (int c = side - 8; c < side; ++c) grid[static_cast<std::size_t>(8 * side + c)] ^= 1;
    result.bytes = "unchanged";
    EXPECT_FALSE(qr::readSymbolEitherFormat(grid, side, version, result));
    EXPECT_EQ(result.bytes, "unchanged");
}

}  // namespace
