#include "qr/decode/locate/finder_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "qr/decode/locate/row_runs.h"

namespace qr {
namespace {

void confirmHit(const BinaryImage& image, FinderCentres& candidates, const int c[5], int row, int end,
                WorkBudget& budget) {
    const int total = c[0] + c[1] + c[2] + c[3] + c[4];
    // The vertical walk visits about as many pixels as the pattern is long, each a cache miss.
    if (!budget.spend(24 + 12 * static_cast<std::int64_t>(total))) return;
    const double cx = (end - c[4] - c[3]) - c[2] / 2.0;
    const double cy = crossCheckVertical(image, row, static_cast<int>(cx), c[2], total);
    if (cy < 0) return;
    budget.spend(4 * candidates.add(cx, cy, total / 7.0));
}

}  // namespace

bool checkFinderRatios(const int counts[5]) {
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        if (counts[i] == 0) return false;
        total += counts[i];
    }
    if (total < 7) return false;
    // In integers, |7k - total| > 0.65 total (centre run: |7k - 3 total| > 1.95 total) surely fails
    // below; it settles most windows without floating point. Ties go on to the exact test.
    const long long t = total;
    for (int i = 0; i < 5; ++i) {
        const long long off = 700LL * counts[i] - (i == 2 ? 300 : 100) * t;
        if ((off < 0 ? -off : off) > (i == 2 ? 195 : 65) * t) return false;
    }
    const double m = total / 7.0;
    const double q = 0.65 * m;
    return std::abs(counts[0] - m) < q && std::abs(counts[1] - m) < q && std::abs(counts[2] - 3 * m) < 3 * q &&
           std::abs(counts[3] - m) < q && std::abs(counts[4] - m) < q;
}

double crossCheckVertical(const BinaryImage& image, int row, int column, int maxCount, int total) {
    const int h = image.height;
    // The column as a pointer and a stride: the walk is a string of loads a row apart.
    const std::uint8_t* top = image.pixels.data() + column;
    const std::ptrdiff_t stride = image.width;
    const std::uint8_t mask = image.mask();
    const auto dark = [&](int y) {
        return (top[y * stride] & mask) != 0;
    };
    int s[5] = {0, 0, 0, 0, 0};
    int y = row;
    // A centre run this long already fails the size test below (the vertical total is at least
    // s2), so the walk stops there instead of following a long bar or stripe to the image edge.
    const auto centreTooLong = [&] { return 5 * (s[2] - total) >= 3 * total; };
    while (y >= 0 && dark(y)) {
        ++s[2], --y;
        if (centreTooLong()) return -1;
    }
    if (y < 0) return -1;
    while (y >= 0 && !dark(y) && s[1] <= maxCount) ++s[1], --y;
    if (y < 0 || s[1] > maxCount) return -1;
    while (y >= 0 && dark(y) && s[0] <= maxCount) ++s[0], --y;
    if (s[0] > maxCount) return -1;

    y = row + 1;
    if (y >= h) return -1;
    while (y < h && dark(y)) {
        ++s[2], ++y;
        if (centreTooLong()) return -1;
    }
    if (y >= h) return -1;
    while (y < h && !dark(y) && s[3] <= maxCount) ++s[3], ++y;
    if (y >= h || s[3] > maxCount) return -1;
    while (y < h && dark(y) && s[4] <= maxCount) ++s[4], ++y;
    if (s[4] > maxCount) return -1;

    const int vertical = s[0] + s[1] + s[2] + s[3] + s[4];
    if (5 * std::abs(vertical - total) >= 3 * total) return -1;
    if (!checkFinderRatios(s)) return -1;
    return (y - s[4] - s[3]) - s[2] / 2.0;
}

std::int64_t FinderCentres::add(double x, double y, double moduleSize) {
    const double reach = 2.5 * moduleSize;
    int first = -1;
    const std::int64_t work = cells_.forEachNear(x, y, reach, [&](int i) {
        const FinderCentre& f = list_[static_cast<std::size_t>(i)];
        if ((first < 0 || i < first) && std::abs(f.x - x) < reach && std::abs(f.y - y) < reach) first = i;
    });
    if (first < 0) {
        list_.push_back({x, y, moduleSize});
        cells_.insert(x, y);
        return work + 1;
    }
    FinderCentre& f = list_[static_cast<std::size_t>(first)];
    const double fromX = f.x, fromY = f.y;
    f.x = (f.x + x) / 2;
    f.y = (f.y + y) / 2;
    f.moduleSize = (f.moduleSize + moduleSize) / 2;
    cells_.move(first, fromX, fromY, f.x, f.y);
    return work + 1;
}

namespace {

// The integer bounds of checkFinderRatios for every window of the row at once, in a loop the
// compiler turns into vector code; Int wide enough for 140 times the row's width.
template <class Int>
void markNear(const int* edges, int windows, std::uint8_t* marks) {
    for (int w = 0; w < windows; ++w) {
        const int* e = edges + 2 * w;
        const Int c0 = e[1] - e[0], c1 = e[2] - e[1], c2 = e[3] - e[2], c3 = e[4] - e[3], c4 = e[5] - e[4];
        const Int t = e[5] - e[0];
        marks[w] = static_cast<std::uint8_t>((t <= 20 * c0) & (140 * c0 <= 33 * t) & (t <= 20 * c1) & (140 * c1 <= 33 * t) &
                                             (21 * t <= 140 * c2) & (140 * c2 <= 99 * t) & (t <= 20 * c3) &
                                             (140 * c3 <= 33 * t) & (t <= 20 * c4) & (140 * c4 <= 33 * t));
    }
}

void markNear(RowRuns& runs, int width) {
    if (width < (1 << 22)) markNear<int>(runs.windowEdges(), runs.windows(), runs.marks());
    else markNear<std::int64_t>(runs.windowEdges(), runs.windows(), runs.marks());
}

}  // namespace

std::vector<FinderCentre> findFinderCentres(const BinaryImage& image, WorkBudget& budget, std::size_t stopAbove) {
    const int w = image.width, h = image.height;
    FinderCentres candidates(w, h);
    RowRuns runs(w);
    const int step = h > 400 ? 2 : 1;
    for (int y = 0; y < h; y += step) {
        if (budget.spent() || candidates.list().size() > stopAbove) break;
        runs.read(image.row(y), w, y + step < h ? image.row(y + step) : nullptr, image.mask());
        markNear(runs, w);
        runs.forEachMarked([&](int k) {
            const int* e = runs.windowEdges() + 2 * k;
            const int c[5] = {e[1] - e[0], e[2] - e[1], e[3] - e[2], e[4] - e[3], e[5] - e[4]};
            if (checkFinderRatios(c)) confirmHit(image, candidates, c, y, e[5], budget);
        });
        // A row of few long runs costs a few words a run; the row itself a pass over its bytes.
        budget.spend(w / 8 + 6 * static_cast<std::int64_t>(runs.runs()));
    }
    return candidates.take();
}

}  // namespace qr
