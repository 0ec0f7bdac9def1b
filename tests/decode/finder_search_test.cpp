// The standard finder scan: run ratios, merging of hits, patterns cut by the image's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "qr/geom/binarize.h"
#include "qr/decode/locate/finder_search.h"
#include "qr/decode/work_budget.h"

namespace {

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
    const std::vector<qr::FinderCentre>& list = centres.list();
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
        std::vector<qr::FinderCentre> walked;
        for (int hit = 0; hit < 400; ++hit) {
            const double x = static_cast<double>(random() % static_cast<unsigned>(width * 4)) / 4;
            const double y = static_cast<double>(random() % static_cast<unsigned>(height * 4)) / 4;
            // Mostly small modules, some large enough to reach over many cells.
            const double module = random() % 8 ? 1 + static_cast<double>(random() % 12) / 4 : 1 + static_cast<double>(random() % 40);
            centres.add(x, y, module);
            const double reach = 2.5 * module;
            bool merged = false;
            for (qr::FinderCentre& f : walked)
                if (std::abs(f.x - x) < reach && std::abs(f.y - y) < reach) {
                    f = {(f.x + x) / 2, (f.y + y) / 2, (f.moduleSize + module) / 2};
                    merged = true;
                    break;
                }
            if (!merged) walked.push_back({x, y, module});
        }
        const std::vector<qr::FinderCentre>& list = centres.list();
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

}  // namespace
