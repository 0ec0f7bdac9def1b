// The affine sampler's side estimate.
#include <gtest/gtest.h>

#include <cmath>

#include "qr/decode/sample/grid_sampling.h"
#include "qr/encode/encode.h"
#include "qr/geom/image.h"
#include "tests/support/test_image.h"

namespace {

TEST(GridSampling, SideEstimates) {
    const std::pair<int, int> cases[] = {{10, 17}, {14, 21}, {15, 21}, {16, 25}, {17, 25}, {170, 177}};
    for (auto [modules, side] : cases) {
        const qr::FinderCentre a{0, 0, 1}, b{static_cast<double>(modules), 0, 1}, c{0, static_cast<double>(modules), 1};
        EXPECT_EQ(qr::estimateSide(a, b, c), side) << modules;
    }
    const qr::FinderCentre degenerate{0, 0, 0};
    EXPECT_EQ(qr::estimateSide(degenerate, degenerate, degenerate), 0);
}

// Finders a hair under half a module from the next side class (59.5, 15.5, 27.5 modules): the
// sum of squares' plain root lands on the half and rounds up, the distance itself (with glibc's
// hypot) does not. The estimate is the one of the same distance laid along a row, which any
// library measures exactly; sides as glibc gives them.
TEST(GridSampling, SideEstimatesNextToAHalfModuleFollowTheDistance) {
    struct Case {
        double dx, dy, module;
        int side;
    };
    const Case cases[] = {
        {0x1.a48993e807069p+6, 0x1.d90aa776a2225p+8, 0x1.049dd80efc2b5p+3, 65},
        {0x1.1490d01f19d5p+5, 0x1.5a53b7978aecap+8, 0x1.67468a254e965p+4, 21},
        {0x1.9a2aa745b055bp+7, 0x1.520867d1cc7ffp+6, 0x1.021beffc26b45p+3, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const qr::FinderCentre corner{0, 0, c.module}, column{c.dx, c.dy, c.module}, row{-c.dy, c.dx, c.module};
        const double distance = std::hypot(c.dx, c.dy);
        const qr::FinderCentre alongRow{distance, 0, c.module}, alongColumn{0, distance, c.module};
        EXPECT_EQ(qr::estimateSide(corner, column, row), qr::estimateSide(corner, alongRow, alongColumn));
#ifdef __GLIBC__
        EXPECT_EQ(qr::estimateSide(corner, column, row), c.side);
#endif
    }
}

// Timing patterns that alternate as they should up to the image's lower edge and run on beyond it
// (a symbol cut off by the edge), for the grid's every side and shift or for some of them alone:
// no grid, and no read outside the pixels, which the address sanitizer checks.
TEST(GridSampling, TimingPatternsRunningOffTheImageReadNothingBeyondIt) {
    struct Case {
        double centre;  // of the corner finder, on both axes
        int height;
    };
    // Two pixels a module. The last module of the column pattern (side 29, the first side tried)
    // lies 34 pixels below the corner finder's centre: off the image for every shift, off for the
    // +0.25 pixel shift alone (its centre at 45.15), and just inside for all.
    const Case cases[] = {{10.5, 40}, {10.9, 45}, {10.5, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        qr::BinaryImage image;
        image.width = 64;
        image.height = c.height;
        image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
        // Row 6 of the symbol is pixel row 16, column 6 pixel column 16, dark on the even modules
        // from module 8 (pixels 20 and 21) on.
        for (int p = 20; p < image.width; ++p)
            if ((p - 20) / 2 % 2 == 0) image.at(p, 16) = 1;
        for (int p = 20; p < image.height; ++p)
            if ((p - 20) / 2 % 2 == 0) image.at(16, p) = 1;
        const qr::FinderCentre corner{c.centre, c.centre, 2}, column{c.centre + 44, c.centre, 2}, row{c.centre, c.centre + 44, 2};
        qr::DecodeResult result;
        qr::WorkBudget budget(1'000'000);
        EXPECT_FALSE(qr::sampleGrid(image, corner, column, row, result, budget));
        EXPECT_FALSE(qr::sampleGrid(image, corner, row, column, result, budget));
    }
}

// A binary image that is one bit plane of bytes holding other thresholds too reads as the same
// image on its own; here the other bits hold its negative, so reading any other bit fails.
TEST(GridSampling, ABitPlaneReadsAsItsOwnImage) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, "one plane of several"));
    constexpr int scale = 3, quiet = 4;
    const qrtest::Picture picture = qrtest::renderModules(symbol.side, symbol.modules, scale, quiet);
    qr::BinaryImage alone, shared;
    alone.width = shared.width = picture.width;
    alone.height = shared.height = picture.height;
    shared.plane = 3;
    for (std::uint8_t grey : picture.pixels) {
        const unsigned dark = grey < 128 ? 1 : 0;
        alone.pixels.push_back(static_cast<std::uint8_t>(dark));
        shared.pixels.push_back(static_cast<std::uint8_t>(dark ? 0x08u : 0xf7u));
    }
    const double near = (quiet + 3.5) * scale, far = (quiet + symbol.side - 3.5) * scale;
    const qr::FinderCentre corner{near, near, scale}, column{far, near, scale}, row{near, far, scale};
    qr::DecodeResult fromAlone, fromShared;
    qr::WorkBudget budgetAlone(1'000'000), budgetShared(1'000'000);
    ASSERT_TRUE(qr::sampleGrid(alone, corner, column, row, fromAlone, budgetAlone));
    ASSERT_TRUE(qr::sampleGrid(shared, corner, column, row, fromShared, budgetShared));
    EXPECT_EQ(fromShared.bytes, "one plane of several");
    EXPECT_EQ(fromShared.corners[0].x, fromAlone.corners[0].x);
    EXPECT_EQ(fromShared.corners[2].y, fromAlone.corners[2].y);
    EXPECT_EQ(budgetShared.remaining(), budgetAlone.remaining());
}

}  // namespace
