#include "qr/decode/locate/finder_triples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace qr {

// The standard search: legs within 18 % of each other at 90 +- 20 degrees. Most triples of false
// finders among data modules have equal legs at some other angle.
const TriplePolicy kStandardTriples{TripleSource::AsFound, {0.18, false, 0.35, 0, 10, 0, 0}, {0, false, 0}, 0};

// The tolerant scan: finder sizes within 2, legs within 1.5 times each other in modules, the
// angle within 90 +- 20 degrees; strongly tilted symbols within 3, 2.5 and 37 degrees after them.
const TriplePolicy kTolerantTriples{TripleSource::Ranked,
                                    {0.2, true, 0.35, 2, 0, 10, 0},
                                    {3.0 / 7, true, 0.8, 3, 0, 10, 0},
                                    30};

// Many symbols: finders of one symbol have nearly one size and lie 14 (version 1) to 170
// (version 40) modules apart; the shape is held tighter, since neighbouring symbols' finders
// make triples too.
const TriplePolicy kManySymbolTriples{TripleSource::NearestMates, {0.15, false, 0.2, 1.5, 0, 11, 180}, {0, false, 0}, 0};

namespace {

// Mates looked at per corner by the NearestMates source: a sheet of codes or a grid of
// finder-like squares then costs a few hundred pairs a candidate, not all of them.
constexpr std::size_t kMates = 32;

double distance(const FinderCentre& a, const FinderCentre& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double sizeRatio(double a, double b) { return a > b ? a / b : b / a; }

// The shape of the triple with corner A and mates B and C, the legs ab and ac given in pixels.
struct Shape {
    double unequalPixels, unequalModules, cosine, sizeRatio, smallest, legB, legC, legBModules, legCModules;
};

Shape measure(const FinderCentre& A, const FinderCentre& B, const FinderCentre& C, double ab, double ac) {
    Shape s{};
    s.legB = ab;
    s.legC = ac;
    s.legBModules = 2 * ab / (A.moduleSize + B.moduleSize);
    s.legCModules = 2 * ac / (A.moduleSize + C.moduleSize);
    s.unequalPixels = std::abs(ab - ac) / (ab + ac);
    s.unequalModules = std::abs(s.legBModules - s.legCModules) / (s.legBModules + s.legCModules);
    s.cosine = std::abs(((B.x - A.x) * (C.x - A.x) + (B.y - A.y) * (C.y - A.y)) / (ab * ac));
    const double small = std::min({A.moduleSize, B.moduleSize, C.moduleSize});
    const double large = std::max({A.moduleSize, B.moduleSize, C.moduleSize});
    s.sizeRatio = large / small;
    s.smallest = small;
    return s;
}

// Written so that NaN (degenerate candidates) never passes.
bool within(const Shape& s, const TripleLimits& limits) {
    const double shortest = std::min(s.legB, s.legC);
    if (!(shortest >= limits.minLegPixels) || !(shortest >= limits.minLegModules * s.smallest)) return false;
    if (limits.maxLegModules > 0 && !(std::max(s.legBModules, s.legCModules) <= limits.maxLegModules)) return false;
    if (!((limits.legsInModules ? s.unequalModules : s.unequalPixels) <= limits.maxUnequal)) return false;
    if (limits.maxSizeRatio > 0 && !(s.sizeRatio <= limits.maxSizeRatio)) return false;
    return s.cosine <= limits.maxCosine;
}

// The corner of the triple i < j < k: the point opposite the longest of its sides (ties to the
// earlier point).
template <class T>
T cornerOpposite(T i, T j, T k, double ij, double jk, double ik) {
    return jk >= ij && jk >= ik ? i : ik >= ij && ik >= jk ? j : k;
}

// Oriented so that the column finder lies clockwise of the row finder in image coordinates.
FinderTriple orient(const std::vector<FinderCentre>& c, int a, int b, int e) {
    const FinderCentre &A = c[static_cast<std::size_t>(a)], &B = c[static_cast<std::size_t>(b)], &E = c[static_cast<std::size_t>(e)];
    const double cross = (B.x - A.x) * (E.y - A.y) - (E.x - A.x) * (B.y - A.y);
    return cross > 0 ? FinderTriple{a, b, e} : FinderTriple{a, e, b};
}

// Whether the triangle of sides x, y, z (in any order) is certainly outside limits' leg length,
// leg ratio in pixels and corner angle, as measure() and within() would find them with the corner
// opposite the longest side: a few products on the distances, no division, with margins far above
// the rounding of either way. Only for candidates whose coordinates are all finite and within
// 2^20, so that the distances are that exact.
class QuickReject {
public:
    explicit QuickReject(const TripleLimits& limits)
        : minLeg_(limits.minLegPixels),
          ratio_(limits.legsInModules || !(limits.maxUnequal < 1) ? 0 : (1 + limits.maxUnequal) / (1 - limits.maxUnequal) * (1 + kMargin)),
          cosine_(limits.maxCosine) {}

    static bool tame(const FinderCentre& f) { return std::abs(f.x) <= kReach && std::abs(f.y) <= kReach; }

    // Without branches, so that a row of triples is weighed as fast as it is read.
    bool outside(double x, double y, double z) const {
        // The legs: the two shorter sides whichever the corner is.
        const double low = std::min(x, y), high = std::max(x, y);
        const double shortLeg = std::min(low, z), longLeg = std::max(low, std::min(high, z)), across = std::max(high, z);
        // Twice the corner's dot product by the cosine rule.
        const double a = shortLeg * shortLeg, b = longLeg * longLeg, c = across * across;
        const double dot2 = std::abs(a + b - c) - kMargin * (a + b + c);
        const bool unequal = (ratio_ > 0) & (longLeg > ratio_ * shortLeg);
        const bool skew = dot2 > 2 * cosine_ * shortLeg * longLeg * (1 + kMargin);
        // Below 1 pixel the margins are no longer far above the rounding.
        return (shortLeg < minLeg_) | ((shortLeg >= 1) & (unequal | skew));
    }

private:
    static constexpr double kReach = 1 << 20;
    static constexpr double kMargin = 1e-7;
    double minLeg_, ratio_, cosine_;
};

bool visitAsFound(const std::vector<FinderCentre>& list, const TriplePolicy& policy, int width, int height,
                  WorkBudget& budget, const std::function<bool(const FinderTriple&)>& visit) {
    const std::size_t n = list.size();
    if (n < 3 || n > asFoundLimit(width, height, budget)) return false;
    if (!budget.spend(16 * static_cast<std::int64_t>(n) * static_cast<std::int64_t>(n))) return false;
    std::vector<double> distances(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) distances[i * n + j] = distance(list[i], list[j]);
    const bool quickly = std::all_of(list.begin(), list.end(), QuickReject::tame);
    const QuickReject quick(policy.tight);
    // The quick test runs over a stretch of third candidates before any of them is measured.
    constexpr std::size_t kStretch = 64;
    bool away[kStretch] = {};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                const std::size_t slot = (k - j - 1) % kStretch;
                if (quickly && slot == 0) {
                    const double* fromI = &distances[i * n];
                    const double* fromJ = &distances[j * n];
                    const std::size_t count = std::min(kStretch, n - k);
                    for (std::size_t m = 0; m < count; ++m) away[m] = quick.outside(fromI[j], fromJ[k + m], fromI[k + m]);
                }
                if (!budget.spend(2)) return false;
                if (away[slot]) continue;
                const std::size_t a = cornerOpposite(i, j, k, distances[i * n + j], distances[j * n + k], distances[i * n + k]);
                const std::size_t b = a == i ? j : i, c = a == k ? j : k;
                if (!within(measure(list[a], list[b], list[c], distances[a * n + b], distances[a * n + c]), policy.tight)) continue;
                if (visit(orient(list, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)))) return true;
            }
    return false;
}

struct Ranked {
    FinderTriple triple;
    double key, second;  // smaller first
};

// Appends the triple with corner a when its shape is within the tight or the loose limits.
void weighRanked(const std::vector<FinderCentre>& c, const TriplePolicy& policy, int a, int b, int e, double penalty,
                 std::vector<Ranked>& out) {
    const FinderCentre &A = c[static_cast<std::size_t>(a)], &B = c[static_cast<std::size_t>(b)], &E = c[static_cast<std::size_t>(e)];
    const Shape s = measure(A, B, E, distance(A, B), distance(A, E));
    const bool tight = within(s, policy.tight);
    if (!tight && !(policy.loose.maxCosine > 0 && within(s, policy.loose))) return;
    // Finders seen often, square shape; a corner chosen by pixels alone and a loose shape count against.
    const double score = std::log(1.0 + A.hits + B.hits + E.hits) - 4 * s.cosine - 2 * s.unequalModules - penalty -
                         (tight ? 0 : 1);
    out.push_back({orient(c, a, b, e), -score, 0});
}

std::vector<Ranked> rankAll(const std::vector<FinderCentre>& c, const TriplePolicy& policy, WorkBudget& budget) {
    std::vector<Ranked> out;
    const int n = static_cast<int>(c.size());
    // Each triple weighed with both corners.
    if (!budget.spend(200 * static_cast<std::int64_t>(n) * n * n)) return out;
    const auto at = [&](int i) -> const FinderCentre& { return c[static_cast<std::size_t>(i)]; };
    const auto d = [&](int p, int q) { return distance(at(p), at(q)); };
    const auto modules = [&](int p, int q) { return 2 * d(p, q) / (at(p).moduleSize + at(q).moduleSize); };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double mij = modules(i, j), mjk = modules(j, k), mik = modules(i, k);
                const double pij = d(i, j), pjk = d(j, k), pik = d(i, k);
                const int byModules = cornerOpposite(i, j, k, mij, mjk, mik);
                const int byPixels = cornerOpposite(i, j, k, pij, pjk, pik);
                for (int corner : {byModules, byPixels}) {
                    weighRanked(c, policy, corner, corner == i ? j : i, corner == k ? j : k, corner == byModules ? 0.0 : 0.5, out);
                    if (byPixels == byModules) break;
                }
            }
    return out;
}

// The candidates filed in square cells, so that each corner's nearest mates are found by
// looking at the cells around it ring by ring, nearest first, rather than at every candidate
// within reach: on a sheet of codes or on noise the rings close long before the reach.
class MateCells {
public:
    explicit MateCells(const std::vector<FinderCentre>& list) {
        const std::size_t n = list.size();
        // Degenerate (NaN) candidates are filed in the first cell; they are no one's mates.
        double left = 0, right = 0, top = 0, bottom = 0;
        bool first = true;
        for (const FinderCentre& f : list) {
            if (!std::isfinite(f.x) || !std::isfinite(f.y)) continue;
            if (first) left = right = f.x, top = bottom = f.y, first = false;
            left = std::min(left, f.x), right = std::max(right, f.x);
            top = std::min(top, f.y), bottom = std::max(bottom, f.y);
        }
        left_ = left, top_ = top;
        // Cells of 32 pixels, or larger so that there are no more cells than a few a candidate.
        const double spanX = right - left, spanY = bottom - top;
        cell_ = 32;
        const double most = 4.0 * static_cast<double>(n) + 64;
        while ((spanX / cell_ + 1) * (spanY / cell_ + 1) > most) cell_ *= 2;
        columns_ = static_cast<int>(spanX / cell_) + 1;
        rows_ = static_cast<int>(spanY / cell_) + 1;
        start_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
        std::vector<std::size_t> cells(n);
        for (std::size_t i = 0; i < n; ++i) {
            cells[i] = index(columnOf(list[i].x), rowOf(list[i].y));
            ++start_[cells[i] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(n);
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < n; ++i) items_[fill[cells[i]]++] = i;
    }

    double cell() const { return cell_; }
    int columnOf(double x) const { return cellOf((x - left_) / cell_, columns_); }
    int rowOf(double y) const { return cellOf((y - top_) / cell_, rows_); }
    // Whether ring k around cell (cx, cy) meets the grid.
    bool ringInside(int cx, int cy, int k) const { return cx - k >= 0 || cy - k >= 0 || cx + k < columns_ || cy + k < rows_; }

    // Calls visit(i) for every candidate in the cells at Chebyshev distance k from (cx, cy);
    // returns the cells and candidates looked at.
    template <class Visit>
    std::int64_t forRing(int cx, int cy, int k, Visit visit) const {
        std::int64_t work = 0;
        const int y0 = std::max(0, cy - k), y1 = std::min(rows_ - 1, cy + k);
        for (int y = y0; y <= y1; ++y) {
            const bool edge = y == cy - k || y == cy + k;
            const int step = edge ? 1 : 2 * k;
            for (int x = cx - k; x <= cx + k; x += std::max(1, step)) {
                if (x < 0 || x >= columns_) continue;
                const std::size_t c = index(x, y);
                ++work;
                for (std::size_t j = start_[c]; j < start_[c + 1]; ++j, ++work) visit(items_[j]);
            }
        }
        return work;
    }

private:
    static int cellOf(double v, int cells) {
        if (!(v >= 0)) return 0;
        return v >= cells - 1 ? cells - 1 : static_cast<int>(v);
    }
    std::size_t index(int cx, int cy) const {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx);
    }

    double left_ = 0, top_ = 0, cell_ = 32;
    int columns_ = 1, rows_ = 1;
    std::vector<std::size_t> start_;  // candidates of cell c: items_[start_[c]] to items_[start_[c + 1]]
    std::vector<std::size_t> items_;
};

std::vector<Ranked> rankNearestMates(const std::vector<FinderCentre>& list, const TriplePolicy& policy, WorkBudget& budget) {
    std::vector<Ranked> out;
    const TripleLimits& limits = policy.tight;
    const std::size_t n = list.size();
    // Filing costs about what a visit does.
    if (!budget.spend(16 * static_cast<std::int64_t>(n))) return out;
    const MateCells cells(list);
    // Mates lie at most maxLegModules (A's + B's module size) / 2 away, and B's size is within
    // maxSizeRatio of A's.
    const double reachFactor = limits.maxLegModules * (1 + limits.maxSizeRatio) / 2;
    std::vector<std::pair<double, std::size_t>> near;  // squared distance, then distance; a heap while collected
    for (std::size_t a = 0; a < n; ++a) {
        if (!budget.spend(static_cast<std::int64_t>(kMates * kMates))) break;
        const FinderCentre& A = list[a];
        const double reach = reachFactor * A.moduleSize;
        near.clear();
        const auto consider = [&](std::size_t b) {
            const FinderCentre& B = list[b];
            if (std::abs(B.x - A.x) > reach || std::abs(B.y - A.y) > reach ||
                !(sizeRatio(A.moduleSize, B.moduleSize) < limits.maxSizeRatio))
                return;
            const double dx = B.x - A.x, dy = B.y - A.y, d2 = dx * dx + dy * dy;
            const double unit = (A.moduleSize + B.moduleSize) / 2;
            const double least = limits.minLegModules * unit, most = limits.maxLegModules * unit;
            if (!(d2 >= least * least && d2 <= most * most)) return;
            // The kMates nearest, ties to the earlier candidate: a heap with the farthest on top.
            const std::pair<double, std::size_t> mate{d2, b};
            if (near.size() == kMates) {
                if (!(mate < near.front())) return;
                std::pop_heap(near.begin(), near.end());
                near.back() = mate;
            } else {
                near.push_back(mate);
            }
            std::push_heap(near.begin(), near.end());
        };
        const int cx = cells.columnOf(A.x), cy = cells.rowOf(A.y);
        std::int64_t work = 0;
        for (int k = 0; cells.ringInside(cx, cy, k); ++k) {
            // Every candidate of ring k and beyond lies at least (k - 1) cells away.
            const double nearest = (k - 1) * cells.cell();
            if (k > 1 && (nearest > reach || (near.size() == kMates && nearest * nearest > near.front().first))) break;
            work += cells.forRing(cx, cy, k, consider);
        }
        // Units a candidate or cell looked at, as measured on noise (about 16 ns a visit).
        if (!budget.spend(16 * work)) break;
        std::sort(near.begin(), near.end());
        for (auto& [d, index] : near) d = std::sqrt(d);
        for (std::size_t i = 0; i < near.size(); ++i)
            for (std::size_t j = i + 1; j < near.size(); ++j) {
                const std::size_t b = near[i].second, c = near[j].second;
                const Shape s = measure(A, list[b], list[c], near[i].first, near[j].first);
                if (!within(s, limits)) continue;
                // Among triples about as square, the shorter legs first: on a sheet of codes, three
                // finders of neighbouring codes make as square a triple as one code's own, with
                // longer legs.
                const double error = s.cosine + s.unequalPixels + (s.sizeRatio - 1) / 2;
                out.push_back({orient(list, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)), std::floor(error / 0.05),
                               (s.legB + s.legC) / (A.moduleSize + list[b].moduleSize)});
            }
    }
    return out;
}

}  // namespace

std::size_t asFoundLimit(int width, int height, const WorkBudget& budget) {
    // Noise gives a candidate every few pixels: the table stays within 4 bytes a pixel.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    const double affordable = std::sqrt(static_cast<double>(budget.available()) / 16);
    return static_cast<std::size_t>(std::min(affordable, std::max(256.0, std::sqrt(pixels / 2))));
}

bool forEachTriple(const std::vector<FinderCentre>& candidates, const TriplePolicy& policy, int width, int height,
                   WorkBudget& budget, const std::function<bool(const FinderTriple&)>& visit) {
    if (policy.source == TripleSource::AsFound) return visitAsFound(candidates, policy, width, height, budget, visit);
    if (candidates.size() < 3) return false;
    std::vector<Ranked> ranked =
        policy.source == TripleSource::Ranked ? rankAll(candidates, policy, budget) : rankNearestMates(candidates, policy, budget);
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        return x.key < y.key || (x.key == y.key && x.second < y.second);
    });
    if (policy.maxTriples > 0 && ranked.size() > policy.maxTriples) ranked.resize(policy.maxTriples);
    for (const Ranked& r : ranked)
        if (visit(r.triple)) return true;
    return false;
}

}  // namespace qr
