// The mesh of alignment patterns on bent paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qr/decode/sample/alignment_mesh.h"
#include "qr/encode/encode.h"
#include "qr/geom/grey_sums.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/homography.h"
#include "qr/symbol/version.h"

namespace {

constexpr double kModule = 3, kQuiet = 4, kSag = 6;  // pixels a module, quiet modules, modules of sag

// Where module coordinates (u, v) land when the paper sags in the middle of its width.
qr::Point bent(double u, double v, int side) {
    const double pi = 3.14159265358979;
    return {(u + kQuiet) * kModule, (v + kQuiet + kSag * std::sin(pi * u / side)) * kModule};
}

// A large symbol sagging six modules in the middle of its width: the mapping through the
// finders misses the patterns between them by more than the plain search reaches. The mesh
// pinned to the finders and searching farther puts every pattern in place.
TEST(AlignmentMesh, FollowsPaperThatBendsMoreThanTheMappingThroughTheFinders) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, std::string(600, 'x')));
    ASSERT_GE(symbol.side, 81);
    const int n = symbol.side, version = qr::versionOfSide(n);
    const int width = static_cast<int>((n + 2 * kQuiet) * kModule), height = static_cast<int>((n + 2 * kQuiet + kSag) * kModule);
    qr::GrayImage gray{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 230)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / kModule - kQuiet;
            const double v = (y + 0.5) / kModule - kQuiet - kSag * std::sin(3.14159265358979 * u / n);
            const int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
            if (c >= 0 && r >= 0 && c < n && r < n && symbol.moduleAt(r, c)) gray.pixels[static_cast<std::size_t>(y * width + x)] = 30;
        }
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    // The mapping through the three finders' corners of the mesh, flat.
    const double s = n;
    const qr::Point a = bent(6.5, 6.5, n), b = bent(s - 6.5, 6.5, n), c = bent(6.5, s - 6.5, n);
    const qr::ModuleFrame frame{a, (b - a) / (s - 13), (c - a) / (s - 13)};
    const qr::Homography flat = qr::affineHomography(frame, 6.5, 6.5);
    const qr::MeshFinders finders{a, b, c};

    const auto worstMiss = [&](const qr::AlignmentMesh& mesh) {
        double worst = 0;
        for (int p : qr::alignmentPositions(version))
            for (int q : qr::alignmentPositions(version)) {
                double x, y;
                if (!mesh.map(q + 0.5, p + 0.5, x, y)) return 1e9;
                worst = std::max(worst, qr::distance({x, y}, bent(q + 0.5, p + 0.5, n)) / kModule);
            }
        return worst;
    };
    qr::AlignmentMesh plain, pinned;
    ASSERT_TRUE(qr::buildAlignmentMesh(view, flat, version, 200, pinned, &finders));
    EXPECT_LT(worstMiss(pinned), 0.5);
    // The plain mesh, which the reader tries first, loses patterns here: the case needs the wider one.
    if (qr::buildAlignmentMesh(view, flat, version, 200, plain)) {
        EXPECT_GT(worstMiss(plain), 1.0);
    }
}

}  // namespace
