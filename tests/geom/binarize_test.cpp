// Thresholding. binarize against its definition, window by window, where a fast path is most
// likely to slip: tiny and lopsided images, windows larger than the image, widths off any vector
// multiple, grey values at the extremes, every percent path, and windows large enough to change
// the arithmetic; and Otsu's global level.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>

#include "qr/geom/binarize.h"
#include "qr/geom/image_variants.h"
#include "qr/decode/plan/decode_plan.h"
#include "tests/support/screens.h"

namespace {

enum class Content { Noise, Extremes, Black, White, Blocks, Bright };

qr::GrayImage paint(int w, int h, Content content) {
    qr::GrayImage g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    qrtest::XorShift random{0x9e3779b9u};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            switch (content) {
                case Content::Noise: v = random.below(256); break;
                case Content::Extremes: v = random.below(2) ? 255 : random.below(3); break;
                case Content::Black: v = 0; break;
                case Content::White: v = 255; break;
                // Level areas, so that many windows hold the same sum and thresholds tie.
                case Content::Blocks: v = (x / 9 + y / 5) % 3 == 0 ? 1 : 254; break;
                // Near-maximal sums, with pixels a little below their window's mean.
                case Content::Bright: v = random.below(4) ? 255 : 230 + random.below(25); break;
            }
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
        }
    return g;
}

// The definition, summed over the clipped window of the one pixel.
std::uint8_t referencePixel(const qr::GrayImage& g, int percent, int r, int x, int y) {
    const auto at = [&](int px, int py) { return g.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(px)]; };
    const int x0 = x - std::min(r, x), x1 = x + std::min(r, g.width - 1 - x);
    const int y0 = y - std::min(r, y), y1 = y + std::min(r, g.height - 1 - y);
    std::uint64_t sum = 0, area = 0;
    for (int wy = y0; wy <= y1; ++wy)
        for (int wx = x0; wx <= x1; ++wx, ++area) sum += at(wx, wy);
    return at(x, y) * area < sum * static_cast<std::uint64_t>(percent) / 100 ? 1 : 0;
}

// The whole image by the definition.
qr::BinaryImage referenceBinarize(const qr::GrayImage& g, int percent, int r) {
    qr::BinaryImage b{g.width, g.height, std::vector<std::uint8_t>(g.pixels.size())};
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) b.pixels[static_cast<std::size_t>(y * g.width + x)] = referencePixel(g, percent, r, x, y);
    return b;
}

int wrongPixels(const qr::GrayImage& g, const qr::BinaryImage& b, int percent, int r) {
    int wrong = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            wrong += b.pixels[static_cast<std::size_t>(y * g.width + x)] != referencePixel(g, percent, r, x, y);
    return wrong;
}

TEST(Binarize, EveryPixelOfAwkwardSizesMatchesTheDefinition) {
    // One pixel, single rows and columns, windows wider or taller than the image (r is at
    // least 7), and widths one off multiples of 4, 8 and 16.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 37}, {53, 1}, {2, 90}, {90, 3}, {14, 14}, {15, 6}, {31, 31},
                                         {17, 65}, {63, 33}, {129, 47}, {255, 130}};
    const Content contents[] = {Content::Noise, Content::Extremes, Content::Black, Content::White, Content::Blocks, Content::Bright};
    for (auto [w, h] : sizes)
        for (const Content content : contents) {
            const qr::GrayImage g = paint(w, h, content);
            for (int percent : {0, 1, 80, 88, 94, 99, 100, 101, 250}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " content " << static_cast<int>(content) << " at " << percent);
                const qr::BinaryImage b = qr::binarize(g, percent);
                ASSERT_EQ(b.width, w);
                ASSERT_EQ(b.height, h);
                ASSERT_EQ(b.pixels.size(), g.pixels.size());
                EXPECT_EQ(wrongPixels(g, b, percent, qr::windowRadius(w, h)), 0);
            }
        }
}

// Explicit radii: none (below 0 counts as 0), one neighbour, a window wider than the image,
// and one so large that the row arithmetic would overflow if it were taken as it is; rows long
// enough to be taken in several stretches.
TEST(Binarize, EveryPixelWithAnExplicitRadiusMatchesTheDefinition) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 90}, {17, 65}, {63, 33}, {601, 9}};
    for (auto [w, h] : sizes)
        for (const Content content : {Content::Noise, Content::Extremes, Content::Bright}) {
            const qr::GrayImage g = paint(w, h, content);
            for (int radius : {-4, 0, 1, 2, 40, INT_MAX})
                for (int percent : {88, 100, 101}) {
                    SCOPED_TRACE(testing::Message() << w << "x" << h << " content " << static_cast<int>(content) << " radius " << radius << " at " << percent);
                    const qr::BinaryImage b = qr::binarize(g, percent, radius);
                    ASSERT_EQ(b.pixels.size(), g.pixels.size());
                    EXPECT_EQ(wrongPixels(g, b, percent, std::max(radius, 0)), 0);
                }
        }
}

// Windows on either side of 84,000 and 168,000 pixels, where the arithmetic changes width, at
// percents whose common factors with 100 differ (the test is reduced by them, which moves those
// limits); the default radius reaches the first on images over 2,300 pixels high. Sides 203 and
// 205 (and 289 and 291) lie either side of where 100 (50) times the area passes 2^22, the most that
// one 16-bit multiply-add of the grey and the area takes. They are too large to sum
// for every pixel, so the rows and columns next to each border and to the window's reach from
// it are checked, and a scatter of interior pixels.
TEST(Binarize, LargeWindowsMatchTheDefinitionAtTheirEdges) {
    struct Case {
        int w, h, radius;
    };
    const Case cases[] = {{2337, 2330, qr::windowRadius(2337, 2330)}, {707, 650, 101}, {707, 650, 102}, {707, 650, 144},
                          {707, 650, 145}, {707, 650, 204}, {707, 650, 205}};
    for (const Case c : cases) {
        const int w = c.w, h = c.h, r = c.radius;
        const qr::GrayImage g = paint(w, h, Content::Bright);
        std::vector<std::pair<int, int>> points;
        for (int y : {0, 1, r - 1, r, r + 1, h / 2, h - r - 2, h - r - 1, h - r, h - 2, h - 1})
            for (int x : {0, 1, r - 1, r, r + 1, w / 2, w - r - 2, w - r - 1, w - r, w - 2, w - 1}) points.emplace_back(x, y);
        qrtest::XorShift random{12345u};
        for (int i = 0; i < 16; ++i) points.emplace_back(random.below(w), random.below(h));
        for (int percent : {50, 80, 88, 94, 99, 100, 101}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " (window " << 2 * r + 1 << ") at " << percent);
            const qr::BinaryImage b = qr::binarize(g, percent, r);
            ASSERT_EQ(b.pixels.size(), g.pixels.size());
            int wrong = 0;
            for (auto [x, y] : points)
                wrong += b.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != referencePixel(g, percent, r, x, y);
            EXPECT_EQ(wrong, 0) << "of " << points.size();
        }
    }
}

TEST(Binarize, ImagesWithoutPixelsGiveEmptyResults) {
    EXPECT_TRUE(qr::binarize(qr::GrayImage{0, 5, {}}, 88).pixels.empty());
    EXPECT_TRUE(qr::binarize(qr::GrayImage{-3, 4, {}}, 88).pixels.empty());
    // A buffer shorter than its stated size is not read past its end.
    const qr::BinaryImage shortBuffer = qr::binarize(qr::GrayImage{40, 40, std::vector<std::uint8_t>(40 * 39, 7)}, 88);
    EXPECT_TRUE(shortBuffer.pixels.empty());
    EXPECT_EQ(shortBuffer.width * shortBuffer.height, 0);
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

// The negative's threshold from the image as given against the plain threshold of the negative
// image, every pixel. Sizes from the smallest searched to lopsided ones; radii of none, one pixel,
// the default window, touching or passing the borders; windows whose sides (291, 411) take the
// test past 31 and 32 bits at the percents that reduce least (99 and 1 keep a factor 100); exact
// ties of the test, on the image and, inverted, on its negative.
TEST(Binarize, NegativeFromTheImageMatchesTheNegativeImage) {
    struct Case {
        int w, h, radius;
        Content content;
    };
    const Case cases[] = {{21, 21, -1, Content::Noise},     {21, 23, 10, Content::Extremes},   {23, 21, 11, Content::Bright},
                          {37, 29, 0, Content::Noise},      {53, 22, 30, Content::Blocks},     {129, 47, 1, Content::Extremes},
                          {255, 130, -1, Content::Noise},   {31, 97, 200, Content::White},     {40, 33, 7, Content::Black},
                          {300, 295, 144, Content::Bright}, {300, 295, 145, Content::Bright}, {420, 415, 204, Content::Bright},
                          {420, 415, 205, Content::Bright}};
    struct Image {
        qr::GrayImage gray;
        int radius;
        std::string name;
    };
    std::vector<Image> images;
    for (const Case& c : cases)
        images.push_back({paint(c.w, c.h, c.content), c.radius < 0 ? qr::windowRadius(c.w, c.h) : c.radius,
                          testing::PrintToString(c.w) + "x" + testing::PrintToString(c.h) + " content " + testing::PrintToString(static_cast<int>(c.content))});
    // Every window the whole image: grey 100 beside one 101 (sum = 100 area + 1, a tie at 100 %),
    // and 21 beside five 255 and one 115 (sum 10,525, a tie at 88 %).
    qr::GrayImage tie100{21, 21, std::vector<std::uint8_t>(441, 100)};
    tie100.pixels[200] = 101;
    qr::GrayImage tie88{21, 21, std::vector<std::uint8_t>(441, 21)};
    for (std::size_t i = 0; i < 5; ++i) tie88.pixels[7 * i + 3] = 255;
    tie88.pixels[400] = 115;
    images.push_back({tie100, 20, "tie at 100"});
    images.push_back({tie88, 25, "tie at 88"});
    const std::size_t plain = images.size();
    for (std::size_t i = 0; i < plain; ++i) images.push_back({qr::negativeOf(images[i].gray), images[i].radius, images[i].name + " inverted"});
    for (const Image& image : images) {
        const qr::GrayImage negative = qr::negativeOf(image.gray);
        for (int percent : {0, 1, 80, 88, 94, 99, 100, 101, 250}) {
            SCOPED_TRACE(testing::Message() << image.name << " radius " << image.radius << " at " << percent);
            const qr::BinaryImage b = qr::binarizeNegative(image.gray, percent, image.radius);
            EXPECT_EQ(b.width, image.gray.width);
            EXPECT_EQ(b.height, image.gray.height);
            EXPECT_EQ(b.pixels, qr::binarize(negative, percent, image.radius).pixels);
        }
    }
    // Small images against the definition itself, so that a fault the two share shows too.
    for (auto [w, h] : {std::pair{21, 21}, std::pair{22, 35}}) {
        const qr::GrayImage g = paint(w, h, Content::Noise);
        for (int percent : {80, 88, 94, 100})
            EXPECT_EQ(qr::binarizeNegative(g, percent, 9).pixels, referenceBinarize(qr::negativeOf(g), percent, 9).pixels) << percent;
    }
    EXPECT_TRUE(qr::binarizeNegative(qr::GrayImage{40, 40, std::vector<std::uint8_t>(40 * 39, 7)}, 88, 5).pixels.empty());
}

// The negative's global threshold from the image's own histogram, mirrored: the same level as
// Otsu's of the negative, ties included (two greys of equal counts, a single grey, extremes).
TEST(Binarize, GlobalOfTheNegativeMatchesTheNegativeImage) {
    std::vector<qr::GrayImage> images;
    for (Content content : {Content::Noise, Content::Extremes, Content::Black, Content::White, Content::Blocks, Content::Bright})
        images.push_back(paint(37, 29, content));
    qr::GrayImage halves{20, 10, std::vector<std::uint8_t>(200, 200)};
    std::fill(halves.pixels.begin(), halves.pixels.begin() + 100, 40);
    images.push_back(halves);
    qr::GrayImage steps{64, 4, std::vector<std::uint8_t>(256)};
    for (std::size_t i = 0; i < 256; ++i) steps.pixels[i] = static_cast<std::uint8_t>(i);
    images.push_back(steps);
    for (std::size_t k = 0; k < images.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "image " << k);
        const qr::GrayImage& g = images[k];
        const std::array<double, 256> histogram = qr::greyHistogram(g);
        EXPECT_EQ(qr::binarizeGlobalNegative(g, histogram).pixels, qr::binarizeGlobal(qr::negativeOf(g)).pixels);
        EXPECT_EQ(qr::binarizeGlobal(g, histogram).pixels, qr::binarizeGlobal(g).pixels);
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

// The global threshold against its definition: Otsu's level of the image's histogram, every
// pixel at most that level dark; sizes off a multiple of four and every kind of content.
TEST(Binarize, GlobalMatchesItsDefinition) {
    for (const auto& [w, h] : {std::pair{21, 21}, std::pair{1, 3}, std::pair{37, 29}, std::pair{640, 3}}) {
        for (Content content : {Content::Noise, Content::Extremes, Content::Black, Content::White, Content::Blocks, Content::Bright}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " content " << static_cast<int>(content));
            const qr::GrayImage g = paint(w, h, content);
            std::array<double, 256> histogram{};
            for (std::uint8_t v : g.pixels) histogram[v] += 1;
            const int level = qr::otsuLevel(histogram);
            std::vector<std::uint8_t> expected(g.pixels.size());
            for (std::size_t i = 0; i < g.pixels.size(); ++i) expected[i] = g.pixels[i] <= level ? 1 : 0;
            const qr::BinaryImage b = qr::binarizeGlobal(g);
            EXPECT_EQ(b.width, w);
            EXPECT_EQ(b.height, h);
            EXPECT_EQ(b.pixels, expected);
        }
    }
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

// Thresholds in bands of rows on several threads: each band starts its own column sums, so a
// slip at a band's first or last row (a row summed twice or left out) shows as pixels unlike
// one thread's. Sizes from bands of one row and more threads than rows to every arithmetic path.
TEST(Binarize, BandsOnThreadsGiveOneThreadsImage) {
    struct Case {
        int w, h, percent, radius;
        Content content;
    };
    const Case cases[] = {
        {700, 400, 88, -1, Content::Noise},      // the usual window, signed lanes
        {701, 399, 94, -1, Content::Blocks},     // ties, a width off any vector multiple
        {100'003, 3, 88, -1, Content::Noise},    // one row a band, more threads than rows
        {250'000, 1, 80, 7, Content::Extremes},  // a single row
        {620, 450, 87, 145, Content::Bright},    // unsigned lanes
        {600, 500, 100, 250, Content::Noise},    // windows past the fast path
        {640, 420, 120, 9, Content::Extremes},   // percent above 100
        {1100, 300, 100, 200, Content::Blocks},  // the wide window, taller than some bands
    };
    for (const Case& c : cases) {
        const qr::GrayImage g = paint(c.w, c.h, c.content);
        const int r = c.radius < 0 ? qr::windowRadius(c.w, c.h) : c.radius;
        const qr::BinaryImage as = qr::binarize(g, c.percent, r, 1), negative = qr::binarizeNegative(g, c.percent, r, 1);
        const std::array<double, 256> histogram = qr::greyHistogram(g, 1);
        const qr::BinaryImage global = qr::binarizeGlobal(g, histogram, 1), globalNegative = qr::binarizeGlobalNegative(g, histogram, 1);
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.percent) + " %, radius " +
                         std::to_string(r) + ", " + std::to_string(threads) + " threads");
            EXPECT_TRUE(qr::binarize(g, c.percent, r, threads).pixels == as.pixels);
            EXPECT_TRUE(qr::binarizeNegative(g, c.percent, r, threads).pixels == negative.pixels);
            EXPECT_EQ(qr::greyHistogram(g, threads), histogram);
            EXPECT_TRUE(qr::binarizeGlobal(g, histogram, threads).pixels == global.pixels);
            EXPECT_TRUE(qr::binarizeGlobalNegative(g, histogram, threads).pixels == globalNegative.pixels);
        }
    }
    // One thread's image is the definition's: the bands are checked against more than themselves.
    const qr::GrayImage g = paint(700, 400, Content::Noise);
    EXPECT_EQ(wrongPixels(g, qr::binarize(g, 88, 20, 4), 88, 20), 0);
}

// Storage handed in from an earlier threshold is written over, not cleared: stale bytes of the
// right size, and storage too short or too long, give the image fresh storage gives, on every path
// (signed and unsigned lanes, windows past the fast path, percents above 100, the global levels)
// and on bands of rows.
TEST(Binarize, ReusedStorageGivesTheSameImage) {
    struct Case {
        int w, h, percent, radius, threads;
        Content content;
    };
    const Case cases[] = {
        {37, 29, 88, -1, 1, Content::Noise},     {701, 399, 94, -1, 3, Content::Blocks}, {620, 450, 87, 145, 1, Content::Bright},
        {600, 500, 100, 250, 2, Content::Noise}, {65, 40, 120, 9, 1, Content::Extremes}, {15, 3, 80, 2, 1, Content::Noise},
    };
    for (const Case& c : cases) {
        const qr::GrayImage g = paint(c.w, c.h, c.content);
        const int r = c.radius < 0 ? qr::windowRadius(c.w, c.h) : c.radius;
        const std::array<double, 256> histogram = qr::greyHistogram(g);
        const std::size_t n = g.pixels.size();
        const qr::BinaryImage fresh[] = {qr::binarize(g, c.percent, r), qr::binarizeNegative(g, c.percent, r),
                                         qr::binarizeGlobal(g, histogram), qr::binarizeGlobalNegative(g, histogram)};
        for (const std::vector<std::uint8_t>& stale : {std::vector<std::uint8_t>(n, 1), std::vector<std::uint8_t>(n, 7),
                                                        std::vector<std::uint8_t>(n / 2, 1), std::vector<std::uint8_t>(2 * n + 5, 7)}) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.percent) + " %, storage of " +
                         std::to_string(stale.size()) + " holding " + std::to_string(stale[0]));
            const qr::BinaryImage reused[] = {qr::binarize(g, c.percent, r, c.threads, stale), qr::binarizeNegative(g, c.percent, r, c.threads, stale),
                                              qr::binarizeGlobal(g, histogram, c.threads, stale),
                                              qr::binarizeGlobalNegative(g, histogram, c.threads, stale)};
            for (std::size_t k = 0; k < std::size(fresh); ++k) {
                EXPECT_EQ(reused[k].width, c.w) << k;
                EXPECT_EQ(reused[k].height, c.h) << k;
                EXPECT_TRUE(reused[k].pixels == fresh[k].pixels) << k;
            }
        }
    }
}

// Thresholds held as bit planes of one byte a pixel: each plane, seen through the image's plane
// and read back byte by byte, is the image binarize or binarizeNegative gives, on every path
// (signed and unsigned lanes, windows past the fast path, percents above 100) and in bands of
// rows; bits no plane names keep what the storage held, or are 0 in fresh storage.
TEST(Binarize, BitPlanesMatchSeparateThresholds) {
    struct Case {
        int w, h, radius, threads;
        Content content;
    };
    const Case cases[] = {
        {700, 400, -1, 1, Content::Noise},    {701, 399, -1, 3, Content::Blocks},  {37, 29, -1, 1, Content::Extremes},
        {620, 450, 145, 2, Content::Bright},  {600, 500, 250, 2, Content::Noise},  {1100, 300, 200, 4, Content::Blocks},
        {15, 3, 2, 1, Content::Noise},        {640, 420, 9, 8, Content::Bright},   {250'000, 1, 7, 3, Content::Extremes},
    };
    const std::vector<qr::PlaneThreshold> planes = {{94, false, 1}, {80, false, 2}, {88, true, 3}, {94, true, 4},
                                                   {80, true, 5}, {100, false, 6}, {100, true, 7}};
    const std::vector<qr::PlaneThreshold> odd = {{120, false, 0}, {87, true, 5}, {0, false, 2}};
    // Whole percents only (no multiplication), and one plane alone (binarize's own test).
    const std::vector<qr::PlaneThreshold> whole = {{100, true, 7}, {100, false, 6}}, alone = {{80, true, 2}};
    for (const Case& c : cases) {
        const qr::GrayImage g = paint(c.w, c.h, c.content);
        const int r = c.radius < 0 ? qr::windowRadius(c.w, c.h) : c.radius;
        const std::size_t n = g.pixels.size();
        // Plane 0 first, as a search makes it, then the others into the same bytes.
        std::vector<std::uint8_t> stale(n);
        for (std::size_t i = 0; i < n; ++i) stale[i] = static_cast<std::uint8_t>(i * 37 + 11);
        std::vector<std::uint8_t> bytes = qr::binarize(g, 88, r, c.threads).pixels;
        for (const auto& [list, storage] : {std::pair{planes, bytes}, std::pair{odd, stale}, std::pair{planes, std::vector<std::uint8_t>(n / 3, 9)},
                                            std::pair{whole, stale}, std::pair{alone, stale}}) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " + std::to_string(r) + ", " + std::to_string(c.threads) +
                         " threads, " + std::to_string(list.size()) + " planes into storage of " + std::to_string(storage.size()));
            const bool kept = storage.size() == n;
            qr::BinaryImage image = qr::binarizePlanes(g, r, list, c.threads, storage);
            ASSERT_EQ(image.pixels.size(), n);
            EXPECT_EQ(image.plane, list[0].bit);
            std::uint8_t written = 0;
            for (const qr::PlaneThreshold& plane : list) {
                written = static_cast<std::uint8_t>(written | 1u << plane.bit);
                const qr::BinaryImage one = plane.negative ? qr::binarizeNegative(g, plane.percent, r) : qr::binarize(g, plane.percent, r);
                image.plane = plane.bit;
                const qr::BinaryImage& seen = image;
                std::size_t wrong = 0;
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) wrong += seen.at(x, y) != one.at(x, y);
                EXPECT_EQ(wrong, 0u) << plane.percent << (plane.negative ? " % of the negative" : " %");
            }
            std::size_t changed = 0;
            for (std::size_t i = 0; i < n; ++i) changed += (image.pixels[i] & ~written) != (kept ? storage[i] & ~written : 0);
            EXPECT_EQ(changed, 0u);
        }
    }
}

// The histogram against a count of every pixel: level areas that start and end at every offset
// within and across blocks of sixteen, single pixels of another grey inside them, noise, and
// lengths around a block, on one thread and in bands.
TEST(Binarize, GreyHistogramCountsEveryPixel) {
    std::vector<qr::GrayImage> images;
    for (Content content : {Content::Noise, Content::Black, Content::Blocks}) images.push_back(paint(701, 403, content));
    for (int w : {1, 15, 16, 17, 18, 33}) images.push_back(paint(w, 3, Content::White));
    qr::GrayImage runs{517, 497, std::vector<std::uint8_t>(517u * 497u, 200)};
    qrtest::XorShift random{77u};
    for (std::size_t i = 0; i < runs.pixels.size();) {
        const std::size_t length = 1 + random.below(40);
        const std::uint8_t grey = static_cast<std::uint8_t>(random.below(256));
        for (std::size_t k = i; k < std::min(runs.pixels.size(), i + length); ++k) runs.pixels[k] = grey;
        if (random.below(3) == 0) runs.pixels[std::min(runs.pixels.size() - 1, i + random.below(20))] ^= 1;
        i += length;
    }
    images.push_back(runs);
    for (std::size_t n = 0; n < images.size(); ++n) {
        const qr::GrayImage& g = images[n];
        std::array<double, 256> expected{};
        for (std::uint8_t v : g.pixels) expected[v] += 1;
        for (int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "image " << n << " (" << g.width << " x " << g.height << ") on " << threads << " threads");
            EXPECT_EQ(qr::greyHistogram(g, threads), expected);
        }
    }
}
