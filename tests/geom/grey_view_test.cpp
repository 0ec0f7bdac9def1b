// Reading a grey image between its pixels: window sums against a plain count, bilinear samples
// at pixel centres, between them and beyond the border.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qr/geom/grey_sums.h"
#include "qr/geom/grey_view.h"
#include "tests/support/screens.h"

namespace {

TEST(GreySums, WindowSumsMatchAPlainCount) {
    const qr::GrayImage g = qrtest::greyNoise(23, 17, 7);
    const qr::GreySums sums = qr::buildGreySums(g);
    const int windows[][4] = {{0, 0, 22, 16}, {0, 0, 0, 0}, {22, 16, 22, 16}, {3, 5, 9, 5}, {7, 2, 7, 14}, {10, 4, 21, 15}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << w[0] << "," << w[1] << " .. " << w[2] << "," << w[3]);
        std::uint32_t expected = 0;
        for (int y = w[1]; y <= w[3]; ++y)
            for (int x = w[0]; x <= w[2]; ++x) expected += g.at(x, y);
        EXPECT_EQ(sums.windowSum(w[0], w[1], w[2], w[3]), expected);
    }
}

// Every prefix of rows as wide as a vector step, one more or less, several steps, the brightest
// image (the largest running sums within a step) and noise.
TEST(GreySums, EveryPrefixMatchesAPlainCountAtAnyWidth) {
    for (const int w : {1, 15, 16, 17, 32, 33, 70}) {
        for (const bool bright : {false, true}) {
            SCOPED_TRACE(testing::Message() << w << (bright ? " bright" : " noise"));
            qr::GrayImage g = qrtest::greyNoise(w, 5, 7);
            if (bright) g.pixels.assign(g.pixels.size(), 255);
            const qr::GreySums sums = qr::buildGreySums(g);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t expected = 0;
                    for (int v = 0; v <= y; ++v)
                        for (int u = 0; u <= x; ++u) expected += g.at(u, v);
                    ASSERT_EQ(sums.windowSum(0, 0, x, y), expected) << "at " << x << "," << y;
                }
        }
    }
}

TEST(GreyView, SamplesBilinearlyAndClampsAtTheBorder) {
    const qr::GrayImage g = qrtest::greyNoise(6, 5, 7);
    const qr::GreySums sums = qr::buildGreySums(g);
    const qr::GreyView view{g, sums};
    // Pixel centres give the pixels; halfway between four centres, their mean.
    EXPECT_DOUBLE_EQ(view.sample(2.5, 3.5), g.at(2, 3));
    EXPECT_DOUBLE_EQ(view.sample(3, 2), (g.at(2, 1) + g.at(3, 1) + g.at(2, 2) + g.at(3, 2)) / 4.0);
    // Beyond the border the edge pixels continue.
    EXPECT_DOUBLE_EQ(view.sample(-40, 0.2), g.at(0, 0));
    EXPECT_DOUBLE_EQ(view.sample(100, 100), g.at(5, 4));
    // The window mean, cut at the border: the whole image from its corner with a large radius.
    double all = 0;
    for (std::uint8_t p : g.pixels) all += p;
    EXPECT_DOUBLE_EQ(view.meanAround(0, 0, 50), all / 30);
}

}  // namespace
