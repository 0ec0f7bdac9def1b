// The smoothed and sharpened images against their plain definitions over windows cut off at the
// border: images smaller than a window, as wide as one, and larger, so that every pixel is
// inside, at a border or both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "qr/geom/grey_sums.h"
#include "qr/geom/image_variants.h"
#include "tests/support/screens.h"

namespace {

// The sum and area of the window of radius r around (x, y), cut off at the border.
void window(const qr::GrayImage& g, int x, int y, int r, std::int64_t& sum, std::int64_t& area) {
    sum = area = 0;
    for (int v = std::max(0, y - r); v <= std::min(g.height - 1, y + r); ++v)
        for (int u = std::max(0, x - r); u <= std::min(g.width - 1, x + r); ++u) sum += g.at(u, v), ++area;
}

TEST(ImageVariants, SmoothedAndSharpenedMatchTheirWindowsAtEveryPixel) {
    // Noise, and black and white alone, where the sharpened values reach past both ends.
    const int sizes[][3] = {{1, 1, 0}, {2, 5, 0}, {3, 3, 0}, {8, 9, 0}, {9, 9, 0}, {10, 3, 0}, {12, 11, 0}, {37, 23, 0}, {70, 41, 1}};
    for (const auto& [w, h, twoTone] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        qr::GrayImage g = qrtest::greyNoise(w, h, static_cast<unsigned>(w * 31 + h));
        if (twoTone)
            for (std::uint8_t& p : g.pixels) p = p < 128 ? 0 : 255;
        const qr::GreySums sums = qr::buildGreySums(g);
        const qr::GrayImage smooth = qr::smoothed(g, sums), sharp = qr::sharpened(g, sums);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::int64_t sum, area;
                window(g, x, y, 1, sum, area);
                wrong += smooth.at(x, y) != sum / area;
                window(g, x, y, 4, sum, area);
                const std::int64_t p = g.at(x, y);
                wrong += sharp.at(x, y) != std::clamp<std::int64_t>((5 * p * area - 3 * sum) / (2 * area), 0, 255);
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
