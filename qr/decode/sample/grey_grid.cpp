#include "qr/decode/sample/grey_grid.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "qr/geom/binarize.h"

namespace qr {
namespace {

template <typename Mapping>
bool sampleWith(const GreyView& view, const Mapping& h, int side, double modulePixels, GreyGrid& grid) {
    grid.side = side;
    const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    grid.values.resize(cells);
    grid.local.resize(cells);
    const double w = view.gray.width, hgt = view.gray.height;
    const double radius = std::max(2.0, 3.5 * modulePixels);
    // A close-up may cut the outer half of its edge modules (finder rings, never read).
    const double margin = std::max(0.5, modulePixels / 2);
    for (int r = 0, i = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c, ++i) {
            double sum = 0, cx = 0, cy = 0;
            for (int k = 0; k < 5; ++k) {
                double x, y;
                if (!h.map(c + 0.5 + kSpotOffsets[k][0], r + 0.5 + kSpotOffsets[k][1], x, y)) return false;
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
    return sampleWith(view, mapping, side, modulePixels, grid);
}

bool sampleGreyGrid(const GreyView& view, const AlignmentMesh& mapping, int side, double modulePixels, GreyGrid& grid) {
    return sampleWith(view, mapping, side, modulePixels, grid);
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
