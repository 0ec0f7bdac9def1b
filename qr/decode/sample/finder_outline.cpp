#include "qr/decode/sample/finder_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qr/geom/homography.h"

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

bool outlineWith(const GreyView& view, const ModuleFrame& frame, FinderOutline& outline) {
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


// Rays all around the centre for the frame fitted to the finder's own edges, each of at most
// so many samples: about four a module find the rings, and the outline refines the edges.
constexpr int kRound = 32;
constexpr int kRoundSamples = 80;

// The unit directions of the rays all around, taken once.
struct RoundDirections {
    double dx[kRound], dy[kRound];
    RoundDirections() {
        for (int k = 0; k < kRound; ++k) {
            const double angle = 2 * 3.14159265358979 * k / kRound;
            dx[k] = std::cos(angle), dy[k] = std::sin(angle);
        }
    }
};

const RoundDirections& roundDirections() {
    static const RoundDirections directions;
    return directions;
}

// Whether the finder's 7 x 7 modules show through its outline: the dark ring, the light ring
// and the core. An outline of the core's edge, from a frame far off the finder's own axes,
// shows the light ring where the dark one should be.
bool outlineMapping(const FinderOutline& outline, Homography& h) {
    const double square[8] = {0, 0, 7, 0, 7, 7, 0, 7};
    double to[8];
    for (std::size_t i = 0; i < 4; ++i) to[2 * i] = outline.corners[i].x, to[2 * i + 1] = outline.corners[i].y;
    return homographyFromPoints(square, to, h);
}

bool showsFinder(const GreyView& view, const FinderOutline& outline) {
    Homography h;
    if (!outlineMapping(outline, h)) return false;
    double values[7][7], dark = 0, light = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            double x, y;
            if (!h.map(c + 0.5, r + 0.5, x, y)) return false;
            values[r][c] = view.sample(x, y);
            const bool isLight = std::max(std::abs(r - 3), std::abs(c - 3)) == 2;
            (isLight ? light : dark) += values[r][c];
        }
    const double level = (dark / 33 + light / 16) / 2;
    int wrong = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) wrong += (values[r][c] < level) == (std::max(std::abs(r - 3), std::abs(c - 3)) == 2);
    return wrong <= 3;
}

// A frame from the finder's own outer edges, for a finder the given frame's axes miss (strong
// shear or perspective turns each finder its own way): the outer edge of the dark ring all
// around the centre, its four corners the extreme points, the axes matched to the given ones.
bool ownFrame(const GreyView& view, const ModuleFrame& frame, ModuleFrame& own) {
    const double x = frame.origin.x, y = frame.origin.y;
    const double limit = 10 * std::max(length(frame.u), length(frame.v));
    const double step = std::max({kStep, std::min(length(frame.u), length(frame.v)) / 4, limit / kRoundSamples});
    const int steps = std::min(kRoundSamples, static_cast<int>(limit / step));
    std::vector<double> samples(static_cast<std::size_t>(kRound * steps));
    double lightest = 0;
    const RoundDirections& rays = roundDirections();
    for (int k = 0; k < kRound; ++k) {
        const double dx = rays.dx[k], dy = rays.dy[k];
        for (int i = 0; i < steps; ++i) {
            const double t = (i + 1) * step;
            lightest = std::max(lightest, samples[static_cast<std::size_t>(k * steps + i)] = view.sample(x + t * dx, y + t * dy));
        }
    }
    // The core is dark; the light ring and the quiet zone reach the lightest samples.
    const double threshold = (view.sample(x, y) + lightest) / 2;
    std::vector<PixelPoint> edge;
    for (int k = 0; k < kRound; ++k) {
        const double dx = rays.dx[k], dy = rays.dy[k];
        int transitions = 0;
        bool wasDark = true;
        for (int i = 0; i < steps; ++i) {
            const bool isDark = samples[static_cast<std::size_t>(k * steps + i)] < threshold;
            if (isDark == wasDark) continue;
            wasDark = isDark;
            if (++transitions == 3) {
                const double t = (i + 1) * step;
                edge.push_back({x + t * dx, y + t * dy});
                break;
            }
        }
    }
    if (edge.size() < kRound * 3 / 4) return false;
    // Corners: the farthest edge point, the one farthest from it, then the farthest from their
    // diagonal on either side.
    const auto far = [&](const auto& measure) {
        std::size_t best = 0;
        double most = measure(edge[0]);
        for (std::size_t i = 1; i < edge.size(); ++i) {
            const double m = measure(edge[i]);
            if (m > most) best = i, most = m;
        }
        return edge[best];
    };
    const PixelPoint c0 = far([&](const PixelPoint& p) { return std::hypot(p.x - x, p.y - y); });
    const PixelPoint c2 = far([&](const PixelPoint& p) { return distance(p, c0); });
    const double ex = c2.x - c0.x, ey = c2.y - c0.y;
    const auto side = [&](const PixelPoint& p) { return (p.x - c0.x) * ey - (p.y - c0.y) * ex; };
    const PixelPoint c1 = far(side);
    const PixelPoint c3 = far([&](const PixelPoint& p) { return -side(p); });
    if (!(side(c1) > 0 && side(c3) < 0)) return false;
    // The two axes of the quadrilateral, a module each.
    Vector a{(c1.x - c0.x + c2.x - c3.x) / 14, (c1.y - c0.y + c2.y - c3.y) / 14};
    Vector b{(c3.x - c0.x + c2.x - c1.x) / 14, (c3.y - c0.y + c2.y - c1.y) / 14};
    const auto cosine = [](Vector p, Vector q) { return std::abs(p.x * q.x + p.y * q.y) / (length(p) * length(q)); };
    if (!(length(a) >= 1.0 && length(b) >= 1.0)) return false;
    if (cosine(a, frame.u) + cosine(b, frame.v) < cosine(b, frame.u) + cosine(a, frame.v)) std::swap(a, b);
    if (a.x * frame.u.x + a.y * frame.u.y < 0) a = {-a.x, -a.y};
    if (b.x * frame.v.x + b.y * frame.v.y < 0) b = {-b.x, -b.y};
    own = {frame.origin, a, b};
    return true;
}

}  // namespace

std::int64_t outlineCost(double modulePixels) {
    // Four sides of rays, each up to three modules of samples, a bilinear sample about 5 units;
    // twice, with the rays all around for the finder's own frame between, and two checks.
    const std::int64_t sides = 4 * kRays * 5 * static_cast<std::int64_t>(3 * modulePixels / kStep + 2) + 200;
    const std::int64_t round = kRound * 5 * kRoundSamples;
    return 2 * sides + round + 2 * 49 * 5;
}

bool outlineFinder(const GreyView& view, const ModuleFrame& frame, FinderOutline& outline) {
    const bool given = outlineWith(view, frame, outline);
    if (given && showsFinder(view, outline)) return true;
    const double x = frame.origin.x, y = frame.origin.y;
    if (!(length(frame.u) >= 1.0 && length(frame.v) >= 1.0) || !std::isfinite(x) || !std::isfinite(y)) return given;
    ModuleFrame own;
    FinderOutline fitted;
    if (ownFrame(view, frame, own) && outlineWith(view, own, fitted) && showsFinder(view, fitted)) {
        outline = fitted;
        return true;
    }
    return given;
}

bool outlinePoint(const FinderOutline& outline, double u, double v, Point& at) {
    Homography h;
    return outlineMapping(outline, h) && h.map(u, v, at.x, at.y);
}

}  // namespace qr
