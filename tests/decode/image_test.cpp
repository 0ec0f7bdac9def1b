// Thresholding against the local mean and against Otsu's global level.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/decode_plan.h"

namespace {

// Window sums taken pixel by pixel, straight from the definition.
qr::BinaryImage referenceBinarize(const qr::GrayImage& g, int percent, int r) {
    qr::BinaryImage b{g.width, g.height, std::vector<std::uint8_t>(g.pixels.size())};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            std::uint64_t sum = 0, area = 0;
            for (int wy = std::max(0, y - r); wy <= std::min(g.height - 1, y + r); ++wy)
                for (int wx = std::max(0, x - r); wx <= std::min(g.width - 1, x + r); ++wx, ++area) sum += g.pixels[static_cast<std::size_t>(wy * g.width + wx)];
            const std::uint64_t t = sum * static_cast<std::uint64_t>(percent) / 100;
            b.pixels[static_cast<std::size_t>(y * g.width + x)] = g.pixels[static_cast<std::size_t>(y * g.width + x)] * area < t ? 1 : 0;
        }
    return b;
}

TEST(Binarize, MatchesTheLocalMeanDefinition) {
    const std::pair<int, int> sizes[] = {{21, 21}, {37, 23}, {14, 90}, {30, 6}, {130, 70}, {200, 140}};
    unsigned seed = 5;
    for (auto [w, h] : sizes) {
        qr::GrayImage g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h))};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Blocks of dark and light with noise, so thresholds land on both sides.
                const int base = ((x / 5 + y / 7) % 3 == 0) ? 40 : 200;
                g.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(base + static_cast<int>((seed >> 16) % 50));
            }
        for (const qr::Pass& pass : qr::standardPasses()) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << pass.percent);
            EXPECT_EQ(qr::binarize(g, pass.percent).pixels, referenceBinarize(g, pass.percent, qr::windowRadius(w, h)).pixels);
        }
        // The harder search's windows: the plain mean, from a single pixel to wider than the image.
        for (int radius : {0, 1, 8, 23, 200}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " with radius " << radius);
            EXPECT_EQ(qr::binarize(g, 100, radius).pixels, referenceBinarize(g, 100, radius).pixels);
        }
    }
}

// Otsu's level lies between two greys, so each is on its own side; one grey alone is no split.
TEST(Binarize, GlobalLevelSeparatesTwoGreys) {
    qr::GrayImage g{40, 30, std::vector<std::uint8_t>(1200, 200)};
    for (std::size_t i = 0; i < 400; ++i) g.pixels[i] = 40;
    const qr::BinaryImage b = qr::binarizeGlobal(g);
    for (std::size_t i = 0; i < g.pixels.size(); ++i) ASSERT_EQ(b.pixels[i], i < 400 ? 1 : 0) << i;
    std::array<double, 256> single{};
    single[90] = 1000;
    EXPECT_EQ(qr::otsuLevel(single), 127);
    EXPECT_EQ(qr::otsuLevel({}), 127);
}

TEST(Binarize, WindowRadiusAndUniformAreas) {
    EXPECT_EQ(qr::windowRadius(127, 500), 7);
    EXPECT_EQ(qr::windowRadius(500, 128), 8);
    EXPECT_EQ(qr::windowRadius(400, 400), 25);
    for (std::uint8_t level : {0, 77, 255}) {
        const qr::GrayImage flat{50, 40, std::vector<std::uint8_t>(2000, level)};
        const qr::BinaryImage b = qr::binarize(flat, 88);
        EXPECT_EQ(std::count(b.pixels.begin(), b.pixels.end(), 1), 0) << int(level);
    }
    // A black square wider than the window is dark only near its edges.
    qr::GrayImage square{120, 120, std::vector<std::uint8_t>(120 * 120, 255)};
    for (int y = 20; y < 100; ++y)
        for (int x = 20; x < 100; ++x) square.pixels[static_cast<std::size_t>(y * 120 + x)] = 0;
    const qr::BinaryImage b = qr::binarize(square, 88);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(21 * 120 + 21)], 1);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(60 * 120 + 60)], 0);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(10 * 120 + 10)], 0);
}

TEST(Binarize, LargeImagesDoNotOverflowTheThreshold) {
    // 3400 x 3400 bright pixels: window sums pass 45,691,141, where a 32-bit product at 94 % wraps.
    qr::GrayImage big{3400, 3400, std::vector<std::uint8_t>(3400u * 3400u, 250)};
    for (int y = 1700; y < 1710; ++y)
        for (int x = 1700; x < 1710; ++x) big.pixels[static_cast<std::size_t>(y * 3400 + x)] = 200;
    const qr::BinaryImage b = qr::binarize(big, 94);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(1705 * 3400 + 1705)], 1);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(100 * 3400 + 100)], 0);
    EXPECT_EQ(b.pixels[static_cast<std::size_t>(3399 * 3400 + 3399)], 0);
}

}  // namespace
