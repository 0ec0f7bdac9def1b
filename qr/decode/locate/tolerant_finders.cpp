#include "qr/decode/locate/tolerant_finders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "qr/decode/locate/candidate_cells.h"
#include "qr/decode/locate/row_runs.h"

namespace qr {
namespace {

// A page full of texture could otherwise grow the list without bound.
constexpr std::size_t kCandidateLimit = 400;

bool dark(const BinaryImage& image, int x, int y) {
    return image.at(x, y) != 0;
}

bool inside(const BinaryImage& image, int x, int y) { return x >= 0 && y >= 0 && x < image.width && y < image.height; }

// The five runs through (x, y) along (dx, dy), the centre run holding (x, y). The outer dark
// runs may end at the border (tight quiet zones); the light rings may not. centre receives the
// continuous coordinate, along the walk, of the centre run's middle.
bool runsThrough(const BinaryImage& image, int x, int y, int dx, int dy, int limit, int counts[5], double& centre) {
    for (int i = 0; i < 5; ++i) counts[i] = 0;
    if (!dark(image, x, y)) return false;
    int px = x, py = y;
    int back = 0;
    while (inside(image, px, py) && dark(image, px, py) && back <= limit) ++back, px -= dx, py -= dy;
    while (inside(image, px, py) && !dark(image, px, py) && counts[1] <= limit) ++counts[1], px -= dx, py -= dy;
    if (!inside(image, px, py) || counts[1] > limit) return false;
    while (inside(image, px, py) && dark(image, px, py) && counts[0] <= limit) ++counts[0], px -= dx, py -= dy;
    if (counts[0] > limit) return false;
    px = x + dx, py = y + dy;
    int forward = 0;
    while (inside(image, px, py) && dark(image, px, py) && forward <= limit) ++forward, px += dx, py += dy;
    while (inside(image, px, py) && !dark(image, px, py) && counts[3] <= limit) ++counts[3], px += dx, py += dy;
    if (!inside(image, px, py) || counts[3] > limit) return false;
    while (inside(image, px, py) && dark(image, px, py) && counts[4] <= limit) ++counts[4], px += dx, py += dy;
    if (counts[4] > limit) return false;
    counts[2] = back + forward;
    const int start = dx ? x : y;
    centre = start + (forward - back) / 2.0 + 1.0;
    return true;
}

int sum(const int counts[5]) { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4]; }

struct Candidates {
    std::vector<FinderCentre> list;
    CandidateCells cells;
};

// Merges a hit into the first candidate of similar size within twice the larger module on
// both axes, or appends it. Returns the cells and candidates looked at.
std::int64_t addCandidate(Candidates& candidates, double x, double y, double module, bool crossed) {
    std::vector<FinderCentre>& list = candidates.list;
    int first = -1;
    // A match has a module below 1.6 times this one, so it lies within 3.2 modules.
    const std::int64_t work = candidates.cells.forEachNear(x, y, 3.2 * module, [&](int i) {
        if (first >= 0 && i > first) return;
        const FinderCentre& c = list[static_cast<std::size_t>(i)];
        const double reach = 2.0 * std::max(c.moduleSize, module);
        if (std::abs(c.x - x) <= reach && std::abs(c.y - y) <= reach && module < 1.6 * c.moduleSize &&
            c.moduleSize < 1.6 * module)
            first = i;
    });
    if (first >= 0) {
        FinderCentre& c = list[static_cast<std::size_t>(first)];
        const double n = c.hits, fromX = c.x, fromY = c.y;
        c.x = (c.x * n + x) / (n + 1);
        c.y = (c.y * n + y) / (n + 1);
        c.moduleSize = (c.moduleSize * n + module) / (n + 1);
        ++c.hits;
        c.crossings += crossed;
        candidates.cells.move(first, fromX, fromY, c.x, c.y);
    } else if (list.size() < kCandidateLimit) {
        list.push_back({x, y, module, 1, crossed ? 1 : 0});
        candidates.cells.insert(x, y);
    }
    return work + 1;
}

// Returns the work done: the pixels walked and the candidates looked at.
std::int64_t confirm(const BinaryImage& image, Candidates& list, int row, double cx, int total) {
    const int limit = total;  // no single run may be longer than the whole horizontal pattern
    int vertical[5];
    double cy = 0;
    // Each walk may cover five runs of up to limit pixels.
    const std::int64_t walk = 8 + 5 * static_cast<std::int64_t>(limit);
    if (!runsThrough(image, static_cast<int>(cx), row, 0, 1, limit, vertical, cy)) return walk;
    const int vTotal = sum(vertical);
    if (!looseFinderRatios(vertical) || 5 * vTotal < 3 * total || 3 * vTotal > 5 * total) return walk;
    int horizontal[5];
    double rx = 0;
    if (!runsThrough(image, static_cast<int>(cx), static_cast<int>(cy), 1, 0, limit, horizontal, rx)) return 2 * walk;
    const int hTotal = sum(horizontal);
    if (!looseFinderRatios(horizontal) || 5 * hTotal < 3 * vTotal || 3 * hTotal > 5 * vTotal) return 2 * walk;
    // Through the centre of a finder, at any angle and under any tilt, both diagonals cross the
    // same rings.
    bool crossed = true;
    for (int dy : {1, -1}) {
        int diagonal[5];
        double along = 0;
        crossed = crossed && runsThrough(image, static_cast<int>(rx), static_cast<int>(cy), 1, dy, limit, diagonal, along) &&
                  looseFinderRatios(diagonal);
    }
    return 4 * walk + 2 * addCandidate(list, rx, cy, (hTotal + vTotal) / 14.0, crossed);
}

// Integer bounds that every window looseFinderRatios takes meets (ties go on to it), for every
// window of the row at once in a loop the compiler turns into vector code; Int wide enough for
// 35 times the row's width.
template <class Int>
void markNear(const int* edges, int windows, std::uint8_t* marks) {
    for (int w = 0; w < windows; ++w) {
        const int* e = edges + 2 * w;
        const Int c0 = e[1] - e[0], c1 = e[2] - e[1], c2 = e[3] - e[2], c3 = e[4] - e[3], c4 = e[5] - e[4];
        const Int t = e[5] - e[0];
        marks[w] = static_cast<std::uint8_t>((t <= 35 * c0) & (35 * c0 <= 9 * t) & (t <= 35 * c1) & (35 * c1 <= 9 * t) &
                                             (t <= 5 * c2) & (35 * c2 <= 23 * t) & (t <= 35 * c3) & (35 * c3 <= 9 * t) &
                                             (t <= 35 * c4) & (35 * c4 <= 9 * t));
    }
}

void markNear(RowRuns& runs, int width) {
    if (width < (1 << 24)) markNear<int>(runs.windowEdges(), runs.windows(), runs.marks());
    else markNear<std::int64_t>(runs.windowEdges(), runs.windows(), runs.marks());
}

}  // namespace

bool looseFinderRatios(const int counts[5]) {
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        if (counts[i] <= 0) return false;
        total += counts[i];
    }
    if (total < 7) return false;
    const double m = total / 7.0;
    const double q = 0.8 * m;
    return std::abs(counts[0] - m) < q && std::abs(counts[1] - m) < q && std::abs(counts[2] - 3 * m) < 2 * q &&
           std::abs(counts[3] - m) < q && std::abs(counts[4] - m) < q;
}

std::vector<FinderCentre> findTolerantFinders(const BinaryImage& image, int maxCandidates, WorkBudget& budget) {
    Candidates candidates{{}, CandidateCells(image.width, image.height)};
    RowRuns runs(image.width);
    const int step = image.height > 800 ? 2 : 1;
    for (int y = 0; y < image.height; y += step) {
        // Charged as a walk over every pixel, a few steps each, as the budget was set for.
        if (!budget.spend(4 * static_cast<std::int64_t>(image.width))) break;
        runs.read(image.row(y), image.width, y + step < image.height ? image.row(y + step) : nullptr, image.mask());
        markNear(runs, image.width);
        runs.forEachMarked([&](int k) {
            const int* e = runs.windowEdges() + 2 * k;
            const int c[5] = {e[1] - e[0], e[2] - e[1], e[3] - e[2], e[4] - e[3], e[5] - e[4]};
            if (looseFinderRatios(c) && !budget.spent())
                budget.spend(confirm(image, candidates, y, e[5] - c[4] - c[3] - c[2] / 2.0, sum(c)));
        });
    }
    std::vector<FinderCentre>& list = candidates.list;
    // Where at least three candidates showed their rings along both diagonals too, only those
    // are kept: blobs of data modules that pass across and down rarely do.
    if (std::count_if(list.begin(), list.end(), [](const FinderCentre& f) { return f.crossings > 0; }) >= 3)
        list.erase(std::remove_if(list.begin(), list.end(), [](const FinderCentre& f) { return f.crossings == 0; }), list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const FinderCentre& a, const FinderCentre& b) { return a.hits > b.hits; });
    if (list.size() > static_cast<std::size_t>(maxCandidates)) list.resize(static_cast<std::size_t>(maxCandidates));
    return std::move(list);
}

}  // namespace qr
