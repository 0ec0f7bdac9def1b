// The affine sampler's side estimate.
#include <gtest/gtest.h>

#include "qr/decode/sample/grid_sampling.h"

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

}  // namespace
