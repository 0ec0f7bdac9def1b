#include <cstdio>
#include <cstdlib>
#include "qr/decode/fallback_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/perspective_grid.h"
#include "qr/decode/tolerant_finders.h"
#include "qr/decode/work_budget.h"

namespace qr {
namespace {

constexpr int kGridBudget = 120;     // grid reads for the whole search
constexpr int kGridsPerImage = 24;   // of which one thresholded image may use
constexpr int kTriplesPerImage = 30;  // triples tried per thresholded image
constexpr int kCandidates = 10;
constexpr std::size_t kStandardCandidates = 16;
// Pixel counts up to which an image gets the smoothed pass and both polarities.
constexpr std::size_t kLargestSmoothed = 1'100'000;
constexpr std::size_t kLargestTwoPolarity = 2'100'000;  // a full-HD screen
// Symbols with modules of one or two pixels are enlarged before a last search.
constexpr int kEnlargeBelow = 400;

// What the passes over every pixel cost, in work units a pixel (as measured at -O2).
constexpr std::int64_t kSumsCost = 2;
constexpr std::int64_t kLocalMeanCost = 3;
constexpr std::int64_t kGlobalCost = 2;
constexpr std::int64_t kSmoothCost = 4;
constexpr std::int64_t kFrameCost = 1;
constexpr std::int64_t kInvertCost = 1;
constexpr std::int64_t kEnlargeCost = 6;

std::int64_t passCost(const GrayImage& gray, std::int64_t unitsPerPixel) {
    return unitsPerPixel * static_cast<std::int64_t>(gray.width) * gray.height;
}

// Charges a whole pass before it runs; one that the budget cannot afford is neither run nor
// charged, so that no pass overshoots the budget by its own size.
bool affordPass(WorkBudget& work, std::int64_t units) { return units <= work.available() && work.spend(units); }

GrayImage invert(const GrayImage& gray) {
    GrayImage out = gray;
    for (std::uint8_t& p : out.pixels) p = static_cast<std::uint8_t>(255 - p);
    return out;
}

// Dark where a pixel lies below the mean of its (2 radius + 1)^2 window.
BinaryImage belowLocalMean(const GrayImage& gray, const GreySums& table, int radius) {
    BinaryImage image{gray.width, gray.height, std::vector<std::uint8_t>(gray.pixels.size(), 0)};
    const int w = gray.width, h = gray.height;
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        const std::uint32_t* top = table.sums.data() + static_cast<std::size_t>(y0) * stride;
        const std::uint32_t* bottom = table.sums.data() + static_cast<std::size_t>(y1 + 1) * stride;
        const std::uint64_t rows = static_cast<std::uint64_t>(y1 - y0 + 1);
        const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
            const std::uint64_t sum = static_cast<std::uint32_t>(bottom[x1 + 1] - bottom[x0] - top[x1 + 1] + top[x0]);
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            image.pixels[line + static_cast<std::size_t>(x)] = gray.pixels[line + static_cast<std::size_t>(x)] * area < sum ? 1 : 0;
        }
    }
    return image;
}

BinaryImage belowGlobal(const GrayImage& gray) {
    std::array<double, 256> hist{};
    for (std::uint8_t p : gray.pixels) hist[p] += 1;
    const double total = static_cast<double>(gray.pixels.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) sumAll += i * hist[static_cast<std::size_t>(i)];
    double weight = 0, sum = 0, best = -1;
    int threshold = 128;
    for (int t = 0; t < 255; ++t) {
        weight += hist[static_cast<std::size_t>(t)];
        sum += t * hist[static_cast<std::size_t>(t)];
        if (weight == 0 || weight == total) continue;
        const double m0 = sum / weight, m1 = (sumAll - sum) / (total - weight);
        const double between = weight * (total - weight) * (m0 - m1) * (m0 - m1);
        if (between > best) best = between, threshold = t;
    }
    BinaryImage image{gray.width, gray.height, std::vector<std::uint8_t>(gray.pixels.size(), 0)};
    for (std::size_t i = 0; i < gray.pixels.size(); ++i) image.pixels[i] = gray.pixels[i] <= threshold ? 1 : 0;
    return image;
}

// 3 x 3 box filter, against noise.
GrayImage smooth(const GrayImage& gray, const GreySums& table) {
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    const auto t = [&](int x, int y) { return table.sums[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - 1), y1 = std::min(h - 1, y + 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - 1), x1 = std::min(w - 1, x + 1);
            const std::uint32_t sum = t(x1 + 1, y1 + 1) - t(x0, y1 + 1) - t(x1 + 1, y0) + t(x0, y0);
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>((x1 - x0 + 1) * (y1 - y0 + 1)));
        }
    }
    return out;
}

// Twice the size, bilinear, so that modules of one or two pixels show clean runs.
GrayImage enlarge(const GrayImage& gray) {
    GrayImage out;
    out.width = 2 * gray.width;
    out.height = 2 * gray.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    GreySums none;
    const GreyView view{gray, none};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::lround(view.sample((x + 0.5) / 2, (y + 0.5) / 2)));
    return out;
}

struct Triple {
    int corner, column, row;
    double score;
};

// Appends the triple with corner a when its finders could be a symbol's: within the tight limits,
// or (strongly tilted symbols) within loose ones, ranked after every tight triple.
void weighTriple(const std::vector<FinderCandidate>& c, int a, int b, int e, double penalty, std::vector<Triple>& triples) {
    const FinderCandidate &A = c[static_cast<std::size_t>(a)], &B = c[static_cast<std::size_t>(b)], &E = c[static_cast<std::size_t>(e)];
    const double lab = std::hypot(B.x - A.x, B.y - A.y), lae = std::hypot(E.x - A.x, E.y - A.y);
    const double legB = 2 * lab / (A.moduleSize + B.moduleSize), legE = 2 * lae / (A.moduleSize + E.moduleSize);
    const double sizes[3] = {A.moduleSize, B.moduleSize, E.moduleSize};
    const double small = *std::min_element(sizes, sizes + 3), large = *std::max_element(sizes, sizes + 3);
    if (std::min(lab, lae) < 10 * small) return;  // finders 7 modules wide cannot overlap
    const double cross = (B.x - A.x) * (E.y - A.y) - (E.x - A.x) * (B.y - A.y);
    const double cosine = ((B.x - A.x) * (E.x - A.x) + (B.y - A.y) * (E.y - A.y)) / (lab * lae);
    const double legRatio = std::max(legB, legE) / std::min(legB, legE);
    const bool tight = large <= 2 * small && legRatio <= 1.5 && std::abs(cosine) <= 0.35;
    if (!tight && (large > 3 * small || legRatio > 2.5 || std::abs(cosine) > 0.8)) return;
    double score = std::log(1.0 + A.hits + B.hits + E.hits) - 4 * std::abs(cosine) -
                   2 * std::abs(legB - legE) / (legB + legE) - penalty;
    if (!tight) score -= 1;
    if (cross > 0) triples.push_back({a, b, e, score});
    else triples.push_back({a, e, b, score});
}

// Plausible corners of a square symbol, best first: legs of similar length at nearly a right angle.
// Distances are compared in modules, each measured with the sizes of the finders at its ends, so
// that foreshortening neither picks the wrong corner nor makes the legs look unequal.
std::vector<Triple> rankTriples(const std::vector<FinderCandidate>& c) {
    std::vector<Triple> triples;
    const int n = static_cast<int>(c.size());
    const auto at = [&](int i) -> const FinderCandidate& { return c[static_cast<std::size_t>(i)]; };
    const auto d = [&](int p, int q) { return std::hypot(at(p).x - at(q).x, at(p).y - at(q).y); };
    // A distance in modules, with the mean size of the two finders.
    const auto modules = [&](int p, int q) { return 2 * d(p, q) / (at(p).moduleSize + at(q).moduleSize); };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                // The corner lies opposite the longest side in modules; where foreshortening makes
                // that another side than the longest in pixels, both corners are weighed.
                const double mij = modules(i, j), mjk = modules(j, k), mik = modules(i, k);
                const double pij = d(i, j), pjk = d(j, k), pik = d(i, k);
                const int byModules = mjk >= mij && mjk >= mik ? i : mik >= mij && mik >= mjk ? j : k;
                const int byPixels = pjk >= pij && pjk >= pik ? i : pik >= pij && pik >= pjk ? j : k;
                for (int corner : {byModules, byPixels}) {
                    const int a = corner, b = corner == i ? j : i, e = corner == k ? j : k;
                    weighTriple(c, a, b, e, corner == byModules ? 0.0 : 0.5, triples);
                    if (byPixels == byModules) break;
                }
            }
    std::stable_sort(triples.begin(), triples.end(), [](const Triple& x, const Triple& y) { return x.score > y.score; });
    if (triples.size() > static_cast<std::size_t>(kTriplesPerImage)) triples.resize(static_cast<std::size_t>(kTriplesPerImage));
    return triples;
}

// Each thresholded image gets its share of the budget, so that false finders in one
// (text in the negative of a page) cannot starve the others.
bool searchBinary(const GreyView& view, const BinaryImage& binary, int& budget, WorkBudget& work, DecodeResult& result,
                  SearchNotes& notes) {
    const std::vector<FinderCandidate> candidates = findTolerantFinders(binary, kCandidates, work);
    if (candidates.size() < 3 || work.spent()) return false;
    if (std::count_if(candidates.begin(), candidates.end(), [](const FinderCandidate& f) { return f.crossings > 0; }) >= 3)
        notes.findersSeen = true;
    // At most 120 triples of 10 candidates, each weighed with both corners.
    if (!work.spend(200 * static_cast<std::int64_t>(candidates.size()) * static_cast<std::int64_t>(candidates.size()) *
                    static_cast<std::int64_t>(candidates.size())))
        return false;
    int share = std::min(budget, kGridsPerImage);
    budget -= share;
    const auto near = [](const FinderCandidate& p, const FinderCandidate& q) {
        return std::hypot(p.x - q.x, p.y - q.y) <= std::max(p.moduleSize, q.moduleSize);
    };
    for (const Triple& t : rankTriples(candidates)) {
        if (share <= 0) return false;
        const FinderCandidate& corner = candidates[static_cast<std::size_t>(t.corner)];
        const FinderCandidate& column = candidates[static_cast<std::size_t>(t.column)];
        const FinderCandidate& row = candidates[static_cast<std::size_t>(t.row)];
        if (std::any_of(notes.unreadSymbols.begin(), notes.unreadSymbols.end(), [&](const auto& seen) {
                return near(corner, seen[0]) && near(column, seen[1]) && near(row, seen[2]);
            }))
            continue;
        --share;  // the side search samples modules too
        if (readPerspectiveSymbol(view, binary, candidates[static_cast<std::size_t>(t.corner)],
                                  candidates[static_cast<std::size_t>(t.column)],
                                  candidates[static_cast<std::size_t>(t.row)], share, work, result, notes))
            return true;
    }
    budget += share;
    return false;
}

// A frame darker than the whole suggests light modules on a dark ground.
bool darkFrame(const GrayImage& gray) {
    const int w = gray.width, h = gray.height, band = std::max(1, std::min(w, h) / 50);
    std::uint64_t frame = 0, all = 0, frameCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t p = gray.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            all += p;
            if (x < band || y < band || x >= w - band || y >= h - band) frame += p, ++frameCount;
        }
    return frame * gray.pixels.size() < all * frameCount;
}

// The standard thresholds and finder search on the negative, where few candidates keep the
// triple search short (its cost grows with the cube of their number), within a quarter of
// what is left of the budget. A scan that finds too many candidates stops there.
bool standardSearch(const GrayImage& image, DecodeResult& result, WorkBudget& work) {
    const WorkBudget::Reserve rest(work, work.available() - work.available() / 4);
    for (int percent : {88, 94, 80}) {
        if (!affordPass(work, passCost(image, 1))) return false;
        const BinaryImage binary = binarize(image, percent);
        const std::vector<FinderCentre> candidates = findFinderCentres(binary, work, kStandardCandidates);
        if (candidates.size() <= kStandardCandidates && readFinderTriples(binary, candidates, result, work)) return true;
        if (work.spent()) return false;
    }
    return false;
}

// How much of the harder search an image gets: all of it for selections around a code, less
// for whole screens, which it passes over a dozen times otherwise.
enum class Effort { Full, NoSmoothing, OnePolarity, Enlarged };

// afterFirst: the local-mean pass has run already; the others follow.
bool searchOne(const GrayImage& image, Effort effort, int& budget, WorkBudget& work, DecodeResult& result, SearchNotes& notes,
               bool afterFirst = false) {
    if (!affordPass(work, passCost(image, afterFirst ? kSumsCost : kSumsCost + kLocalMeanCost))) return false;
    const GreySums table = buildGreySums(image);
    const GreyView view{image, table};
    const int radius = std::clamp(std::min(image.width, image.height) / 6, 8, 200);
    if (!afterFirst && searchBinary(view, belowLocalMean(image, table, radius), budget, work, result, notes)) return true;
    if (effort == Effort::OnePolarity) return false;
    if (!affordPass(work, passCost(image, kGlobalCost))) return false;
    if (searchBinary(view, belowGlobal(image), budget, work, result, notes)) return true;
    if (effort != Effort::Full) return false;
    if (!affordPass(work, passCost(image, kSmoothCost + kSumsCost + kLocalMeanCost))) return false;
    const GrayImage soft = smooth(image, table);
    const GreySums softTable = buildGreySums(soft);
    return searchBinary(view, belowLocalMean(soft, softTable, std::max(4, radius / 2)), budget, work, result, notes);
}

// Light-on-dark symbols are read from the negative; first when the frame is dark. Once one
// polarity has shown a symbol that did not read, the other is not searched: its finders would
// be the symbol's light modules.
bool searchBothPolarities(const GrayImage& gray, Effort effort, int& budget, WorkBudget& work, DecodeResult& result,
                          SearchNotes& notes) {
    if (!affordPass(work, passCost(gray, kFrameCost))) return false;
    const bool negativeFirst = darkFrame(gray);
    const bool standard = effort == Effort::Full || effort == Effort::NoSmoothing;
    if (!negativeFirst && searchOne(gray, effort, budget, work, result, notes)) return true;
    if (negativeFirst) {
        // A dark frame may be the table around a photographed page: one pass over the image as
        // it is comes first, and the negative is left out when that shows a symbol.
        if (searchOne(gray, Effort::OnePolarity, budget, work, result, notes)) return true;
        if (notes.symbolSeen)
            return effort != Effort::OnePolarity && searchOne(gray, effort, budget, work, result, notes, true);
    }
    if ((effort == Effort::OnePolarity && !negativeFirst) || notes.symbolSeen) return false;
    if (!affordPass(work, passCost(gray, kInvertCost))) return false;
    const GrayImage negative = invert(gray);
    if (standard && standardSearch(negative, result, work)) return true;
    if (searchOne(negative, effort, budget, work, result, notes)) return true;
    return negativeFirst && effort != Effort::OnePolarity && !notes.symbolSeen &&
           searchOne(gray, effort, budget, work, result, notes, true);
}

}  // namespace

bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& work) {
    if (gray.width < 21 || gray.height < 21) return false;
    if (gray.pixels.size() / static_cast<std::size_t>(gray.width) < static_cast<std::size_t>(gray.height)) return false;
    const std::size_t pixels = gray.pixels.size();
    const Effort effort = pixels <= kLargestSmoothed ? Effort::Full
                          : pixels <= kLargestTwoPolarity ? Effort::NoSmoothing
                                                         : Effort::OnePolarity;
    int budget = kGridBudget;
    if (work.spent()) return false;
    SearchNotes notes;
    if (searchBothPolarities(gray, effort, budget, work, result, notes)) return true;
    // Enlarging helps where modules are too small for finders to show; not once finders did.
    if (std::max(gray.width, gray.height) < kEnlargeBelow && !notes.symbolSeen && !notes.findersSeen) {
        budget = std::max(budget, kGridBudget / 3);
        // Four output pixels a pixel, each a bilinear sample.
        if (!affordPass(work, passCost(gray, 4 * kEnlargeCost))) return false;
        if (searchBothPolarities(enlarge(gray), Effort::Enlarged, budget, work, result, notes)) {
            // Corners were found in the enlarged image.
            for (PixelPoint& corner : result.corners) corner = {corner.x / 2, corner.y / 2};
            return true;
        }
    }
    return false;
}

}  // namespace qr
