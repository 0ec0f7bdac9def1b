// Finder outlines in the grey image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "qr/decode/sample/finder_outline.h"
#include "qr/geom/grey_sums.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"

namespace {

// A finder pattern drawn through a strong perspective: its outline finds the corners where the
// mapping put them, from a centre and module vectors that are only roughly right.
TEST(FinderOutline, FindsTheCornersOfATiltedFinder) {
    // Module coordinates -2..9 hold the finder (0..7) with a light margin.
    const double square[8] = {-2, -2, 9, -2, 9, 9, -2, 9};
    const double image[8] = {20, 14, 96, 30, 88, 110, 12, 88};
    qr::Homography toImage, toModules;
    ASSERT_TRUE(qr::homographyFromPoints(square, image, toImage));
    ASSERT_TRUE(qr::homographyFromPoints(image, square, toModules));
    qr::GrayImage gray{120, 125, std::vector<std::uint8_t>(120 * 125, 235)};
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            int dark = 0;  // four samples a pixel, for soft edges
            for (int k = 0; k < 4; ++k) {
                double u = 0, v = 0;
                ASSERT_TRUE(toModules.map(x + 0.25 + 0.5 * (k % 2), y + 0.25 + 0.5 * (k / 2), u, v));
                const int ring = static_cast<int>(std::max(std::abs(std::floor(u) - 3), std::abs(std::floor(v) - 3)));
                dark += u >= 0 && v >= 0 && u < 7 && v < 7 && ring != 2;
            }
            gray.pixels[static_cast<std::size_t>(y * gray.width + x)] = static_cast<std::uint8_t>(235 - 50 * dark);
        }
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    double cx, cy, ux, uy, vx, vy;
    ASSERT_TRUE(toImage.map(3.5, 3.5, cx, cy));
    ASSERT_TRUE(toImage.map(4.5, 3.5, ux, uy));
    ASSERT_TRUE(toImage.map(3.5, 4.5, vx, vy));
    // A centre a pixel off and module vectors a tenth too long.
    qr::FinderOutline outline;
    ASSERT_TRUE(qr::outlineFinder(view, {{cx + 1, cy - 1}, {1.1 * (ux - cx), 1.1 * (uy - cy)}, {1.1 * (vx - cx), 1.1 * (vy - cy)}}, outline));
    const double expected[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        double x, y;
        ASSERT_TRUE(toImage.map(expected[i][0], expected[i][1], x, y));
        EXPECT_NEAR(outline.corners[i].x, x, 0.6);
        EXPECT_NEAR(outline.corners[i].y, y, 0.6);
    }
    EXPECT_NEAR(outline.centre.x, cx, 0.4);
    EXPECT_NEAR(outline.centre.y, cy, 0.4);

    // No rings, no outline.
    const qr::GrayImage blank{120, 125, std::vector<std::uint8_t>(120 * 125, 200)};
    const qr::GreySums blankSums = qr::buildGreySums(blank);
    EXPECT_FALSE(qr::outlineFinder(qr::GreyView{blank, blankSums}, {{cx, cy}, {ux - cx, uy - cy}, {vx - cx, vy - cy}}, outline));
}

// A finder turned a little, drawn at (cx, cy) with eight pixels a module; paint says which of
// its module coordinates (u, v) are dark.
template <typename Paint>
qr::GrayImage turnedFinder(double cx, double cy, Paint paint) {
    constexpr double kAngle = 0.17, kModule = 8;
    qr::GrayImage gray{120, 90, std::vector<std::uint8_t>(120 * 90, 235)};
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            int dark = 0;
            for (int k = 0; k < 4; ++k) {
                const double dx = x + 0.25 + 0.5 * (k % 2) - cx, dy = y + 0.25 + 0.5 * (k / 2) - cy;
                const double u = 3.5 + (dx * std::cos(kAngle) + dy * std::sin(kAngle)) / kModule;
                const double v = 3.5 + (-dx * std::sin(kAngle) + dy * std::cos(kAngle)) / kModule;
                const int ring = static_cast<int>(std::max(std::abs(std::floor(u) - 3), std::abs(std::floor(v) - 3)));
                dark += u >= 0 && v >= 0 && u < 7 && v < 7 && ring != 2 && paint(u, v);
            }
            gray.pixels[static_cast<std::size_t>(y * gray.width + x)] = static_cast<std::uint8_t>(235 - 50 * dark);
        }
    return gray;
}

// A close-up whose border cuts the top of a finder: that edge lies beyond the image, and the
// outline puts it parallel to the bottom one, a ring's width away. An edge lost inside the
// image (painted over) still gives no outline.
TEST(FinderOutline, PlacesAnEdgeThatTheImageBorderCuts) {
    constexpr double kAngle = 0.17, kModule = 8;
    const double c = std::cos(kAngle) * kModule, s = std::sin(kAngle) * kModule;
    const auto corner = [&](double cx, double cy, double u, double v) {
        return qr::PixelPoint{cx + (u - 3.5) * c - (v - 3.5) * s, cy + (u - 3.5) * s + (v - 3.5) * c};
    };
    const qr::ModuleFrame roughly{{0, 0}, {c * 1.05, s * 1.05}, {-s * 1.05, c * 1.05}};

    const double cx = 60, cy = 24;  // the top edge runs from y = -8 to y = 1
    const qr::GrayImage cut = turnedFinder(cx, cy, [](double, double) { return true; });
    const qr::GreySums cutSums = qr::buildGreySums(cut);
    qr::FinderOutline outline;
    ASSERT_TRUE(qr::outlineFinder(qr::GreyView{cut, cutSums}, {{cx, cy + 1}, roughly.u, roughly.v}, outline));
    const double expected[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const qr::PixelPoint want = corner(cx, cy, expected[i][0], expected[i][1]);
        EXPECT_NEAR(outline.corners[i].x, want.x, 0.8);
        EXPECT_NEAR(outline.corners[i].y, want.y, 0.8);
    }

    const qr::GrayImage painted = turnedFinder(60, 44, [](double, double v) { return v < 6; });
    const qr::GreySums paintedSums = qr::buildGreySums(painted);
    EXPECT_FALSE(qr::outlineFinder(qr::GreyView{painted, paintedSums}, {{60, 44}, roughly.u, roughly.v}, outline));
}

// A finder sheared hard, as a far finder of a steep view is: the frame given from the
// directions towards the other finders misses its own axes, and the outline comes from a frame
// fitted to its own edges instead.
TEST(FinderOutline, FitsItsOwnFrameWhenTheGivenAxesMissTheFinder) {
    const qr::Point centre{60, 50};
    const qr::Vector u{5.0, -1.8}, v{-4.2, 6.6};  // one module along its columns and rows
    qr::GrayImage gray{120, 100, std::vector<std::uint8_t>(120 * 100, 235)};
    const double det = u.x * v.y - u.y * v.x;
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            int dark = 0;
            for (int k = 0; k < 4; ++k) {
                const double dx = x + 0.25 + 0.5 * (k % 2) - centre.x, dy = y + 0.25 + 0.5 * (k / 2) - centre.y;
                const double a = 3.5 + (dx * v.y - dy * v.x) / det, b = 3.5 + (u.x * dy - u.y * dx) / det;
                const int ring = static_cast<int>(std::max(std::abs(std::floor(a) - 3), std::abs(std::floor(b) - 3)));
                dark += a >= 0 && b >= 0 && a < 7 && b < 7 && ring != 2;
            }
            gray.pixels[static_cast<std::size_t>(y * gray.width + x)] = static_cast<std::uint8_t>(235 - 50 * dark);
        }
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    // The rows' axis turned by 0.5 radians and a fifth short, the columns' a tenth long.
    const double turn = 0.5, c = std::cos(turn) * 0.8, s = std::sin(turn) * 0.8;
    const qr::ModuleFrame given{centre, {1.1 * u.x, 1.1 * u.y}, {c * v.x - s * v.y, s * v.x + c * v.y}};
    qr::FinderOutline outline;
    ASSERT_TRUE(qr::outlineFinder(view, given, outline));
    const double expected[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double a = expected[i][0] - 3.5, b = expected[i][1] - 3.5;
        EXPECT_NEAR(outline.corners[i].x, centre.x + a * u.x + b * v.x, 0.8);
        EXPECT_NEAR(outline.corners[i].y, centre.y + a * u.y + b * v.y, 0.8);
    }
    EXPECT_NEAR(outline.centre.x, centre.x, 0.5);
    EXPECT_NEAR(outline.centre.y, centre.y, 0.5);
}

}  // namespace
