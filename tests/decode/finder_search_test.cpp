// The standard finder scan: run ratios, merging of hits, patterns cut by the image's edges, the
// scan against a walk over every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "qr/geom/binarize.h"
#include "qr/decode/locate/finder_search.h"
#include "qr/decode/locate/tolerant_finders.h"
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

// The scan as a walk over every pixel of every scanned row: each five runs that start and end
// dark, left to right, ratio-tested, checked along their column and merged, with the charges the
// scan makes. Whatever way the scan finds its runs, it must give what this gives.
std::vector<qr::FinderCentre> walkedScan(const qr::BinaryImage& image, qr::WorkBudget& budget, std::size_t stopAbove) {
    qr::FinderCentres candidates(image.width, image.height);
    for (int y = 0; y < image.height; y += image.height > 400 ? 2 : 1) {
        if (budget.spent() || candidates.list().size() > stopAbove) break;
        std::vector<int> lengths;
        std::vector<bool> darkRun;
        for (int x = 0; x < image.width; ++x) {
            const bool dark = image.at(x, y) != 0;
            if (x > 0 && dark == darkRun.back()) ++lengths.back();
            else lengths.push_back(1), darkRun.push_back(dark);
        }
        int end = 0;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            end += lengths[k];
            if (k < 4 || !darkRun[k] || !darkRun[k - 4]) continue;
            const int c[5] = {lengths[k - 4], lengths[k - 3], lengths[k - 2], lengths[k - 1], lengths[k]};
            if (!qr::checkFinderRatios(c)) continue;
            const int total = c[0] + c[1] + c[2] + c[3] + c[4];
            if (!budget.spend(24 + 12 * total)) continue;
            const double cx = (end - c[4] - c[3]) - c[2] / 2.0;
            const double cy = qr::crossCheckVertical(image, y, static_cast<int>(cx), c[2], total);
            if (cy >= 0) budget.spend(4 * candidates.add(cx, cy, total / 7.0));
        }
        budget.spend(image.width / 8 + 6 * static_cast<std::int64_t>(lengths.size()));
    }
    return candidates.take();
}

// Noise, stripes and finder-like squares at several scales and widths around the scan's blocks;
// each with enough budget, and with budgets and candidate limits that stop it part way.
TEST(FinderSearch, ScanGivesWhatAPixelWalkGives) {
    std::mt19937 random(3);
    std::size_t ringsFound = 0;  // the squares give candidates, so the checks and merges are compared too
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(random() % 300), height = 1 + static_cast<int>(random() % (round % 4 ? 120 : 520));
        const int scale = 1 + static_cast<int>(random() % 6);
        qr::BinaryImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool dark = false;
                switch (round % 3) {
                    case 0: dark = random() % 2; break;
                    case 1: dark = ((x / scale) * 7 + (y / scale) * 3) % 5 < 2; break;
                    default: {
                        // Rings of squares, one module = scale pixels, with some noise.
                        const int mx = (x / scale) % 9, my = (y / scale) % 9;
                        const int ring = std::max(std::abs(mx - 3), std::abs(my - 3));
                        dark = random() % 16 ? (ring != 2 && ring <= 3) : random() % 2;
                    }
                }
                image.pixels[static_cast<std::size_t>(y) * width + x] = dark ? 1 : 0;
            }
        qr::WorkBudget full = qr::WorkBudget::forImage(width, height);
        const std::int64_t before = full.remaining();
        const std::vector<qr::FinderCentre> expected = walkedScan(image, full, std::numeric_limits<std::size_t>::max());
        for (double share : {1.0, 0.5, 0.1}) {
            for (std::size_t stopAbove : {std::numeric_limits<std::size_t>::max(), std::size_t{2}}) {
                SCOPED_TRACE(::testing::Message() << "round " << round << ", budget share " << share << ", stop above " << stopAbove);
                const std::int64_t units = share == 1.0 ? before : static_cast<std::int64_t>((before - full.remaining()) * share);
                qr::WorkBudget walked(units), scanned(units);
                const auto want = walkedScan(image, walked, stopAbove);
                const auto got = qr::findFinderCentres(image, scanned, stopAbove);
                EXPECT_EQ(scanned.remaining(), walked.remaining());
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].x, want[i].x);
                    EXPECT_EQ(got[i].y, want[i].y);
                    EXPECT_EQ(got[i].moduleSize, want[i].moduleSize);
                }
            }
        }
        if (round % 3 == 2) ringsFound += expected.size();
    }
    EXPECT_GE(ringsFound, 20u);
}

// An image held as one bit of bytes whose other bits hold other thresholds: the exact and the
// tolerant scans see its plane alone, and find and charge what they do on the image by itself.
TEST(FinderSearch, PlaneOfSharedBytesScansAsItsOwnImage) {
    std::mt19937 random(5);
    for (int round = 0; round < 16; ++round) {
        const int width = 60 + static_cast<int>(random() % 250), height = 60 + static_cast<int>(random() % 200);
        const int scale = 1 + static_cast<int>(random() % 4);
        qr::BinaryImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
        qr::BinaryImage shared = image;
        shared.plane = round % 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int mx = (x / scale) % 9, my = (y / scale) % 9;
                const int ring = std::max(std::abs(mx - 3), std::abs(my - 3));
                const bool dark = random() % 16 ? (ring != 2 && ring <= 3) : random() % 2;
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                image.pixels[i] = dark ? 1 : 0;
                shared.pixels[i] = static_cast<std::uint8_t>((random() & ~unsigned{shared.mask()}) | (dark ? shared.mask() : 0u));
            }
        SCOPED_TRACE(::testing::Message() << "round " << round);
        qr::WorkBudget alone = qr::WorkBudget::forImage(width, height), planed = alone;
        const auto expectSame = [&](const std::vector<qr::FinderCentre>& got, const std::vector<qr::FinderCentre>& want) {
            EXPECT_EQ(planed.remaining(), alone.remaining());
            EXPECT_FALSE(want.empty());
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].x, want[i].x);
                EXPECT_EQ(got[i].y, want[i].y);
                EXPECT_EQ(got[i].moduleSize, want[i].moduleSize);
            }
        };
        const auto exactWant = qr::findFinderCentres(image, alone);
        expectSame(qr::findFinderCentres(shared, planed), exactWant);
        const auto tolerantWant = qr::findTolerantFinders(image, 10, alone);
        expectSame(qr::findTolerantFinders(shared, 10, planed), tolerantWant);
    }
}

}  // namespace
