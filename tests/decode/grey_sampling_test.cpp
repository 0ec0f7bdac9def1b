// The grey samplers' shortcuts against their plain definitions, to the last bit: the alignment
// search's peak against scoring every candidate, a grey grid against mapping and sampling each
// point on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qr/decode/sample/alignment_mesh.h"
#include "qr/decode/sample/alignment_search.h"
#include "qr/decode/sample/grey_grid.h"
#include "qr/geom/grey_sums.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"

namespace {

// Runs two fast samplers and slow reference versions of them over one synthetic image, and demands
// identical doubles. In the peak test, plainPeak and raiseAlignmentPeak start from equal peaks and
// must end with the same score and position. In the grid test, plainGrid and sampleGreyGrid must
// agree on whether a grid can be sampled and, if so, on its values, first through a single
// homography and then through a mesh of four. As no tolerance is allowed, the order of the
// arithmetic in the references is part of what is checked.
constexpr double kPi = 3.14159265358979;

// Noise with an alignment pattern (modules of 3.2 pixels, turned by 0.3 radians, centred at
// 60, 70) and a flat band along the bottom, where scores tie.
qr::GrayImage scene() {
    const int w = 160, h = 150;
    qr::GrayImage g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h))};
    unsigned seed = 11;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so each run gets the same noise. The grey comes from the
            // top byte because the low bits of such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            std::uint8_t p = static_cast<std::uint8_t>(seed >> 24);
            const double dx = x + 0.5 - 60, dy = y + 0.5 - 70;
            // Turns the pixel centre's offset back by 0.3 radians and divides by the module size,
            // giving u and v in modules along the pattern's own axes. Pixel (60, 70) has offset
            // (0.5, 0.5), so u is about 0.20 and v about 0.10: the dark centre.
            const double u = (std::cos(0.3) * dx + std::sin(0.3) * dy) / 3.2, v = (-std::sin(0.3) * dx + std::cos(0.3) * dy) / 3.2;
            // The larger of the two distances makes the rings square: dark below 0.5, light up to
            // 1.5, dark up to 2.5, five modules across in all.
            const double ring = std::max(std::abs(u), std::abs(v));
            if (ring < 2.5) p = (ring >= 0.5 && ring < 1.5) ? 215 : 35;
            if (y >= 115) p = 128;
            g.at(x, y) = p;
        }
    return g;
}

// The steps u and v are one module long in pixels, with the scene's own size and turn, so a
// prediction is wrong in position only.
qr::ModuleFrame frameAt(double x, double y) {
    return {{x, y}, {3.2 * std::cos(0.3), 3.2 * std::sin(0.3)}, {-3.2 * std::sin(0.3), 3.2 * std::cos(0.3)}};
}

// Every candidate scored, as the searches did before any shortcut.
void plainPeak(const qr::GreyView& view, const qr::ModuleFrame& predicted, double ci, double cj, int n, double step,
               double weight, qr::AlignmentPeak& peak) {
    // Row by row, and a candidate must be strictly better: among equal scores the first in this
    // order wins, and a peak passed in survives a tie. A shortcut that visits candidates in
    // another order has to settle ties the same way.
    for (int y = -n; y <= n; ++y)
        for (int x = -n; x <= n; ++x) {
            const double i = ci + x * step, j = cj + y * step;
            // The penalty grows with the distance from the prediction, not from the search centre
            // (ci, cj). At (1, -1) with weight 3.6 it is already about 5.1.
            const double s = qr::alignmentContrast(view, {predicted.at(i, j), predicted.u, predicted.v}) - weight * std::hypot(i, j);
            if (s > peak.score) peak = {s, i, j};
        }
}

// The search covers n steps each way around (ci, cj), which is an offset in modules from the
// prediction. With n = 5 and step 0.5 that is 121 candidates, reaching 2.5 modules.
struct SearchCase {
    const char* name;
    double x, y;  // the prediction, pixels
    double ci, cj;
    int n;
    double step, weight;
};

TEST(AlignmentPeak, EqualsScoringEveryCandidate) {
    const qr::GrayImage gray = scene();
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    const SearchCase cases[] = {
        {"whole modules, the pattern off centre", 52, 64, 0, 0, 8, 1.0, 3.6},
        {"whole modules, no penalty", 52, 64, 0, 0, 8, 1.0, 0},
        {"whole modules over noise", 120, 40, 0, 0, 10, 1.0, 3.6},
        {"whole modules over a flat band, ties", 80, 135, 0, 0, 3, 1.0, 0},
        {"half modules", 57, 68, 0, 0, 5, 0.5, 9},
        {"half modules, wide", 57, 68, 0, 0, 8, 0.5, 9},
        {"quarter modules around an earlier best", 57, 68, 1, -1, 4, 0.25, 3.6},
        {"eighth modules", 59, 69, 0.5, 0, 4, 0.125, 9},
        {"sixteenth modules", 60, 70, 0.25, 0.25, 4, 0.0625, 3.6},
        {"beyond the image", -30, 200, 0, 0, 6, 1.0, 3.6},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qr::ModuleFrame predicted = frameAt(c.x, c.y);
        // From nothing, and from a peak found before that the candidates must beat.
        for (bool seeded : {false, true}) {
            qr::AlignmentPeak expected, found;
            if (seeded) {
                plainPeak(view, frameAt(60, 70), 0, 0, 1, 1.0, 0, expected);
                // Lowered so that candidates may still beat the seed. Where none does, both
                // searches must hand the seed back unchanged.
                expected.score -= 5;
                found = expected;
            }
            plainPeak(view, predicted, c.ci, c.cj, c.n, c.step, c.weight, expected);
            qr::raiseAlignmentPeak(view, predicted, c.ci, c.cj, c.n, c.step, c.weight, found);
            EXPECT_EQ(found.score, expected.score);
            // Equal scores alone would not show a tie settled differently; the position does.
            EXPECT_EQ(found.i, expected.i);
            EXPECT_EQ(found.j, expected.j);
        }
    }
}

// Each module's five points mapped and sampled one at a time.
template <typename Mapping>
bool plainGrid(const qr::GreyView& view, const Mapping& h, int side, double modulePixels, qr::GreyGrid& grid) {
    // Clears what an earlier call left, as the caller reuses its grids. A false return leaves the
    // grid half filled, so its values count only after true.
    grid.side = side;
    grid.values.assign(static_cast<std::size_t>(side * side), 0);
    grid.local.assign(static_cast<std::size_t>(side * side), 0);
    const double margin = std::max(0.5, modulePixels / 2);
    for (int r = 0, i = 0; r < side; ++r)
        for (int c = 0; c < side; ++c, ++i) {
            double sum = 0, cx = 0, cy = 0;
            for (int k = 0; k < 5; ++k) {
                double x, y;
                if (!h.map(c + 0.5 + qr::kSpotOffsets[k][0], r + 0.5 + qr::kSpotOffsets[k][1], x, y)) return false;
                if (k == 0) {
                    // Only the first point is held to the bounds; the other four may lie further
                    // out. Written as a negation so that NaN coordinates are refused too. With
                    // modules of 3 pixels the margin is 1.5 pixels.
                    if (!(x >= -margin && y >= -margin && x <= view.gray.width + margin && y <= view.gray.height + margin)) return false;
                    cx = x, cy = y;
                }
                // Floating-point sums depend on the order of their terms, so the points are added
                // in the order of kSpotOffsets.
                sum += view.sample(x, y);
            }
            grid.values[static_cast<std::size_t>(i)] = sum / 5;
            grid.local[static_cast<std::size_t>(i)] = view.meanAround(cx, cy, std::max(2.0, 3.5 * modulePixels));
        }
    return true;
}

void expectSameGrid(const qr::GreyGrid& a, const qr::GreyGrid& b) {
    ASSERT_EQ(a.values.size(), b.values.size());
    // A failed ASSERT leaves only this helper, at the first mismatch, instead of reporting up to
    // 1369 modules.
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        ASSERT_EQ(a.values[i], b.values[i]) << "module " << i;
        ASSERT_EQ(a.local[i], b.local[i]) << "module " << i;
    }
}

// A square of side modules seen in perspective, its corner at (x, y).
qr::Homography perspective(double x, double y, double side) {
    // Both arrays list x, y pairs for the same corners in the same order. For 37 modules at (20,
    // 12) the far corner lands at (116.2, 119.3), and the whole square fits the image of 160 by
    // 150.
    const double from[8] = {0, 0, side, 0, side, side, 0, side};
    const double to[8] = {x, y, x + 3.1 * side, y + 7, x + 2.6 * side, y + 2.9 * side, x - 4, y + 3.3 * side};
    qr::Homography h;
    EXPECT_TRUE(qr::homographyFromPoints(from, to, h));
    return h;
}

TEST(GreyGrid, EqualsSamplingEveryPointOnItsOwn) {
    const qr::GrayImage gray = scene();
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    const int side = 37;
    struct Case {
        const char* name;
        // From x = 70 the top right corner falls near 184.7, beyond the image's width of 160, so
        // both samplers must refuse the grid.
        double x, y;
    } cases[] = {{"inside", 20, 12}, {"off the image", 70, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qr::Homography h = perspective(c.x, c.y, side);
        qr::GreyGrid expected, found;
        const bool plain = plainGrid(view, h, side, 3, expected);
        ASSERT_EQ(qr::sampleGreyGrid(view, h, side, 3, found), plain);
        if (plain) expectSameGrid(found, expected);

        // A mesh of four cells whose inner corners stray from the one mapping, so that the
        // spots either side of a mesh line take different cells.
        qr::AlignmentMesh mesh;
        // Three lines bound two cells each way, in module coordinates; the cells are pushed row by
        // row, i down and j across.
        mesh.lines = {6.5, 18.5, 30.5};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                double from[8], to[8];
                const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int k = 0; k < 4; ++k) {
                    const double u = mesh.lines[static_cast<std::size_t>(j) + static_cast<std::size_t>(corners[k][0])];
                    const double v = mesh.lines[static_cast<std::size_t>(i) + static_cast<std::size_t>(corners[k][1])];
                    from[2 * k] = u, from[2 * k + 1] = v;
                    ASSERT_TRUE(h.map(u, v, to[2 * k], to[2 * k + 1]));
                    // Exact comparison holds because u and v are copied from the lines. Five of
                    // the nine crossings move, by the same shift in each cell that shares them, so
                    // neighbours still meet there; the four outermost stay put.
                    const bool inner = u == 18.5 || v == 18.5;
                    to[2 * k] += inner ? 1.7 : 0, to[2 * k + 1] += inner ? -1.3 : 0;
                }
                qr::Homography cell;
                ASSERT_TRUE(qr::homographyFromPoints(from, to, cell));
                mesh.cells.push_back(cell);
            }
        const bool plainMesh = plainGrid(view, mesh, side, 3, expected);
        ASSERT_EQ(qr::sampleGreyGrid(view, mesh, side, 3, found), plainMesh);
        if (plainMesh) expectSameGrid(found, expected);
    }
}

}  // namespace
