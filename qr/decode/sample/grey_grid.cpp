#include "qr/decode/sample/grey_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "qr/geom/binarize.h"

namespace qr {
namespace {

// Module coordinates of the spots: a module's column (row) plus the offset of each spot, the
// spot's column (row) as an index into the three offsets -kSpot, 0, +kSpot.
constexpr int kSpotColumn[5] = {1, 0, 2, 1, 1};
constexpr int kSpotRow[5] = {1, 1, 1, 0, 2};
constexpr double kAcross[3] = {-kSpot, 0, kSpot};

// The points of a homography row by row. The products of a column's (row's) coordinates are
// the same for every row (column), so they are taken once; each point adds them in the order
// Homography::map does, to the same bits.
class HomographyPoints {
public:
    HomographyPoints(const Homography& h, int side) : h_(h), columns_(static_cast<std::size_t>(side) * 3) {
        for (int c = 0; c < side; ++c)
            for (int k = 0; k < 3; ++k) {
                const double u = c + 0.5 + kAcross[k];
                columns_[static_cast<std::size_t>(3 * c + k)] = {h.h[0] * u, h.h[3] * u, h.h[6] * u};
            }
    }
    bool valid() const { return true; }
    void setRow(int r) {
        for (int k = 0; k < 3; ++k) {
            const double v = r + 0.5 + kAcross[k];
            row_[k] = {h_.h[1] * v, h_.h[4] * v, h_.h[7] * v};
        }
    }
    bool map(int c, int spot, double& x, double& y) const {
        const Terms& a = columns_[static_cast<std::size_t>(3 * c + kSpotColumn[spot])];
        const Terms& b = row_[kSpotRow[spot]];
        const double w = a.w + b.w + h_.h[8];
        if (!(std::abs(w) > 1e-12)) return false;
        x = (a.x + b.x + h_.h[2]) / w;
        y = (a.y + b.y + h_.h[5]) / w;
        return std::isfinite(x) && std::isfinite(y);
    }

private:
    struct Terms {
        double x, y, w;
    };
    const Homography& h_;
    std::vector<Terms> columns_;
    Terms row_[3]{};
};

// The points of a mesh row by row, the cell of each spot's column and row looked up once.
class MeshPoints {
public:
    MeshPoints(const AlignmentMesh& mesh, int side) : mesh_(mesh), columns_(static_cast<std::size_t>(side) * 3) {
        if (!valid()) return;
        for (int c = 0; c < side; ++c)
            for (int k = 0; k < 3; ++k) {
                const double u = c + 0.5 + kAcross[k];
                columns_[static_cast<std::size_t>(3 * c + k)] = {u, mesh.cellAlong(u)};
            }
    }
    bool valid() const { return mesh_.lines.size() >= 2; }
    void setRow(int r) {
        for (int k = 0; k < 3; ++k) {
            const double v = r + 0.5 + kAcross[k];
            row_[k] = {v, mesh_.cellAlong(v) * (mesh_.lines.size() - 1)};
        }
    }
    bool map(int c, int spot, double& x, double& y) const {
        const Coordinate& a = columns_[static_cast<std::size_t>(3 * c + kSpotColumn[spot])];
        const Coordinate& b = row_[kSpotRow[spot]];
        return mesh_.cells[b.cell + a.cell].map(a.t, b.t, x, y);
    }

private:
    struct Coordinate {
        double t;
        std::size_t cell;
    };
    const AlignmentMesh& mesh_;
    std::vector<Coordinate> columns_;
    Coordinate row_[3]{};
};

template <typename Points>
bool sampleWith(const GreyView& view, Points points, int side, double modulePixels, GreyGrid& grid) {
    grid.side = side;
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    grid.values.resize(cells);
    grid.local.resize(cells);
    if (side > 0 && !points.valid()) return false;
    const double w = view.gray.width, hgt = view.gray.height;
    const double radius = std::max(2.0, 3.5 * modulePixels);
    // A close-up may cut the outer half of its edge modules (finder rings, never read).
    const double margin = std::max(0.5, modulePixels / 2);
    for (int r = 0, i = 0; r < side; ++r) {
        points.setRow(r);
        for (int c = 0; c < side; ++c, ++i) {
            double sum = 0, cx = 0, cy = 0;
            for (int k = 0; k < 5; ++k) {
                double x, y;
                if (!points.map(c, k, x, y)) return false;
                if (k == 0) {
                    if (!(x >= -margin && y >= -margin && x <= w + margin && y <= hgt + margin)) return false;
                    cx = x, cy = y;
                }
                sum += view.sample(x, y);
            }
            grid.values[static_cast<std::size_t>(i)] = sum / 5;
            grid.local[static_cast<std::size_t>(i)] = view.meanAround(cx, cy, radius);
        }
    }
    return true;
}

// Otsu's threshold of the module values.
double otsu(const std::vector<double>& values) {
    std::array<double, 256> histogram{};
    for (double v : values) histogram[static_cast<std::size_t>(std::clamp(v, 0.0, 255.0))] += 1;
    return otsuLevel(histogram) + 1;
}

// Blur spreads each module over its neighbours: a lone dark module among light ones samples
// lighter than the middle grey, and no threshold of the values separates such modules. Taking
// away part of the neighbours' mean undoes most of that spread.
std::vector<double> sharpened(const GreyGrid& g, double strength) {
    const int n = g.side;
    const std::size_t row = static_cast<std::size_t>(n);
    std::vector<double> out(g.values.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * row + static_cast<std::size_t>(c);
            double sum = 0;
            int count = 0;
            if (r > 0) sum += g.values[i - row], ++count;
            if (r + 1 < n) sum += g.values[i + row], ++count;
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

}  // namespace

bool sampleGreyGrid(const GreyView& view, const Homography& mapping, int side, double modulePixels, GreyGrid& grid) {
    return sampleWith(view, HomographyPoints(mapping, side), side, modulePixels, grid);
}

bool sampleGreyGrid(const GreyView& view, const AlignmentMesh& mapping, int side, double modulePixels, GreyGrid& grid) {
    return sampleWith(view, MeshPoints(mapping, side), side, modulePixels, grid);
}

ModuleGrid thresholdGreyGrid(const GreyGrid& grid, int way) {
    if (way == 0) return below(grid.values, grid.local, 0);
    if (way == 1) return below(grid.values, {}, otsu(grid.values));
    // Strength one undoes a blur of about half a module, which puts half of each module's
    // sample in its neighbours; heavier blur hides the finders before it.
    const std::vector<double> sharp = sharpened(grid, 1.0);
    return below(sharp, {}, otsu(sharp));
}

}  // namespace qr
