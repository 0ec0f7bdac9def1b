// Whole images through decodeGray, and the image stages on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/decode_plan.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/grid_sampling.h"
#include "tests/decode/symbols.h"
#include "tests/support/test_image.h"

namespace {

qr::GrayImage toGray(const qrtest::Picture& p) { return {p.width, p.height, p.pixels}; }

// Quarter turns clockwise.
qr::GrayImage rotate(const qr::GrayImage& in, int quarterTurns) {
    qr::GrayImage out = in;
    for (int t = 0; t < quarterTurns; ++t) {
        qr::GrayImage next{out.height, out.width, std::vector<std::uint8_t>(out.pixels.size())};
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                next.pixels[static_cast<std::size_t>(x * next.width + (out.height - 1 - y))] = out.pixels[static_cast<std::size_t>(y * out.width + x)];
        out = std::move(next);
    }
    return out;
}

// Pastes the picture at (left, top) into a background with a mild gradient and some clutter.
qr::GrayImage embed(const qr::GrayImage& in, int width, int height, int left, int top) {
    qr::GrayImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int g = 180 + (x + y) % 60;
            if ((x / 7 + y / 11) % 9 == 0) g = 40;
            out.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(g);
        }
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.pixels[static_cast<std::size_t>((y + top) * width + x + left)] = in.pixels[static_cast<std::size_t>(y * in.width + x)];
    return out;
}

struct ImageCase {
    int version;
    int scale;
    int quiet;
    int turns;
    bool embedded;
};

TEST(DecodeGray, ReadsRenderedSymbols) {
    std::vector<ImageCase> cases;
    const int versions[] = {1, 2, 4, 7, 10, 15};
    for (int scale = 1; scale <= 8; ++scale)
        for (int turns = 0; turns < 4; ++turns)
            cases.push_back({versions[(scale + turns) % 6], scale, 1 + (scale + turns) % 4, turns, (scale + turns) % 2 == 1});
    for (int quiet = 1; quiet <= 4; ++quiet) cases.push_back({25, 3, quiet, quiet % 4, quiet > 2});
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " scale " << c.scale << " quiet " << c.quiet << " turns " << c.turns
                                        << (c.embedded ? " embedded" : ""));
        const std::string text = decodetest::filler(static_cast<std::size_t>(qr::byteCapacity(c.version, 0)), static_cast<unsigned>(c.scale));
        const qr::QrSymbol symbol = decodetest::makeSymbol(text, c.version, 0);
        qr::GrayImage image = rotate(toGray(qrtest::renderModules(symbol.side, symbol.modules, c.scale, c.quiet)), c.turns);
        if (c.embedded) image = embed(image, image.width + 2 * 37 + c.scale, image.height + 53, 37 + c.scale, 29);
        std::string out;
        EXPECT_TRUE(qr::decodeGray(image, out));
        EXPECT_EQ(out, text);
    }
}

TEST(DecodeGray, SurvivesDamagedModules) {
    const std::string text = "damaged but readable: " + decodetest::filler(60, 3);
    qr::QrSymbol symbol = decodetest::makeSymbol(text, 6, 0);
    const int n = symbol.side;
    for (int r = 16; r < 20; ++r)
        for (int c = 12; c < 16; ++c) symbol.modules[static_cast<std::size_t>(r * n + c)] ^= 1;
    std::string out;
    ASSERT_TRUE(qr::decodeGray(toGray(qrtest::renderModules(n, symbol.modules, 4, 4)), out));
    EXPECT_EQ(out, text);
}

TEST(DecodeGray, RefusesImagesWithoutASymbol) {
    const qr::QrSymbol symbol = decodetest::makeSymbol("mirror", 2, 0);
    qr::GrayImage fine = toGray(qrtest::renderModules(symbol.side, symbol.modules, 4, 4));
    struct Case {
        const char* name;
        qr::GrayImage image;
    } cases[] = {
        {"20x500", {20, 500, std::vector<std::uint8_t>(20 * 500, 0)}},
        {"500x20", {500, 20, std::vector<std::uint8_t>(500 * 20, 255)}},
        {"white", {64, 64, std::vector<std::uint8_t>(64 * 64, 255)}},
        {"black", {64, 64, std::vector<std::uint8_t>(64 * 64, 0)}},
        {"grey", {300, 200, std::vector<std::uint8_t>(300 * 200, 128)}},
        {"pixels_missing", {fine.width, fine.height + 1, fine.pixels}},
        {"negative", {-5, 40, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "previous";
        EXPECT_FALSE(qr::decodeGray(c.image, out));
        EXPECT_EQ(out, "previous");
    }
}

TEST(GrayFromBgrx, WeightsChannels) {
    const std::uint8_t pixels[] = {0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9, 255, 255, 255, 0, 0, 0, 0, 255, 10, 20, 30, 40};
    const qr::GrayImage gray = qr::grayFromBgrx(pixels, 3, 2);
    ASSERT_EQ(gray.width, 3);
    ASSERT_EQ(gray.height, 2);
    EXPECT_EQ(gray.pixels, (std::vector<std::uint8_t>{76, 149, 28, 255, 0, (77 * 30 + 150 * 20 + 29 * 10) >> 8}));
    EXPECT_TRUE(qr::grayFromBgrx(pixels, 0, 2).pixels.empty());
    EXPECT_TRUE(qr::grayFromBgrx(nullptr, 3, 2).pixels.empty());
}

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

TEST(FinderSearch, RatiosAndMerging) {
    const int good[5] = {3, 3, 9, 3, 3}, skewed[5] = {1, 4, 9, 4, 4}, zero[5] = {0, 1, 3, 1, 1}, tiny[5] = {1, 1, 2, 1, 1};
    EXPECT_TRUE(qr::checkFinderRatios(good));
    EXPECT_FALSE(qr::checkFinderRatios(skewed));
    EXPECT_FALSE(qr::checkFinderRatios(zero));
    EXPECT_FALSE(qr::checkFinderRatios(tiny));

    qr::FinderCentres centres(100, 100);
    centres.add(10, 50, 2);
    centres.add(12, 50, 2);
    centres.add(14, 50, 2);
    centres.add(30, 50, 2);
    const std::vector<qr::FinderCandidate>& list = centres.list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[0].x, 12.5);
    EXPECT_DOUBLE_EQ(list[1].x, 30);
}

// The candidates filed in cells merge exactly as a walk over every earlier candidate would:
// the first one in reach, also across cell borders, after moves and at the image's edges.
TEST(FinderSearch, CellsMergeAsAWalkOverAllCandidates) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        const int width = 40 + static_cast<int>(random() % 300), height = 40 + static_cast<int>(random() % 300);
        qr::FinderCentres centres(width, height);
        std::vector<qr::FinderCandidate> walked;
        for (int hit = 0; hit < 400; ++hit) {
            const double x = static_cast<double>(random() % static_cast<unsigned>(width * 4)) / 4;
            const double y = static_cast<double>(random() % static_cast<unsigned>(height * 4)) / 4;
            // Mostly small modules, some large enough to reach over many cells.
            const double module = random() % 8 ? 1 + static_cast<double>(random() % 12) / 4 : 1 + static_cast<double>(random() % 40);
            centres.add(x, y, module);
            const double reach = 2.5 * module;
            bool merged = false;
            for (qr::FinderCandidate& f : walked)
                if (std::abs(f.x - x) < reach && std::abs(f.y - y) < reach) {
                    f = {(f.x + x) / 2, (f.y + y) / 2, (f.moduleSize + module) / 2};
                    merged = true;
                    break;
                }
            if (!merged) walked.push_back({x, y, module});
        }
        const std::vector<qr::FinderCandidate>& list = centres.list();
        ASSERT_EQ(list.size(), walked.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].x, walked[i].x);
            EXPECT_EQ(list[i].y, walked[i].y);
            EXPECT_EQ(list[i].moduleSize, walked[i].moduleSize);
        }
    }
}

// A single finder pattern drawn at 3 px per module, cut by the image edges as asked.
qr::BinaryImage finderImage(int width, int height, int left, int top) {
    qr::BinaryImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const bool dark = r == 0 || r == 6 || c == 0 || c == 6 || (r >= 2 && r <= 4 && c >= 2 && c <= 4);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    const int px = left + 3 * c + x, py = top + 3 * r + y;
                    if (px >= 0 && py >= 0 && px < width && py < height)
                        image.pixels[static_cast<std::size_t>(py * width + px)] = dark ? 1 : 0;
                }
        }
    return image;
}

TEST(FinderSearch, FindsPatternsAtTheImageEdges) {
    struct Case {
        const char* name;
        int width, height, left, top;
        bool found;
        double x, y;
    } cases[] = {
        {"inside", 40, 40, 5, 5, true, 15.5, 15.5},
        {"touching_right_edge", 26, 40, 5, 5, true, 15.5, 15.5},
        {"outer_ring_cut_at_top", 40, 40, 5, -2, true, 15.5, 8.5},
        {"light_ring_at_top", 40, 40, 5, -4, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::WorkBudget budget = qr::WorkBudget::forImage(c.width, c.height);
        const auto list = qr::findFinderCentres(finderImage(c.width, c.height, c.left, c.top), budget);
        ASSERT_EQ(list.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_NEAR(list[0].x, c.x, 0.5);
            EXPECT_NEAR(list[0].y, c.y, 0.5);
            EXPECT_NEAR(list[0].moduleSize, 3, 0.5);
        }
    }
}

TEST(GridSampling, SideEstimates) {
    const std::pair<int, int> cases[] = {{10, 17}, {14, 21}, {15, 21}, {16, 25}, {17, 25}, {170, 177}};
    for (auto [modules, side] : cases) {
        const qr::FinderCandidate a{0, 0, 1}, b{static_cast<double>(modules), 0, 1}, c{0, static_cast<double>(modules), 1};
        EXPECT_EQ(qr::estimateSide(a, b, c), side) << modules;
    }
    const qr::FinderCandidate degenerate{0, 0, 0};
    EXPECT_EQ(qr::estimateSide(degenerate, degenerate, degenerate), 0);
}

}  // namespace
