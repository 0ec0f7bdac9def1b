#include "qr/decode/perspective_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qr/decode/alignment_mesh.h"
#include "qr/decode/finder_outline.h"
#include "qr/decode/format_second_copy.h"
#include "qr/symbol/format_info.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

struct Point {
    double x = 0;
    double y = 0;
};

double distance(const FinderCentre& a, const FinderCentre& b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool darkAt(const BinaryImage& image, double x, double y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return false;
    return image.pixels[static_cast<std::size_t>(iy) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(ix)] != 0;
}

// Distance from the finder's centre to the outer edge of its dark ring along (dx, dy):
// dark centre, light ring, dark ring, then light. 3.5 modules; -1 when the walk finds no edge.
double edgeDistance(const BinaryImage& image, const FinderCentre& f, double dx, double dy) {
    const double limit = 8 * f.moduleSize + 4;
    int transitions = 0;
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

// Module size of a finder measured along a direction, both ways from its centre.
double moduleAlong(const BinaryImage& image, const FinderCentre& f, double dx, double dy) {
    const double a = edgeDistance(image, f, dx, dy), b = edgeDistance(image, f, -dx, -dy);
    if (a <= 0 || b <= 0) return f.moduleSize;
    const double m = (a + b) / 7;
    // A run swallowed by blur or noise: keep the scan's estimate.
    return (m > 0.6 * f.moduleSize && m < 1.6 * f.moduleSize) ? m : f.moduleSize;
}

Homography affine(const FinderCentre& a, const FinderCentre& b, const FinderCentre& c, int side) {
    const double span = side - 7;
    const double ux = (b.x - a.x) / span, uy = (b.y - a.y) / span;
    const double vx = (c.x - a.x) / span, vy = (c.y - a.y) / span;
    Homography h;
    h.h[0] = ux, h.h[1] = vx, h.h[2] = a.x - 3.5 * ux - 3.5 * vx;
    h.h[3] = uy, h.h[4] = vy, h.h[5] = a.y - 3.5 * uy - 3.5 * vy;
    h.h[6] = 0, h.h[7] = 0, h.h[8] = 1;
    return h;
}

struct Grid {
    int side = 0;
    std::vector<double> values;  // mean grey of each module's centre
    std::vector<double> local;   // mean grey around each module
};

// Averages five points near each module's centre; false when a centre lies off the image.
template <typename Mapping>
bool sampleValues(const GreyView& view, const Mapping& h, int side, double modulePixels, Grid& grid) {
    grid.side = side;
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    grid.values.resize(cells);
    grid.local.resize(cells);
    const double w = view.gray.width, hgt = view.gray.height;
    constexpr double d = 0.22;
    static constexpr double offsets[5][2] = {{0, 0}, {-d, 0}, {d, 0}, {0, -d}, {0, d}};
    const double radius = std::max(2.0, 3.5 * modulePixels);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            double sum = 0, cx = 0, cy = 0;
            for (int k = 0; k < 5; ++k) {
                double x, y;
                if (!h.map(c + 0.5 + offsets[k][0], r + 0.5 + offsets[k][1], x, y)) return false;
                if (k == 0) {
                    if (!(x >= -0.5 && y >= -0.5 && x <= w + 0.5 && y <= hgt + 0.5)) return false;
                    cx = x, cy = y;
                }
                sum += view.sample(x, y);
            }
            const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c);
            grid.values[i] = sum / 5;
            grid.local[i] = view.meanAround(cx, cy, radius);
        }
    }
    return true;
}

// Mean grey of five points near a module's centre, sampled on demand: enough to judge a
// side by its finder and timing modules before a whole grid is sampled.
struct Probe {
    const GreyView& view;
    const Homography& h;
    int side;
    double operator()(int r, int c) const {
        constexpr double d = 0.22;
        static constexpr double offsets[5][2] = {{0, 0}, {-d, 0}, {d, 0}, {0, -d}, {0, d}};
        double sum = 0;
        for (const auto& o : offsets) {
            double x = 0, y = 0;
            if (!h.map(c + 0.5 + o[0], r + 0.5 + o[1], x, y)) return 0;
            sum += view.sample(x, y);
        }
        return sum / 5;
    }
};

// Grey levels of the corner finder's dark core and light ring; contrast is light - dark.
void finderLevels(const Probe& value, double& dark, double& light) {
    double core = 0, ring = 0;
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) core += value(r, c);
    for (int i = 1; i <= 5; ++i) ring += value(1, i) + value(5, i);
    for (int i = 2; i <= 4; ++i) ring += value(i, 1) + value(i, 5);
    dark = core / 9, light = ring / 16;
}

// Share of timing-pattern modules that alternate as they should, with a fixed threshold.
double timingScore(const Probe& value, double threshold) {
    int good = 0, total = 0;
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
    const int a = decodeVersionInfo(topRight);
    return a ? a : decodeVersionInfo(bottomLeft);
}

bool centresInside(const GreyView& view, const Homography& h, int side) {
    const double corners[4][2] = {{0.5, 0.5}, {side - 0.5, 0.5}, {0.5, side - 0.5}, {side - 0.5, side - 0.5}};
    for (const auto& p : corners) {
        double x = 0, y = 0;
        if (!h.map(p[0], p[1], x, y) || !(x >= -0.5 && y >= -0.5 && x <= view.gray.width + 0.5 && y <= view.gray.height + 0.5))
            return false;
    }
    return true;
}

// Otsu's threshold of the module values.
double otsu(const std::vector<double>& values) {
    std::array<double, 256> histogram{};
    for (double v : values) histogram[static_cast<std::size_t>(std::clamp(v, 0.0, 255.0))] += 1;
    return otsuLevel(histogram) + 1;
}

// What findAlignment costs: points scored (every module, then two finer passes of 81), 25
// bilinear samples each, about 5 units a sample.
std::int64_t alignmentCost(double reach) {
    const std::int64_t across = 2 * static_cast<std::int64_t>(reach) + 1;
    return 125 * (across * across + 162);
}

// Finds the bottom-right alignment pattern within reach modules of where the mapping puts it:
// every module first (its light ring, three modules wide, shows from any of them), then finer
// around the best.
bool findAlignment(const GreyView& view, const Homography& h, int side, double contrast, double reach, Point& found) {
    double px, py, ax, ay, bx, by;
    const double u = side - 6.5, v = side - 6.5;
    if (!h.map(u, v, px, py) || !h.map(u + 1, v, ax, ay) || !h.map(u, v + 1, bx, by)) return false;
    const double ux = ax - px, uy = ay - py, vx = bx - px, vy = by - py;
    // Nearer the prediction wins ties: data modules can imitate the pattern far off.
    const auto score = [&](double i, double j) {
        return alignmentContrast(view, px + i * ux + j * vx, py + i * uy + j * vy, ux, uy, vx, vy) -
               0.02 * contrast * std::hypot(i, j);
    };
    double best = -1e9, bi = 0, bj = 0;
    const double steps[3][2] = {{reach, 1.0}, {1.0, 0.25}, {0.25, 0.0625}};
    for (const auto& [span, step] : steps) {
        const double ci = bi, cj = bj;
        const int n = static_cast<int>(std::floor(span / step + 1e-9));
        for (int y = -n; y <= n; ++y)
            for (int x = -n; x <= n; ++x) {
                const double i = ci + x * step, j = cj + y * step;
                const double s = score(i, j);
                if (s > best) best = s, bi = i, bj = j;
            }
    }
    if (best < 0.35 * contrast) return false;
    found = {px + bi * ux + bj * vx, py + bi * uy + bj * vy};
    return true;
}

// How far, in modules, the alignment pattern is looked for around a guess of the affine grid.
double alignmentReach(int side) { return std::min(16.0, 2 + 0.2 * side); }

// Side lengths near the estimate, nearest first.
std::vector<int> sideCandidates(double estimate) {
    std::vector<int> sides;
    for (int version = 1; version <= 40; ++version) sides.push_back(sideOfVersion(version));
    std::stable_sort(sides.begin(), sides.end(),
                     [&](int a, int b) { return std::abs(a - estimate) < std::abs(b - estimate); });
    sides.resize(3);
    return sides;
}

// Blur spreads each module over its neighbours: a lone dark module among light ones samples
// lighter than the middle grey, and no threshold of the values separates such modules. Taking
// away part of the neighbours' mean undoes most of that spread.
std::vector<double> sharpened(const Grid& g, double strength) {
    const int n = g.side;
    std::vector<double> out(g.values.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c);
            double sum = 0;
            int count = 0;
            if (r > 0) sum += g.values[i - static_cast<std::size_t>(n)], ++count;
            if (r + 1 < n) sum += g.values[i + static_cast<std::size_t>(n)], ++count;
            if (c > 0) sum += g.values[i - 1], ++count;
            if (c + 1 < n) sum += g.values[i + 1], ++count;
            out[i] = g.values[i] + strength * (g.values[i] - sum / count);
        }
    return out;
}

// Dark where a value lies below its level: levels[i], or one level for all when levels is empty.
ModuleGrid below(const std::vector<double>& values, const std::vector<double>& levels, double level) {
    ModuleGrid bits(values.size());
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = values[i] < (levels.empty() ? level : levels[i]) ? 1 : 0;
    return bits;
}

// One sampled grid read three ways, each with both format copies: every module against its
// surroundings, all against the Otsu level of their values, and the sharpened values against
// theirs.
bool readGrid(const Grid& g, int version, int& budget, DecodeResult& result) {
    for (int way = 0; way < 3; ++way) {
        if (budget <= 0) return false;
        --budget;
        ModuleGrid bits;
        if (way == 0) {
            bits = below(g.values, g.local, 0);
        } else if (way == 1) {
            bits = below(g.values, {}, otsu(g.values));
        } else {
            // Strength one undoes a blur of about half a module, which puts half of each module's
            // sample in its neighbours; heavier blur hides the finders before it.
            const std::vector<double> sharp = sharpened(g, 1.0);
            bits = below(sharp, {}, otsu(sharp));
        }
        if (readSymbolEitherFormat(bits, g.side, version, result)) return true;
    }
    return false;
}

// Mappings read for one side: the best two by their timing patterns.
constexpr std::size_t kMappingsPerSide = 2;

double length(const PixelPoint& p, const PixelPoint& q) { return std::hypot(q.x - p.x, q.y - p.y); }

// The side the outlined finders suggest: the distances between their centres in modules, each
// leg measured with the module sizes of the two finders at its ends.
double outlinedSide(const std::array<FinderOutline, 3>& o) {
    const auto moduleU = [](const FinderOutline& f) {
        return (length(f.corners[0], f.corners[1]) + length(f.corners[3], f.corners[2])) / 14;
    };
    const auto moduleV = [](const FinderOutline& f) {
        return (length(f.corners[0], f.corners[3]) + length(f.corners[1], f.corners[2])) / 14;
    };
    const double legU = length(o[0].centre, o[1].centre) / ((moduleU(o[0]) + moduleU(o[1])) / 2);
    const double legV = length(o[0].centre, o[2].centre) / ((moduleV(o[0]) + moduleV(o[2])) / 2);
    return (legU + legV) / 2 + 7;
}

// The projective mapping that best fits the twelve outer corners of the three finders and,
// when given, the centre of the bottom-right alignment pattern (which pins the far corner).
bool fitOutlines(const std::array<FinderOutline, 3>& o, int side, const Point* alignment, Homography& out) {
    const double s = side;
    const double offsets[3][2] = {{0, 0}, {s - 7, 0}, {0, s - 7}};
    const double square[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    double from[26], to[26], weights[13];
    int n = 0;
    for (std::size_t f = 0; f < 3; ++f)
        for (std::size_t i = 0; i < 4; ++i) {
            from[2 * n] = offsets[f][0] + square[i][0], from[2 * n + 1] = offsets[f][1] + square[i][1];
            to[2 * n] = o[f].corners[i].x, to[2 * n + 1] = o[f].corners[i].y;
            weights[n++] = 1;
        }
    if (alignment) {
        from[2 * n] = s - 6.5, from[2 * n + 1] = s - 6.5;
        to[2 * n] = alignment->x, to[2 * n + 1] = alignment->y;
        weights[n++] = 8;
    }
    return fitHomography(from, to, weights, n, out);
}

}  // namespace

double alignmentContrast(const GreyView& view, double x, double y, double ux, double uy, double vx, double vy) {
    double darkSum = 0, lightSum = 0;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            const double g = view.sample(x + i * ux + j * vx, y + i * uy + j * vy);
            if (std::max(std::abs(i), std::abs(j)) == 1) lightSum += g;
            else darkSum += g;
        }
    return lightSum / 8 - darkSum / 17;
}

bool Homography::map(double u, double v, double& x, double& y) const {
    const double w = h[6] * u + h[7] * v + h[8];
    if (!(std::abs(w) > 1e-12)) return false;
    x = (h[0] * u + h[1] * v + h[2]) / w;
    y = (h[3] * u + h[4] * v + h[5]) / w;
    return std::isfinite(x) && std::isfinite(y);
}

bool homographyFromPoints(const double from[8], const double to[8], Homography& out) {
    double m[8][9];
    for (int i = 0; i < 4; ++i) {
        const double u = from[2 * i], v = from[2 * i + 1], x = to[2 * i], y = to[2 * i + 1];
        double* a = m[2 * i];
        double* b = m[2 * i + 1];
        a[0] = u, a[1] = v, a[2] = 1, a[3] = 0, a[4] = 0, a[5] = 0, a[6] = -u * x, a[7] = -v * x, a[8] = x;
        b[0] = 0, b[1] = 0, b[2] = 0, b[3] = u, b[4] = v, b[5] = 1, b[6] = -u * y, b[7] = -v * y, b[8] = y;
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        if (std::abs(m[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int k = 0; k < 9; ++k) std::swap(m[col][k], m[pivot][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
        }
    }
    for (int i = 0; i < 8; ++i) out.h[i] = m[i][8] / m[i][i];
    out.h[8] = 1;
    return true;
}

bool fitHomography(const double* from, const double* to, const double* weights, int count, Homography& out) {
    if (count < 4) return false;
    // Both point sets moved to their centroid and scaled to a mean distance near one, so that the
    // normal equations stay well conditioned for pixel and module coordinates alike.
    const auto normalise = [&](const double* p, double& cx, double& cy, double& scale) {
        cx = 0, cy = 0;
        for (int i = 0; i < count; ++i) cx += p[2 * i], cy += p[2 * i + 1];
        cx /= count, cy /= count;
        double spread = 0;
        for (int i = 0; i < count; ++i) spread += std::hypot(p[2 * i] - cx, p[2 * i + 1] - cy);
        scale = spread > 0 ? count / spread : 0;
        return scale > 0 && std::isfinite(scale);
    };
    double fu, fv, fs, tx, ty, ts;
    if (!normalise(from, fu, fv, fs) || !normalise(to, tx, ty, ts)) return false;
    double n[8][9] = {};
    for (int i = 0; i < count; ++i) {
        const double u = (from[2 * i] - fu) * fs, v = (from[2 * i + 1] - fv) * fs;
        const double x = (to[2 * i] - tx) * ts, y = (to[2 * i + 1] - ty) * ts;
        const double rows[2][9] = {{u, v, 1, 0, 0, 0, -u * x, -v * x, x}, {0, 0, 0, u, v, 1, -u * y, -v * y, y}};
        for (const auto& r : rows)
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 9; ++k) n[j][k] += weights[i] * r[j] * r[k];
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::abs(n[r][col]) > std::abs(n[pivot][col])) pivot = r;
        if (std::abs(n[pivot][col]) < 1e-9) return false;
        if (pivot != col)
            for (int k = 0; k < 9; ++k) std::swap(n[col][k], n[pivot][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = n[r][col] / n[col][col];
            for (int k = col; k < 9; ++k) n[r][k] -= f * n[col][k];
        }
    }
    double g[9];
    for (int i = 0; i < 8; ++i) g[i] = n[i][8] / n[i][i];
    g[8] = 1;
    // Undo the normalisations: H = T_to^-1 G T_from.
    const double from3[9] = {fs, 0, -fs * fu, 0, fs, -fs * fv, 0, 0, 1};
    const double back[9] = {1 / ts, 0, tx, 0, 1 / ts, ty, 0, 0, 1};
    double gf[9], h[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            gf[3 * r + c] = g[3 * r] * from3[c] + g[3 * r + 1] * from3[3 + c] + g[3 * r + 2] * from3[6 + c];
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h[3 * r + c] = back[3 * r] * gf[c] + back[3 * r + 1] * gf[3 + c] + back[3 * r + 2] * gf[6 + c];
    if (!(std::abs(h[8]) > 1e-12)) return false;
    for (int i = 0; i < 9; ++i) {
        out.h[i] = h[i] / h[8];
        if (!std::isfinite(out.h[i])) return false;
    }
    return true;
}

GreySums buildGreySums(const GrayImage& gray) {
    GreySums table;
    table.width = gray.width;
    table.height = gray.height;
    const std::size_t stride = static_cast<std::size_t>(gray.width) + 1;
    table.sums.assign(stride * (static_cast<std::size_t>(gray.height) + 1), 0);
    for (int y = 0; y < gray.height; ++y) {
        const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(gray.width);
        const std::uint32_t* above = table.sums.data() + static_cast<std::size_t>(y) * stride;
        std::uint32_t* out = table.sums.data() + static_cast<std::size_t>(y + 1) * stride;
        std::uint32_t rowSum = 0;
        for (int x = 0; x < gray.width; ++x) {
            rowSum += row[x];
            out[x + 1] = above[x + 1] + rowSum;
        }
    }
    return table;
}

double GreyView::sample(double x, double y) const {
    const int w = gray.width, h = gray.height;
    const double fx = std::clamp(x - 0.5, 0.0, w - 1.0), fy = std::clamp(y - 0.5, 0.0, h - 1.0);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double tx = fx - x0, ty = fy - y0;
    const auto px = [&](int xx, int yy) {
        return static_cast<double>(gray.pixels[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xx)]);
    };
    const double top = px(x0, y0) + (px(x1, y0) - px(x0, y0)) * tx;
    const double bottom = px(x0, y1) + (px(x1, y1) - px(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

double GreyView::meanAround(double x, double y, double radius) const {
    const int w = gray.width, h = gray.height;
    const int x0 = std::clamp(static_cast<int>(std::floor(x - radius)), 0, w - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor(x + radius)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(y - radius)), 0, h - 1);
    const int y1 = std::clamp(static_cast<int>(std::floor(y + radius)), 0, h - 1);
    return static_cast<double>(table.windowSum(x0, y0, x1, y1)) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1));
}

bool readPerspectiveSymbol(const GreyView& view, const BinaryImage& binary, const FinderCentre& a,
                           const FinderCentre& b, const FinderCentre& c, int& budget, WorkBudget& work,
                           DecodeResult& result, SearchNotes& notes) {
    const double ab = distance(a, b), ac = distance(a, c);
    if (ab < 14 || ac < 14) return false;
    // Twelve edge walks of up to 16 steps a module.
    if (!work.spend(96 + static_cast<std::int64_t>(64 * (a.moduleSize + b.moduleSize + c.moduleSize)))) return false;
    const double abx = (b.x - a.x) / ab, aby = (b.y - a.y) / ab, acx = (c.x - a.x) / ac, acy = (c.y - a.y) / ac;
    // Module sizes of each finder along both legs: the finders nearer the camera are larger.
    const FinderCentre* finders[3] = {&a, &b, &c};
    double along[3][2];
    for (int i = 0; i < 3; ++i) {
        along[i][0] = moduleAlong(binary, *finders[i], abx, aby);
        along[i][1] = moduleAlong(binary, *finders[i], acx, acy);
    }
    const double mAB = (along[0][0] + along[1][0]) / 2;
    const double mAC = (along[0][1] + along[2][1]) / 2;
    double estimate = (ab / mAB + ac / mAC) / 2 + 7;
    const double modulePixels = (mAB + mAC) / 2;

    std::array<FinderOutline, 3> outlines;
    bool outlined = true;
    for (int i = 0; i < 3 && outlined; ++i)
        outlined = work.spend(outlineCost(std::max(along[i][0], along[i][1]))) &&
                   outlineFinder(view, finders[i]->x, finders[i]->y, abx * along[i][0], aby * along[i][0],
                                 acx * along[i][1], acy * along[i][1], outlines[static_cast<std::size_t>(i)]);
    if (outlined) estimate = outlinedSide(outlines);

    // Rank the nearby sides by their timing patterns; the version information overrides.
    // Each side gets the mappings that its finders and alignment pattern allow, best first.
    struct Choice {
        int side;
        double score;
        double contrast;
        std::vector<Homography> mappings;
    };
    std::vector<Choice> choices;
    std::vector<int> sides = sideCandidates(estimate);
    for (std::size_t k = 0; k < sides.size(); ++k) {
        const int side = sides[k];
        const Homography flat = affine(a, b, c, side);
        Homography fitted;
        const bool hasFitted = outlined && fitOutlines(outlines, side, nullptr, fitted) && centresInside(view, fitted, side);
        const bool flatInside = centresInside(view, flat, side);
        if (!hasFitted && !flatInside) continue;
        // Probes of five bilinear samples: the finder, both timing patterns (for up to four
        // mappings), the version fields.
        if (!work.spend(25 * (16 * static_cast<std::int64_t>(side) + 100))) return false;
        const Homography& primary = hasFitted ? fitted : flat;
        const Probe primaryProbe{view, primary, side};
        double dark, light;
        finderLevels(primaryProbe, dark, light);
        if (light - dark < 8) continue;
        const double mid = (dark + light) / 2;
        std::vector<std::pair<double, Homography>> mappings;
        mappings.push_back({timingScore(primaryProbe, mid), primary});
        // Without outlines, a side whose timing patterns do not show is not worth an alignment search.
        const bool searchAlignment = side >= 25 && (hasFitted || mappings.front().first >= 0.55);
        if (hasFitted && flatInside) mappings.push_back({timingScore(Probe{view, flat, side}, mid), flat});
        Point d;
        // A mapping fitted to the finders' outlines puts the pattern within a few modules.
        const double reach = hasFitted ? std::min(alignmentReach(side), 4 + 0.05 * side) : alignmentReach(side);
        if (searchAlignment && !work.spend(alignmentCost(reach))) return false;
        if (searchAlignment && findAlignment(view, primary, side, light - dark, reach, d)) {
            Homography h;
            if (hasFitted && fitOutlines(outlines, side, &d, h) && centresInside(view, h, side))
                mappings.push_back({timingScore(Probe{view, h, side}, mid), h});
            const double from[8] = {3.5, 3.5, side - 3.5, 3.5, 3.5, side - 3.5, side - 6.5, side - 6.5};
            const double to[8] = {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
            if (homographyFromPoints(from, to, h) && centresInside(view, h, side))
                mappings.push_back({timingScore(Probe{view, h, side}, mid), h});
        }
        std::stable_sort(mappings.begin(), mappings.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        double score = mappings.front().first;
        if (side >= 45) {
            const int version = versionFromGrid(Probe{view, mappings.front().second, side}, mid);
            const int named = sideOfVersion(version);
            if (version && named == side) score += 1;
            if (version && named != side && std::find(sides.begin(), sides.end(), named) == sides.end())
                sides.push_back(named);
        }
        if (score < 0.62) continue;
        Choice choice{side, score, light - dark, {}};
        for (std::size_t i = 0; i < mappings.size() && i < kMappingsPerSide; ++i) choice.mappings.push_back(mappings[i].second);
        choices.push_back(std::move(choice));
    }
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& x, const Choice& y) { return x.score > y.score; });
    if (outlined && !choices.empty()) notes.symbolSeen = true;
    // Once the version information has named a side, the others are not read.
    if (!choices.empty() && choices.front().score >= 1)
        choices.erase(std::remove_if(choices.begin(), choices.end(), [](const Choice& x) { return x.score < 1; }), choices.end());

    const auto read = [&](const auto& mapping, int side) {
        // Five samples and a window mean a module, then three thresholds and reads.
        if (!work.spend(55 * static_cast<std::int64_t>(side) * side)) return false;
        Grid g;
        if (!sampleValues(view, mapping, side, modulePixels, g) || !readGrid(g, versionOfSide(side), budget, result)) return false;
        const double s = side;
        const double corners[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
        for (int i = 0; i < 4; ++i) mapping.map(corners[i][0], corners[i][1], result.corners[static_cast<std::size_t>(i)].x, result.corners[static_cast<std::size_t>(i)].y);
        if (result.mirrored) std::swap(result.corners[1], result.corners[3]);
        return true;
    };
    // Large symbols whose version information read are remembered if they do not read now.
    if (outlined && !choices.empty() && choices.front().score >= 1 && choices.front().side >= 45)
        notes.unreadSymbols.push_back({a, b, c});
    for (const Choice& choice : choices) {
        for (std::size_t m = 0; m < choice.mappings.size(); ++m) {
            if (budget <= 0 || work.spent()) return false;
            if (read(choice.mappings[m], choice.side)) return true;
            // Large symbols whose version information reads: next the mesh of their alignment
            // patterns, where paper bends.
            AlignmentMesh mesh;
            if (m == 0 && choice.side >= 45 && choice.score >= 1 && budget > 0 &&
                work.spend(meshCost(versionOfSide(choice.side))) && buildAlignmentMesh(view, choice.mappings.front(), versionOfSide(choice.side), choice.contrast, mesh) &&
                read(mesh, choice.side))
                return true;
        }
    }
    return false;
}

}  // namespace qr
