// Reading module grids: round trips of encoder symbols, format decoding, unmasking, read order
// and mirrored symbols.
#include <gtest/gtest.h>

#include <bit>

#include "qr/decode/decode.h"
#include "qr/decode/read/symbol_reader.h"
#include "qr/symbol/format_info.h"
#include "tests/decode/symbol_image.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::kPlatform;
using decodetest::render;

// Takes encoder-built symbols apart again, mostly as bare module grids. The ReadSymbol tests run
// the full grid reading, from format information to text, and the ReadCodewords tests check only
// the order and number of codewords taken from the data modules. The last test goes through a
// rendered image instead, where corners and mirroring exist. Expected values come from the encoder
// or from module positions worked out by hand.
constexpr int M = 0;

TEST(ReadSymbol, RoundTripsEveryVersionAtLevelsMAndL) {
    for (int level : {0, 1})
        for (int version = 1; version <= 40; ++version) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
            // As many bytes as byteCapacity allows, seeded by the version, so the content differs
            // between versions but is the same on each run.
            const std::string text = decodetest::filler(static_cast<std::size_t>(qr::byteCapacity(version, level)), static_cast<unsigned>(version));
            const qr::QrSymbol symbol = decodetest::makeSymbol(text, version, level);
            // Read from a fresh copy: these tests promise an unchanged grid only after a failed
            // reading.
            qr::ModuleGrid grid = symbol.modules;
            std::string out;
            ASSERT_TRUE(qr::readSymbol(grid, symbol.side, version, out));
            EXPECT_EQ(out, text);
        }
}

// Levels 2 and 3 are H and Q. Five bytes leave the larger symbols nearly all padding, which must
// not leak into the text.
TEST(ReadSymbol, ReadsQAndHAndShortTexts) {
    for (int level : {2, 3})
        for (int version : {1, 9, 27, 40}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
            const qr::QrSymbol symbol = decodetest::makeSymbol("short", version, level);
            qr::ModuleGrid grid = symbol.modules;
            std::string out;
            ASSERT_TRUE(qr::readSymbol(grid, symbol.side, version, out));
            EXPECT_EQ(out, "short");
        }
}

TEST(ReadSymbol, OnlyTheTopLeftFormatCopyCounts) {
    const qr::QrSymbol symbol = decodetest::makeSymbol("format", 3, 1);
    const int n = symbol.side;
    qr::ModuleGrid grid = symbol.modules;
    // Inverts all 15 bits of the second format copy, eight in row 8 and seven in column 8. The
    // last step down the column, row n - 8, hits the fixed dark module, so that is ignored too.
    for (int i = 0; i < 8; ++i) {
        grid[static_cast<std::size_t>(8 * n + n - 1 - i)] ^= 1;  // beside the top-right finder
        grid[static_cast<std::size_t>((n - 1 - i) * n + 8)] ^= 1;  // beside the bottom-left finder
    }
    std::string out;
    ASSERT_TRUE(qr::readSymbol(grid, n, 3, out));
    EXPECT_EQ(out, "format");

    // Four wrong bits in the copy that counts make the reading fail and leave the grid alone.
    grid = symbol.modules;
    // The format code corrects up to three wrong bits, so four is the smallest number that can
    // defeat it.
    for (int row : {0, 1, 2, 3}) grid[static_cast<std::size_t>(row * n + 8)] ^= 1;
    const qr::ModuleGrid before = grid;
    out = "previous";
    // Four errors may also land within reach of another valid word. This makes sure that they do
    // not here, so the failure below is due to the format; another text or mask could change that.
    ASSERT_EQ(qr::decodeFormatInfo(qr::readFormatWord(grid, n)), -1);
    EXPECT_FALSE(qr::readSymbol(grid, n, 3, out));
    EXPECT_EQ(out, "previous");
    EXPECT_EQ(grid, before);
}

TEST(ReadCodewords, VersionOneAndTwoCounts) {
    for (int version : {1, 2}) {
        const int side = 4 * version + 17;
        qr::FunctionMap map(static_cast<std::size_t>(side * side), 0);
        qr::markFunctionModules(map, version);
        const qr::ModuleGrid grid(static_cast<std::size_t>(side * side), 0);
        // Version 2 has 359 data modules: 44 codewords and 7 remainder bits, which must not form a
        // 45th.
        EXPECT_EQ(qr::readCodewords(grid, map, side).size(), version == 1 ? 26u : 44u);
    }
}

TEST(ReadCodewords, FirstBitsComeFromTheBottomRightPair) {
    const int side = 21;
    qr::FunctionMap map(static_cast<std::size_t>(side * side), 0);
    qr::markFunctionModules(map, 1);
    qr::ModuleGrid grid(static_cast<std::size_t>(side * side), 0);
    grid[static_cast<std::size_t>(20 * side + 20)] = 1;  // bit 7 of codeword 0
    grid[static_cast<std::size_t>(19 * side + 19)] = 1;  // bit 4 of codeword 0
    const auto codewords = qr::readCodewords(grid, map, side);
    // The pair is read right to left and upwards: (20,20), (20,19), (19,20), (19,19) are bits 7 to
    // 4, so the two marks give 0x80 + 0x10. No mask is undone at this stage.
    EXPECT_EQ(codewords[0], 0x90);
    // Column 6 carries no data: a mark there is never read.
    qr::ModuleGrid timing(static_cast<std::size_t>(side * side), 0);
    for (int r = 0; r < side; ++r) timing[static_cast<std::size_t>(r * side + 6)] = 1;
    for (auto c : qr::readCodewords(timing, map, side)) EXPECT_EQ(c, 0);
}

TEST(DecodeResult, MirroredSymbolsReadWithTheirCorners) {
    const std::string payload = "https://example.com/mirror";
    const qr::QrSymbol symbol = decodetest::makeSymbol(payload, 3, M);
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "upright");
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(render(symbol, mirror), result, kPlatform));
        EXPECT_EQ(result.text, payload);
        EXPECT_EQ(result.mirrored, mirror);
        EXPECT_EQ(result.symbologyId, "]Q1");
        // 4 pixels a module, 4 modules of quiet zone: the symbol spans 16 .. 16 + 4 * 29.
        const double lo = 16, hi = 16 + 4.0 * symbol.side;
        // Corners follow the symbol's own order, starting at its top left. At side 29 they lie at
        // 16 and 132, and a mirrored symbol has its first corner at x = 132.
        const qr::PixelPoint expected[4] = {{mirror ? hi : lo, lo}, {mirror ? lo : hi, lo}, {mirror ? lo : hi, hi}, {mirror ? hi : lo, hi}};
        for (int i = 0; i < 4; ++i) {
            // The tolerance stays below one module of 4 pixels, so a corner off by a whole module
            // fails.
            EXPECT_NEAR(result.corners[static_cast<std::size_t>(i)].x, expected[i].x, 2.5) << "corner " << i;
            EXPECT_NEAR(result.corners[static_cast<std::size_t>(i)].y, expected[i].y, 2.5) << "corner " << i;
        }
    }
}

}  // namespace
