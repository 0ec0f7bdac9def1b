/*
 * Judges candidate side lengths and mappings cheaply, before a whole grid is sampled. Walks
 * through the binary image give finder module sizes; an estimate of the side, from these or from
 * the finders' outlines, picks the sides to try. A homography fitted to the outline corners is
 * checked against the image border, then wrapped in a Probe that reads single modules from the
 * grey image. finderLevels comes first on a probe, since the threshold for timingScore and
 * versionFromGrid lies between its two levels.
 */
#include "qr/decode/sample/side_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "qr/decode/sample/grey_grid.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

bool darkAt(const BinaryImage& image, double x, double y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // Pixels outside the image count as light, so a ring cut by the border still ends there.
    return image.contains(ix, iy) && image.at(ix, iy) != 0;
}

// Distance from the finder's centre to the outer edge of its dark ring along (dx, dy):
// dark centre, light ring, dark ring, then light. 3.5 modules; -1 when the walk finds no edge.
double edgeDistance(const BinaryImage& image, const FinderCentre& f, double dx, double dy) {
    const double limit = 8 * f.moduleSize + 4;
    int transitions = 0;
    // The centre is assumed dark, so a light first sample already counts as a transition.
    bool previous = true;
    for (double t = 0.5; t < limit; t += 0.5) {
        const bool d = darkAt(image, f.x + t * dx, f.y + t * dy);
        if (d != previous) {
            ++transitions;
            previous = d;
            if (transitions == 3) return t;
        }
    }
    return -1;
}

}  // namespace

double moduleAlong(const BinaryImage& image, const FinderCentre& f, Vector direction) {
    const double a = edgeDistance(image, f, direction.x, direction.y), b = edgeDistance(image, f, -direction.x, -direction.y);
    if (a <= 0 || b <= 0) return f.moduleSize;
    // Both walks together cross seven modules, so an off-centre start cancels out: 13 and 15
    // pixels give 4, as 14 and 14 do.
    const double m = (a + b) / 7;
    // A run swallowed by blur or noise: keep the scan's estimate.
    return (m > 0.6 * f.moduleSize && m < 1.6 * f.moduleSize) ? m : f.moduleSize;
}

std::vector<int> sideCandidates(double estimate) {
    std::vector<int> sides;
    for (int version = kMinVersion; version <= kMaxVersion; ++version) sides.push_back(sideOfVersion(version));
    // An estimate of 30.2 gives 29, 33, 25. On a tie the stable sort keeps the smaller side first.
    std::stable_sort(sides.begin(), sides.end(),
                     [&](int a, int b) { return std::abs(a - estimate) < std::abs(b - estimate); });
    sides.resize(3);
    return sides;
}

double outlinedSide(const std::array<FinderOutline, 3>& o) {
    const auto moduleU = [](const FinderOutline& f) {
        // Two opposite edges of seven modules each, hence 14.
        return (distance(f.corners[0], f.corners[1]) + distance(f.corners[3], f.corners[2])) / 14;
    };
    const auto moduleV = [](const FinderOutline& f) {
        return (distance(f.corners[0], f.corners[3]) + distance(f.corners[1], f.corners[2])) / 14;
    };
    const double legU = distance(o[0].centre, o[1].centre) / ((moduleU(o[0]) + moduleU(o[1])) / 2);
    const double legV = distance(o[0].centre, o[2].centre) / ((moduleV(o[0]) + moduleV(o[2])) / 2);
    // Finder centres lie 3.5 modules inside the symbol's edges, so legs of 22 modules mean side
    // 29.
    return (legU + legV) / 2 + 7;
}

bool fitOutlines(const std::array<FinderOutline, 3>& o, int side, const Point* alignment, Homography& out) {
    const double s = side;
    const double offsets[3][2] = {{0, 0}, {s - 7, 0}, {0, s - 7}};
    const double square[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    // Room for twelve finder corners and one alignment centre, two coordinates each.
    double from[26], to[26], weights[13];
    int n = 0;
    for (std::size_t f = 0; f < 3; ++f)
        for (std::size_t i = 0; i < 4; ++i) {
            // Outline corners must run in the same order as square, or the fit pairs the wrong
            // points.
            from[2 * n] = offsets[f][0] + square[i][0], from[2 * n + 1] = offsets[f][1] + square[i][1];
            to[2 * n] = o[f].corners[i].x, to[2 * n + 1] = o[f].corners[i].y;
            weights[n++] = 1;
        }
    if (alignment) {
        from[2 * n] = s - 6.5, from[2 * n + 1] = s - 6.5;
        to[2 * n] = alignment->x, to[2 * n + 1] = alignment->y;
        // Weighs more than a finder corner, because this one point alone holds the far corner
        // against twelve others.
        weights[n++] = 8;
    }
    return fitHomography(from, to, weights, n, out);
}

bool centresInside(const GreyView& view, const Homography& h, int side) {
    const double corners[4][2] = {{0.5, 0.5}, {side - 0.5, 0.5}, {0.5, side - 0.5}, {side - 0.5, side - 0.5}};
    for (const auto& p : corners) {
        double x = 0, y = 0, nx = 0, ny = 0;
        // The neighbour one module inwards gives the local module width, which perspective makes
        // different at each corner.
        if (!h.map(p[0], p[1], x, y) || !h.map(p[0] + (p[0] < 1 ? 1 : -1), p[1], nx, ny)) return false;
        // A close-up may cut the outer half of its corner modules (finder rings, never read).
        const double margin = std::max(0.5, std::hypot(nx - x, ny - y) / 2);
        // Written as a negated test so that NaN coordinates are rejected too.
        if (!(x >= -margin && y >= -margin && x <= view.gray.width + margin && y <= view.gray.height + margin)) return false;
    }
    return true;
}

double Probe::operator()(int r, int c) const {
    double sum = 0;
    for (const auto& o : kSpotOffsets) {
        double x = 0, y = 0;
        // One unmappable point makes the whole module read 0, which counts as dark.
        if (!h.map(c + 0.5 + o[0], r + 0.5 + o[1], x, y)) return 0;
        sum += view.sample(x, y);
    }
    return sum / 5;
}

void finderLevels(const Probe& value, double& dark, double& light) {
    double core = 0, ring = 0;
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) core += value(r, c);
    // Rows 1 and 5 include the ring's corners, so the columns below skip them: 10 + 6 = 16
    // modules.
    for (int i = 1; i <= 5; ++i) ring += value(1, i) + value(5, i);
    for (int i = 2; i <= 4; ++i) ring += value(i, 1) + value(i, 5);
    dark = core / 9, light = ring / 16;
}

double timingScore(const Probe& value, double threshold) {
    int good = 0, total = 0;
    // Runs between the finders and their separators: side 21 checks 8 to 12, ten modules over both
    // patterns. A uniformly light area still scores 0.4 there.
    for (int i = 8; i <= value.side - 9; ++i) {
        const bool expectDark = i % 2 == 0;
        good += (value(6, i) < threshold) == expectDark;
        good += (value(i, 6) < threshold) == expectDark;
        total += 2;
    }
    return total ? static_cast<double>(good) / total : 0;
}

int versionFromGrid(const Probe& value, double threshold) {
    const int n = value.side;
    unsigned topRight = 0, bottomLeft = 0;
    for (int i = 0; i < 18; ++i) {
        const ModuleCell right = versionCell(i, 0, n), left = versionCell(i, 1, n);
        topRight |= static_cast<unsigned>(value(right.row, right.column) < threshold) << i;
        bottomLeft |= static_cast<unsigned>(value(left.row, left.column) < threshold) << i;
    }
    // The bottom-left copy counts only when the top-right one does not decode.
    const int a = decodeVersionInfo(topRight);
    return a ? a : decodeVersionInfo(bottomLeft);
}

}  // namespace qr
