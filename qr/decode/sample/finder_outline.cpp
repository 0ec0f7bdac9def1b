#include "qr/decode/sample/finder_outline.h"

#include <cmath>
#include <vector>

namespace qr {
namespace {

struct Line {
    double px = 0, py = 0;  // a point on it
    double dx = 0, dy = 0;  // unit direction
};

// Rays a side: offsets across the side from -2 to +2 modules, clear of the ring's corners.
constexpr int kRays = 9;
constexpr double kStep = 0.5;  // pixels between samples along a ray

// Where a ray from (x, y) along the unit (dx, dy) first crosses from dark to light beyond two
// modules (module pixels long): past the core's own edge, at the dark ring's outer edge.
bool outerEdge(const GreyView& view, double x, double y, double dx, double dy, double module, double threshold,
               PixelPoint& edge) {
    const double start = 2.0 * module, end = 5.0 * module;
    double previous = view.sample(x + start * dx, y + start * dy);
    for (double s = start + kStep; s <= end; s += kStep) {
        const double g = view.sample(x + s * dx, y + s * dy);
        if (previous < threshold && g >= threshold) {
            const double at = s - kStep + kStep * (threshold - previous) / (g - previous);
            edge = {x + at * dx, y + at * dy};
            return true;
        }
        previous = g;
    }
    return false;
}

// Total least squares through the points; points off the first fit by more than tolerance are
// dropped once. False with fewer than five points left.
bool fitLine(std::vector<PixelPoint>& points, double tolerance, Line& line) {
    for (int round = 0; round < 2; ++round) {
        if (points.size() < 5) return false;
        double mx = 0, my = 0;
        for (const PixelPoint& p : points) mx += p.x, my += p.y;
        mx /= static_cast<double>(points.size()), my /= static_cast<double>(points.size());
        double sxx = 0, sxy = 0, syy = 0;
        for (const PixelPoint& p : points) {
            sxx += (p.x - mx) * (p.x - mx);
            sxy += (p.x - mx) * (p.y - my);
            syy += (p.y - my) * (p.y - my);
        }
        const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
        line = {mx, my, std::cos(angle), std::sin(angle)};
        if (round == 1) break;
        std::vector<PixelPoint> kept;
        for (const PixelPoint& p : points)
            if (std::abs((p.x - mx) * line.dy - (p.y - my) * line.dx) <= tolerance) kept.push_back(p);
        if (kept.size() == points.size()) break;
        points.swap(kept);
    }
    return true;
}

bool cross(const Line& a, const Line& b, PixelPoint& at) {
    const double det = a.dx * b.dy - a.dy * b.dx;
    if (std::abs(det) < 0.05) return false;  // nearly parallel: no corner between them
    const double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / det;
    at = {a.px + t * a.dx, a.py + t * a.dy};
    return true;
}

bool crossSegments(const PixelPoint& a0, const PixelPoint& a1, const PixelPoint& b0, const PixelPoint& b1, PixelPoint& at) {
    const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la <= 0 || lb <= 0) return false;
    return cross(Line{a0.x, a0.y, ax / la, ay / la}, Line{b0.x, b0.y, bx / lb, by / lb}, at);
}

}  // namespace

std::int64_t outlineCost(double modulePixels) {
    // Four sides of rays, each up to three modules of samples, a bilinear sample about 5 units.
    return 4 * kRays * 5 * static_cast<std::int64_t>(3 * modulePixels / kStep + 2) + 200;
}

bool outlineFinder(const GreyView& view, const ModuleFrame& frame, FinderOutline& outline) {
    const double x = frame.origin.x, y = frame.origin.y;
    const double mu = length(frame.u), mv = length(frame.v);
    if (!(mu >= 1.0 && mv >= 1.0) || !std::isfinite(x) || !std::isfinite(y)) return false;
    // The core and the dark ring against the light ring, on both axes.
    const auto at = [&](double a, double b) {
        const Point p = frame.at(a, b);
        return view.sample(p.x, p.y);
    };
    const double dark = (2 * at(0, 0) + at(3, 0) + at(-3, 0) + at(0, 3) + at(0, -3)) / 6;
    const double light = (at(2, 0) + at(-2, 0) + at(0, 2) + at(0, -2)) / 4;
    if (light - dark < 10) return false;
    const double threshold = (dark + light) / 2;

    // Sides in the order -v (top), +u (right), +v (bottom), -u (left).
    Line sides[4];
    const Vector u = frame.u, v = frame.v;
    const Vector directions[4] = {{-v.x, -v.y}, u, v, {-u.x, -u.y}};
    const Vector across[4] = {u, v, u, v};
    std::vector<PixelPoint> points;
    int cut = -1;  // a side beyond the image's border
    for (int s = 0; s < 4; ++s) {
        const double module = length(directions[s]);
        const double dx = directions[s].x / module, dy = directions[s].y / module;
        points.clear();
        for (int k = 0; k < kRays; ++k) {
            const double t = -2.0 + 4.0 * k / (kRays - 1);
            PixelPoint edge;
            if (outerEdge(view, x + t * across[s].x, y + t * across[s].y, dx, dy, module, threshold, edge))
                points.push_back(edge);
        }
        if (fitLine(points, std::max(0.75, 0.25 * module), sides[s])) continue;
        const double ex = x + 3.5 * directions[s].x, ey = y + 3.5 * directions[s].y;
        const bool beyond = ex < 0 || ey < 0 || ex > view.gray.width || ey > view.gray.height;
        if (!beyond || cut >= 0) return false;
        cut = s;
    }
    if (cut >= 0) {
        // A close-up that cuts one side of the finder: that edge lies parallel to the opposite
        // one, as far from it as the two sides across are apart (the ring is square).
        const Line& opposite = sides[(cut + 2) % 4];
        const Line& a = sides[(cut + 1) % 4];
        const Line& b = sides[(cut + 3) % 4];
        const double width = std::abs((b.px - a.px) * a.dy - (b.py - a.py) * a.dx);
        double nx = -opposite.dy, ny = opposite.dx;
        if (nx * directions[cut].x + ny * directions[cut].y < 0) nx = -nx, ny = -ny;
        sides[cut] = {opposite.px + width * nx, opposite.py + width * ny, opposite.dx, opposite.dy};
    }
    const int pairs[4][2] = {{3, 0}, {1, 0}, {1, 2}, {3, 2}};
    const double expected[4][2] = {{-3.5, -3.5}, {3.5, -3.5}, {3.5, 3.5}, {-3.5, 3.5}};
    const double slack = 1.5 * std::max(mu, mv);
    for (int i = 0; i < 4; ++i) {
        PixelPoint& corner = outline.corners[static_cast<std::size_t>(i)];
        if (!cross(sides[pairs[i][0]], sides[pairs[i][1]], corner)) return false;
        if (distance(frame.at(expected[i][0], expected[i][1]), corner) > slack) return false;
    }
    return crossSegments(outline.corners[0], outline.corners[2], outline.corners[1], outline.corners[3], outline.centre);
}

}  // namespace qr
