// Homographies: the mapping from four points and the least-squares fit to many.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "qr/geom/homography.h"

namespace {

TEST(Homography, HomographyMapsTheFourPointsItWasMadeFrom) {
    const double from[8] = {3.5, 3.5, 21.5, 3.5, 3.5, 21.5, 18.5, 18.5};
    const double to[8] = {40, 52, 190, 60, 35, 205, 170, 180};
    qr::Homography h;
    ASSERT_TRUE(qr::homographyFromPoints(from, to, h));
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(h.map(from[2 * i], from[2 * i + 1], x, y));
        EXPECT_NEAR(x, to[2 * i], 1e-9);
        EXPECT_NEAR(y, to[2 * i + 1], 1e-9);
    }
    const double collapsed[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(qr::homographyFromPoints(collapsed, to, h));
}

// A perspective from more points than it needs, each a little off, as finder corners are.
TEST(Homography, FittedHomographyFollowsManyInexactPoints) {
    const double corners[8] = {0, 0, 41, 0, 41, 41, 0, 41};
    const double image[8] = {52, 40, 300, 70, 270, 330, 30, 280};
    qr::Homography truth;
    ASSERT_TRUE(qr::homographyFromPoints(corners, image, truth));
    double from[26], to[26], weights[13];
    const double offsets[13][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}, {34, 0}, {41, 0}, {41, 7}, {34, 7},
                                   {0, 34}, {7, 34}, {7, 41}, {0, 41}, {34.5, 34.5}};
    for (int i = 0; i < 13; ++i) {
        from[2 * i] = offsets[i][0], from[2 * i + 1] = offsets[i][1];
        ASSERT_TRUE(truth.map(from[2 * i], from[2 * i + 1], to[2 * i], to[2 * i + 1]));
        to[2 * i] += (i % 3 - 1) * 0.3, to[2 * i + 1] += ((i / 3) % 3 - 1) * 0.3;
        weights[i] = 1;
    }
    qr::Homography fitted;
    ASSERT_TRUE(qr::fitHomography(from, to, weights, 13, fitted));
    // Within the points the errors average out; beyond them, at the far corner, they grow a little.
    for (const auto& [u, v, tolerance] : {std::tuple{20.0, 20.0, 0.4}, {38.0, 3.0, 0.4}, {41.0, 41.0, 1.0}}) {
        double x, y, tx, ty;
        ASSERT_TRUE(fitted.map(u, v, x, y));
        ASSERT_TRUE(truth.map(u, v, tx, ty));
        EXPECT_NEAR(x, tx, tolerance);
        EXPECT_NEAR(y, ty, tolerance);
    }
    // Points on one line determine no mapping.
    double line[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const double ones[4] = {1, 1, 1, 1};
    EXPECT_FALSE(qr::fitHomography(line, image, ones, 4, fitted));
    EXPECT_FALSE(qr::fitHomography(from, to, weights, 3, fitted));
}

// The affine mapping of a frame and the frame a mapping has at a point describe the same grid.
TEST(Homography, AffineFrameAndLocalFrameAgree) {
    const qr::ModuleFrame frame{{40.25, 31.5}, {3.1, 0.4}, {-0.6, 2.9}};
    const qr::Homography h = qr::affineHomography(frame, 3.5, 3.5);
    for (const auto& [u, v] : {std::pair{3.5, 3.5}, {0.0, 0.0}, {24.0, 3.5}, {11.25, 30.0}}) {
        double x = 0, y = 0;
        ASSERT_TRUE(h.map(u, v, x, y));
        const qr::Point p = frame.at(u - 3.5, v - 3.5);
        EXPECT_NEAR(x, p.x, 1e-9);
        EXPECT_NEAR(y, p.y, 1e-9);
    }
    qr::ModuleFrame local;
    ASSERT_TRUE(qr::localFrame(h, 10, 7, local));
    const qr::Point origin = frame.at(6.5, 3.5);
    EXPECT_NEAR(local.origin.x, origin.x, 1e-9);
    EXPECT_NEAR(local.origin.y, origin.y, 1e-9);
    EXPECT_NEAR(local.u.x, frame.u.x, 1e-9);
    EXPECT_NEAR(local.u.y, frame.u.y, 1e-9);
    EXPECT_NEAR(local.v.x, frame.v.x, 1e-9);
    EXPECT_NEAR(local.v.y, frame.v.y, 1e-9);
    // A frame transposed swaps the steps, as a mirrored symbol's grid does.
    const qr::Point swapped = frame.transposed().at(2, 5);
    const qr::Point direct = frame.at(5, 2);
    EXPECT_DOUBLE_EQ(swapped.x, direct.x);
    EXPECT_DOUBLE_EQ(swapped.y, direct.y);
}

}  // namespace
