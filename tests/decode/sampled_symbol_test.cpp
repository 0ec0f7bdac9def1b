// The sampler/reader seam: a sampled grid read into a result whose corners and mirroring
// describe the symbol as it lies in the image, however the sampler laid the grid.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "qr/decode/read/symbol_reader.h"
#include "tests/decode/symbols.h"

namespace {

qr::ModuleGrid transposedGrid(const qr::ModuleGrid& grid, int side) {
    qr::ModuleGrid out(grid.size());
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            out[static_cast<std::size_t>(c * side + r)] = grid[static_cast<std::size_t>(r * side + c)];
    return out;
}

TEST(SampledSymbol, ResultTakesCornersAndMirroringAsTheSymbolLies) {
    const std::string payload = "seam";
    int side = 0;
    const qr::ModuleGrid upright = decodetest::symbolGrid(payload, side);
    const qr::Quadrilateral sampled = {qr::Point{10, 20}, qr::Point{110, 22}, qr::Point{108, 121}, qr::Point{9, 119}};
    const qr::Quadrilateral swapped = {sampled[0], sampled[3], sampled[2], sampled[1]};
    struct Case {
        const char* name;
        bool gridTransposed;    // the grid the sampler handed over reads only transposed
        bool samplerMirrored;   // the sampler laid rows along the image's columns
        bool mirrored;          // what the result says
        bool cornersSwapped;    // the result's corners against the sampled ones
    };
    const Case cases[] = {
        {"upright", false, false, false, false},
        {"reader transposes", true, false, true, true},
        {"sampler swapped", false, true, true, false},
        {"both", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool secondCopy : {false, true}) {
            qr::SampledSymbol symbol{c.gridTransposed ? transposedGrid(upright, side) : upright, side, sampled, c.samplerMirrored, secondCopy};
            qr::DecodeResult result;
            ASSERT_TRUE(qr::readSampledSymbol(symbol, result));
            EXPECT_EQ(result.bytes, payload);
            EXPECT_EQ(result.mirrored, c.mirrored);
            const qr::Quadrilateral& expected = c.cornersSwapped ? swapped : sampled;
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(result.corners[i].x, expected[i].x) << "corner " << i;
                EXPECT_EQ(result.corners[i].y, expected[i].y) << "corner " << i;
            }
        }
    }
    // A grid that does not read leaves the result as it was.
    qr::SampledSymbol blank{qr::ModuleGrid(upright.size(), 0), side, sampled, false, true};
    qr::DecodeResult untouched;
    untouched.bytes = "before";
    EXPECT_FALSE(qr::readSampledSymbol(blank, untouched));
    EXPECT_EQ(untouched.bytes, "before");
    EXPECT_EQ(untouched.corners[1].x, 0);
}

}  // namespace
