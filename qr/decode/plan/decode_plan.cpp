#include "qr/decode/plan/decode_plan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "qr/decode/locate/finder_search.h"
#include "qr/decode/locate/finder_triples.h"
#include "qr/decode/sample/grid_sampling.h"
#include "qr/decode/sample/perspective_grid.h"
#include "qr/decode/locate/tolerant_finders.h"
#include "qr/geom/binarize.h"
#include "qr/geom/grey_sums.h"
#include "qr/geom/grey_view.h"
#include "qr/geom/image_variants.h"

namespace qr {
namespace {

using enum Source;
using enum Polarity;
using enum Threshold;
using enum FinderScan;
using enum Sampler;

constexpr std::size_t kAny = 0;
constexpr std::size_t kFullHd = 2'100'000;   // a full-HD screen
constexpr std::size_t kPhoto = 1'100'000;    // a selection around a code, a photo
constexpr std::size_t kTiny = 160'000;       // below 400 x 400, enlarged before a last search

// The triples the first threshold tries on a photo before the wide window's pass, where the
// texture of a photograph makes thousands that read nothing the wide window does not: about as
// many as cost what that pass's threshold and scan cost (measured: a failed triple about 2,400
// instructions, the pass about 20 a pixel); on the corpus the symbols of screens among text read
// by the 3,801st triple at 786,000 pixels. After the many-symbol triples, which read those
// first, kQuickTriples: the symbols read then (large ones among text) by the 141st at the latest.
constexpr std::size_t kPixelsPerTriple = 128;
constexpr std::size_t kQuickTriples = 256;

// The plan, in order. A search ends at the first grid that reads; a pass whose image is larger
// than its limit is skipped, as are the passes of one polarity once the other has shown a
// symbol (three outlined finders with timing patterns) that did not read: its finders would be
// that symbol's light modules. The sharpened image is searched only when no symbol showed, the
// doubled one only when nothing at its own size looked like finders.
constexpr Pass kPlan[] = {
    // image    polarity  threshold      %    finders   sampler     largest  share grids
    {Given,     AsIs,     LocalMean,     88,  Standard, Affine,     kAny,    0.5,  0},
    {Given,     AsIs,     LocalMean,     94,  Standard, Affine,     kAny,    0.5,  0},
    {Given,     AsIs,     LocalMean,     80,  Standard, Affine,     kAny,    0.5,  0},
    // The harder passes: blurred, tilted, curved, noisy, unevenly lit, light-on-dark symbols.
    {Given,     AsIs,     WideLocalMean, 100, Tolerant, Projective, kAny,    0,    24},
    {Given,     Negative, LocalMean,     88,  Standard, Affine,     kFullHd, 0.25, 0},
    {Given,     Negative, LocalMean,     94,  Standard, Affine,     kFullHd, 0.25, 0},
    {Given,     Negative, LocalMean,     80,  Standard, Affine,     kFullHd, 0.25, 0},
    {Sharpened, AsIs,     WideLocalMean, 100, Tolerant, Projective, kPhoto,  0,    24},
    {Sharpened, AsIs,     Global,        100, Tolerant, Projective, kPhoto,  0,    24},
    {Given,     Negative, WideLocalMean, 100, Tolerant, Projective, kFullHd, 0,    24},
    {Given,     AsIs,     Global,        100, Tolerant, Projective, kFullHd, 0,    24},
    {Given,     Negative, Global,        100, Tolerant, Projective, kFullHd, 0,    24},
    {Given,     AsIs,     Smoothed,      100, Tolerant, Projective, kPhoto,  0,    24},
    {Given,     Negative, Smoothed,      100, Tolerant, Projective, kPhoto,  0,    24},
    // The standard window, where the wide one joins a finder to the dark around it: with the
    // grids the passes above left, for one triple.
    {Given,     AsIs,     LocalMean,     88,  Tolerant, Projective, kAny,    0,    6},
    {Doubled,   AsIs,     WideLocalMean, 100, Tolerant, Projective, kTiny,   0,    24},
    {Doubled,   Negative, WideLocalMean, 100, Tolerant, Projective, kTiny,   0,    24},
    {Doubled,   AsIs,     Global,        100, Tolerant, Projective, kTiny,   0,    24},
    {Doubled,   Negative, Global,        100, Tolerant, Projective, kTiny,   0,    24},
};
constexpr std::size_t kStandardPassCount = 3;
static_assert(std::size(kPlan) <= 32, "a PassSet holds every pass");

constexpr int kGridBudget = 120;      // grid reads of all Tolerant passes of one search
constexpr int kDoubledGrids = 40;     // the doubled image gets at least these
constexpr int kTolerantCandidates = 10;
constexpr std::size_t kNegativeCandidates = 16;  // Standard scans of the negative stop above these

// What the passes over every pixel cost, in work units a pixel (as measured at -O2).
constexpr std::int64_t kLocalMeanCost = 1;
constexpr std::int64_t kSumsCost = 2;
constexpr std::int64_t kGlobalCost = 2;
constexpr std::int64_t kSmoothCost = 4;
constexpr std::int64_t kInvertCost = 1;
constexpr std::int64_t kDoubleCost = 6;
constexpr std::int64_t kSharpenCost = 4;

// The projective sampler's costs and limits.
constexpr ProjectiveLimits kProjective = {
    .shortestLeg = 14,
    // Twelve edge walks of up to 16 steps a module.
    .edgeWalkUnits = 96, .edgeWalkUnitsPerPixel = 64,
    // Probes of five bilinear samples.
    .probeUnits = 25, .probesPerModule = 16, .probesPerSide = 100,
    .finderContrast = 8,
    .timingToSearch = 0.55,
    .reachMost = 16, .reachBase = 2, .reachPerModule = 0.2,
    .fittedReachBase = 4, .fittedReachPerModule = 0.05,
    .scoreToRead = 0.62,
    .mappingsPerSide = 2,
    .readUnitsPerModule = 55,
};

std::int64_t pixelsOf(const GrayImage& gray) { return static_cast<std::int64_t>(gray.width) * gray.height; }

// Charges a whole pass before it runs; one that the budget cannot afford is neither run nor
// charged, so that no pass overshoots the budget by its own size.
bool afford(WorkBudget& budget, std::int64_t units) { return units <= budget.available() && budget.spend(units); }

// A version of the image, made and summed when a pass first needs it. The negative of the image
// as given is charged for when its first pass runs, but its thresholds come straight from the
// image as given, and it is made only when a pass samples its greys.
struct Version {
    std::optional<GrayImage> own;  // empty for the image as given
    const GrayImage* gray = nullptr;
    std::optional<GreySums> sums;
    bool charged = false;
};

struct Search {
    WorkBudget& budget;
    DecodeResult& result;
    const GrayImage& input;
    std::array<Version, 6> versions;  // source * 2 + polarity
    int grids = kGridBudget;
    SearchNotes notes;
    std::array<bool, 2> symbolSeen{};  // by polarity
    std::vector<PassCandidates>* seen = nullptr;  // candidates of the passes run, when asked for
    PassSet omitted = 0;
    std::optional<std::array<double, 256>> histogram = std::nullopt;  // of the image as given
    int threads = 1;  // for the thresholds
    // The pixels of the last pass's threshold, taken by the next one; dropped before anything
    // else is made, so that the search never holds more than it did without them. The caller's,
    // when it made the image's standard thresholds.
    HeldThresholds* shared = nullptr;
    HeldThresholds own = {};
    HeldThresholds& held() { return shared ? *shared : own; }
    // The first pass's triples up to firstLook, and where they stopped, to go on from there.
    std::size_t firstLook = SIZE_MAX;
    struct Tail {
        std::vector<FinderCentre> candidates;
        std::size_t from = 0;
    };
    std::optional<Tail> tail = std::nullopt;
};

// Candidates of a pass over the image as given or over the doubled one, in the given image's pixels.
void note(Search& s, const Pass& pass, const std::vector<FinderCentre>& candidates, bool full) {
    if (!s.seen) return;
    PassCandidates& seen = s.seen->emplace_back();
    seen.full = full;
    seen.pass = static_cast<std::size_t>(&pass - kPlan);
    for (FinderCentre f : candidates) {
        if (pass.image == Doubled) f.x /= 2, f.y /= 2, f.moduleSize /= 2;
        seen.candidates.push_back(f);
    }
}

constexpr std::size_t versionIndex(Source image, Polarity polarity) {
    return static_cast<std::size_t>(image) * 2 + static_cast<std::size_t>(polarity);
}

Version& versionOf(Search& s, Source image, Polarity polarity) { return s.versions[versionIndex(image, polarity)]; }

const GreySums* sumsFor(Search& s, Source image, Polarity polarity);

// Whether a pass over this version can run, charging for the version the first time.
bool ready(Search& s, Source image, Polarity polarity) {
    Version& v = versionOf(s, image, polarity);
    if (v.gray || v.charged) return true;
    if (image != Given) s.held().drop();
    if (image == Given && polarity == AsIs) {
        v.gray = &s.input;
    } else if (image == Given) {
        if (!afford(s.budget, kInvertCost * pixelsOf(s.input))) return false;
        v.charged = true;
    } else if (polarity == Negative) {
        if (!ready(s, image, AsIs)) return false;
        const GrayImage* base = versionOf(s, image, AsIs).gray;
        if (!afford(s.budget, kInvertCost * pixelsOf(*base))) return false;
        v.own = negativeOf(*base);
        v.gray = &*v.own;
    } else if (image == Sharpened) {
        ready(s, Given, AsIs);
        const GreySums* sums = sumsFor(s, Given, AsIs);
        if (!sums || !afford(s.budget, kSharpenCost * pixelsOf(s.input))) return false;
        v.own = sharpened(s.input, *sums);
        v.gray = &*v.own;
    } else {
        // Four output pixels a pixel, each a bilinear sample.
        if (!afford(s.budget, 4 * kDoubleCost * pixelsOf(s.input))) return false;
        v.own = enlarged(s.input);
        v.gray = &*v.own;
    }
    return true;
}

// The grey image of a version that is ready, the negative made now if it was only charged for.
const GrayImage& greyFor(Search& s, Source image, Polarity polarity) {
    Version& v = versionOf(s, image, polarity);
    if (!v.gray) {
        s.held().drop();
        v.own = negativeOf(s.input);
        v.gray = &*v.own;
    }
    return *v.gray;
}

const GreySums* sumsFor(Search& s, Source image, Polarity polarity) {
    Version& v = versionOf(s, image, polarity);
    if (!v.sums) {
        // The doubled image has four pixels to each of the image as given.
        const std::int64_t pixels = pixelsOf(s.input) * (image == Doubled ? 4 : 1);
        if (!(v.gray || v.charged) || !afford(s.budget, kSumsCost * pixels)) return nullptr;
        s.held().drop();
        v.sums = buildGreySums(greyFor(s, image, polarity));
    }
    return &*v.sums;
}

int wideRadius(const GrayImage& gray) { return std::clamp(std::min(gray.width, gray.height) / 6, 8, 200); }

// The window of a LocalMean or WideLocalMean pass over gray (as is).
HeldThresholds::Plane planeOf(const Pass& pass, const GrayImage& gray) {
    if (pass.threshold == WideLocalMean) return {100, wideRadius(gray), false};
    return {pass.percent, windowRadius(gray.width, gray.height), false};
}

// The thresholds of the image as given that the passes after pass index may ask for, of the
// standard window as its own: none after the first pass, which on screens with symbols usually
// reads them all. Those of the negative only when negatives (its thresholds come from the image
// as given), and from a pass over the image as is only on screens: a selection or a photo is
// read by the wide window often, before the negative's passes.
std::vector<HeldThresholds::Plane> planesAlong(std::size_t index, const GrayImage& input, PassSet omitted, bool negatives) {
    std::vector<HeldThresholds::Plane> along;
    if (index == 0 || kPlan[index].threshold != LocalMean) return along;
    negatives = negatives && (kPlan[index].polarity == Negative || input.pixels.size() > kPhoto);
    const int radius = planeOf(kPlan[index], input).radius;
    for (std::size_t i = index + 1; i < std::size(kPlan); ++i) {
        const Pass& pass = kPlan[i];
        if (pass.image != Given || pass.threshold != LocalMean) continue;
        if ((omitted >> i & 1) || (pass.largestImage != kAny && input.pixels.size() > pass.largestImage)) continue;
        if (pass.polarity == Negative && !negatives) continue;
        HeldThresholds::Plane plane = planeOf(pass, input);
        plane.negative = pass.polarity == Negative;
        if (plane.radius == radius && std::find(along.begin(), along.end(), plane) == along.end()) along.push_back(plane);
    }
    return along;
}

const std::array<double, 256>& histogramOf(Search& s) {
    if (!s.histogram) s.histogram = greyHistogram(s.input, s.threads);
    return *s.histogram;
}

std::optional<BinaryImage> thresholdFor(Search& s, const Pass& pass) {
    const Version& v = versionOf(s, pass.image, pass.polarity);
    // The negative of the image as given, not made: its thresholds from the image as given.
    const bool fromAsIs = pass.image == Given && pass.polarity == Negative && !v.gray;
    const GrayImage& gray = fromAsIs ? s.input : *v.gray;
    const std::int64_t pixels = pixelsOf(gray);
    switch (pass.threshold) {
        case LocalMean:
        case WideLocalMean: {
            if (!afford(s.budget, kLocalMeanCost * pixels)) return std::nullopt;
            const HeldThresholds::Plane plane = planeOf(pass, gray);
            if (&gray == &s.input) {
                const bool negatives = !versionOf(s, Given, Negative).gray;
                const std::vector<HeldThresholds::Plane> along = planesAlong(static_cast<std::size_t>(&pass - kPlan), s.input, s.omitted, negatives);
                return s.held().localMean(gray, {plane.percent, plane.radius, fromAsIs}, along, s.threads);
            }
            return binarize(gray, plane.percent, plane.radius, s.threads, s.held().take());
        }
        case Global:
            if (!afford(s.budget, kGlobalCost * pixels)) return std::nullopt;
            // One histogram of the image as given serves both polarities.
            if (fromAsIs) return binarizeGlobalNegative(gray, histogramOf(s), s.threads, s.held().take());
            if (pass.image == Given && pass.polarity == AsIs) return binarizeGlobal(gray, histogramOf(s), s.threads, s.held().take());
            return binarizeGlobal(gray, greyHistogram(gray, s.threads), s.threads, s.held().take());
        case Smoothed: {
            const GreySums* sums = sumsFor(s, pass.image, pass.polarity);
            if (!sums || !afford(s.budget, (kSmoothCost + kLocalMeanCost) * pixels)) return std::nullopt;
            const GrayImage& grey = greyFor(s, pass.image, pass.polarity);
            return binarize(smoothed(grey, *sums), 100, std::max(4, wideRadius(grey) / 2), s.threads, s.held().take());
        }
    }
    return std::nullopt;
}

// Finder candidates of a Standard scan, the first seen up to limit; none when more than a
// fixed limit showed.
std::vector<FinderCentre> standardCandidates(const BinaryImage& binary, WorkBudget& budget, std::size_t limit, bool fixed) {
    std::vector<FinderCentre> list = findFinderCentres(binary, budget, limit);
    if (list.size() > limit) {
        if (fixed) return {};
        list.resize(limit);
    }
    return list;
}

bool readAffine(const BinaryImage& binary, const std::vector<FinderCentre>& list, DecodeResult& result, WorkBudget& budget) {
    std::optional<std::size_t> stopped;
    return readAffineTriples(binary, list, result, budget, {}, stopped);
}

// locateSymbol over the triples in range: candidates receives the candidates it took, stopped
// where it stopped (readAffineTriples).
bool locateInRange(const BinaryImage& image, DecodeResult& result, WorkBudget& budget, TripleRange range,
                   std::vector<FinderCentre>& candidates, std::optional<std::size_t>& stopped) {
    // More candidates than the triple search takes are never used, so the scan stops there and
    // the search takes those first seen.
    candidates = standardCandidates(image, budget, asFoundLimit(image.width, image.height, budget), false);
    return readAffineTriples(image, candidates, result, budget, range, stopped);
}

// A Tolerant pass: its share of the grids, so that false finders in one image (text in the
// negative of a page) cannot starve the others.
bool readProjective(Search& s, const Pass& pass, const BinaryImage& binary) {
    const std::vector<FinderCentre> candidates = findTolerantFinders(binary, kTolerantCandidates, s.budget);
    note(s, pass, candidates, candidates.size() >= static_cast<std::size_t>(kTolerantCandidates) || s.budget.spent());
    if (candidates.size() < 3 || s.budget.spent()) return false;
    if (std::count_if(candidates.begin(), candidates.end(), [](const FinderCentre& f) { return f.crossings > 0; }) >= 3)
        s.notes.findersSeen = true;
    const GreySums* sums = sumsFor(s, pass.image, pass.polarity);
    if (!sums) return false;
    const GreyView view{greyFor(s, pass.image, pass.polarity), *sums};
    int share = std::min(s.grids, pass.grids);
    s.grids -= share;
    const auto near = [](const FinderCentre& p, const FinderCentre& q) {
        return std::hypot(p.x - q.x, p.y - q.y) <= std::max(p.moduleSize, q.moduleSize);
    };
    bool read = false;
    forEachTriple(candidates, kTolerantTriples, binary.width, binary.height, s.budget, [&](const FinderTriple& t) {
        if (share <= 0) return true;
        const FinderCentre& corner = candidates[static_cast<std::size_t>(t.corner)];
        const FinderCentre& column = candidates[static_cast<std::size_t>(t.column)];
        const FinderCentre& row = candidates[static_cast<std::size_t>(t.row)];
        if (std::any_of(s.notes.unreadSymbols.begin(), s.notes.unreadSymbols.end(), [&](const auto& seen) {
                return near(corner, seen[0]) && near(column, seen[1]) && near(row, seen[2]);
            }))
            return false;
        --share;  // the side search samples modules too
        read = readPerspectiveSymbol(view, binary, corner, column, row, kProjective, share, s.budget, s.result, s.notes);
        return read;
    });
    s.grids += share;
    return read;
}

bool searchBinary(Search& s, const Pass& pass, const BinaryImage& binary);

bool runPass(Search& s, const Pass& pass) {
    if (!ready(s, pass.image, pass.polarity)) return false;
    std::optional<BinaryImage> binary = thresholdFor(s, pass);
    if (!binary) return false;
    const bool read = searchBinary(s, pass, *binary);
    s.held().giveBack(std::move(*binary));
    return read;
}

bool searchBinary(Search& s, const Pass& pass, const BinaryImage& binary) {
    if (pass.finders == Standard) {
        if (pass.polarity == AsIs) {
            // The first pass on a photo takes its first look only; the rest of its triples wait.
            std::vector<FinderCentre> candidates;
            std::optional<std::size_t> stopped;
            if (locateInRange(binary, s.result, s.budget, {0, &pass == kPlan ? s.firstLook : SIZE_MAX}, candidates, stopped)) return true;
            if (stopped) s.tail = Search::Tail{std::move(candidates), *stopped};
            return false;
        }
        // The negative of a page of text shows many candidates, and its triples cost their cube.
        std::vector<FinderCentre> candidates = findFinderCentres(binary, s.budget, kNegativeCandidates);
        const bool tooMany = candidates.size() > kNegativeCandidates;
        if (tooMany) candidates.clear();
        note(s, pass, candidates, tooMany || s.budget.spent());
        return readAffine(binary, candidates, s.result, s.budget);
    }
    const bool seen = s.notes.symbolSeen;
    const bool read = readProjective(s, pass, binary);
    if (s.notes.symbolSeen && !seen) s.symbolSeen[static_cast<std::size_t>(pass.polarity)] = true;
    return read;
}

// The first pass's triples from where they stopped, over its threshold again.
bool runTail(Search& s) {
    const Search::Tail tail = std::move(*s.tail);
    s.tail.reset();
    std::optional<BinaryImage> binary = thresholdFor(s, kPlan[0]);
    if (!binary) return false;
    std::optional<std::size_t> stopped;
    const bool read = readAffineTriples(*binary, tail.candidates, s.result, s.budget, {tail.from, SIZE_MAX}, stopped);
    s.held().giveBack(std::move(*binary));
    return read;
}

bool skipped(const Search& s, const Pass& pass) {
    if (s.omitted >> static_cast<std::size_t>(&pass - kPlan) & 1) return true;
    const std::size_t pixels = s.input.pixels.size();
    if (pass.largestImage != kAny && pixels > pass.largestImage) return true;
    if (s.symbolSeen[pass.polarity == AsIs ? 1 : 0]) return true;
    // A Tolerant pass with no grid left to read would only scan.
    if (pass.finders == Tolerant && s.grids <= 0) return true;
    // Sharpening helps where blur has filled the finders' light rings, not once a symbol showed.
    if (pass.image == Sharpened && s.notes.symbolSeen) return true;
    // Loose finders in the standard window are for finders the wider thresholds lost: where
    // they showed finders but no symbol.
    if (pass.finders == Tolerant && pass.threshold == LocalMean && (s.notes.symbolSeen || !s.notes.findersSeen)) return true;
    return pass.image == Doubled && (s.notes.symbolSeen || s.notes.findersSeen);
}

// After the last pass of the plan that looks at a version of the image (or makes one from it),
// the version goes, so that the search holds only the images and sums still to be used.
void release(Search& s, std::size_t done) {
    static const std::array<std::size_t, 6> lastUse = [] {
        std::array<std::size_t, 6> last{};
        for (std::size_t i = 0; i < std::size(kPlan); ++i)
            last[versionIndex(kPlan[i].image, kPlan[i].polarity)] = i;
        // A negative is made from its image as is, the sharpened image from the given one's sums.
        for (std::size_t v = 0; v < last.size(); v += 2) last[v] = std::max(last[v], last[v + 1]);
        last[versionIndex(Given, AsIs)] = std::max(last[versionIndex(Given, AsIs)], last[versionIndex(Sharpened, AsIs)]);
        return last;
    }();
    for (std::size_t v = 0; v < lastUse.size(); ++v) {
        if (lastUse[v] != done) continue;
        if (v == 0) s.versions[v].sums.reset();  // the image itself is the caller's
        else s.versions[v] = {};
    }
}

// The order the passes run in: the plan's, except that on images up to a photo's size, where
// the first threshold reads nothing, the wide window's projective pass comes before the other
// standard thresholds: on photographs those read almost nothing and the wide window reads most.
constexpr std::size_t kProjectiveFirst = kStandardPassCount;
static_assert(kPlan[kProjectiveFirst].threshold == WideLocalMean && kPlan[kProjectiveFirst].image == Given &&
              kPlan[kProjectiveFirst].polarity == AsIs);

std::size_t planIndex(std::size_t position, bool projectiveFirst) {
    if (!projectiveFirst || position == 0 || position > kProjectiveFirst) return position;
    return position == 1 ? kProjectiveFirst : position - 1;
}

// Runs passes [first, last) of the plan, in the order above; consecutive Standard passes share
// their part of the budget.
bool runPasses(Search& s, std::size_t first, std::size_t last) {
    const bool reordered = first == 0 && last > kProjectiveFirst && projectiveFirst(s.input);
    if (reordered) s.firstLook = firstLookTriples(s.input, false);
    const auto passAt = [&](std::size_t at) -> const Pass& { return kPlan[planIndex(at, reordered)]; };
    for (std::size_t at = first; at < last;) {
        const std::size_t i = planIndex(at, reordered);
        const Pass& pass = kPlan[i];
        if (pass.finders == Standard && pass.budgetShare > 0) {
            std::size_t end = at;
            while (end < last && passAt(end).finders == Standard && passAt(end).polarity == pass.polarity && passAt(end).image == pass.image)
                ++end;
            const std::int64_t available = s.budget.available();
            const WorkBudget::Reserve rest(s.budget, available - static_cast<std::int64_t>(available * pass.budgetShare));
            const std::size_t group = at;
            if (s.tail && pass.image == Given && pass.polarity == AsIs && runTail(s)) return true;
            for (; at < end; ++at) {
                if (skipped(s, passAt(at))) continue;
                if (runPass(s, passAt(at))) return true;
                if (s.budget.spent()) break;
            }
            for (at = group; at < end; ++at) release(s, planIndex(at, reordered));
            continue;
        }
        // The doubled image's passes come last and get grids of their own.
        if (pass.image == Doubled && (i == 0 || kPlan[i - 1].image != Doubled)) s.grids = std::max(s.grids, kDoubledGrids);
        if (!skipped(s, pass)) {
            if (runPass(s, pass)) {
                // Corners were found in the doubled image.
                if (pass.image == Doubled)
                    for (PixelPoint& corner : s.result.corners) corner = {corner.x / 2, corner.y / 2};
                return true;
            }
        }
        if (s.budget.spent()) return false;
        release(s, i);
        ++at;
    }
    return false;
}

bool runPlan(const GrayImage& gray, DecodeResult& result, WorkBudget& budget, std::size_t first, std::size_t last,
             std::vector<PassCandidates>* seen = nullptr, PassSet omitted = 0, int threads = 1, HeldThresholds* held = nullptr) {
    if (!searchable(gray) || budget.spent()) return false;
    DecodeResult found;
    Search s{budget, found, gray, {}, kGridBudget, {}, {}, seen, omitted, std::nullopt, threads, held};
    if (!runPasses(s, first, last)) return false;
    result = std::move(found);
    return true;
}

}  // namespace

bool searchable(const GrayImage& gray) {
    if (gray.width < 21 || gray.height < 21) return false;
    return gray.pixels.size() / static_cast<std::size_t>(gray.width) >= static_cast<std::size_t>(gray.height);
}

bool projectiveFirst(const GrayImage& gray) { return gray.pixels.size() <= kPhoto; }

std::span<const Pass> standardPasses() { return {kPlan, kStandardPassCount}; }

bool standardSearch(const GrayImage& gray, DecodeResult& result, WorkBudget& budget) {
    if (!searchable(gray)) return false;
    DecodeResult found;
    Search s{budget, found, gray, {}, kGridBudget, {}, {}};
    for (std::size_t i = 0; i < kStandardPassCount; ++i) {
        if (runPass(s, kPlan[i])) {
            result = std::move(found);
            return true;
        }
        if (budget.spent()) break;
    }
    return false;
}

bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& budget) {
    return runPlan(gray, result, budget, kStandardPassCount, std::size(kPlan));
}

PassSet doubledPasses() {
    PassSet set = 0;
    for (std::size_t i = 0; i < std::size(kPlan); ++i)
        if (kPlan[i].image == Doubled) set |= PassSet{1} << i;
    return set;
}

PassSet negativePasses() {
    PassSet set = 0;
    for (std::size_t i = 0; i < std::size(kPlan); ++i)
        if (kPlan[i].polarity == Negative) set |= PassSet{1} << i;
    return set;
}

bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& budget, std::vector<PassCandidates>& seen,
                  PassSet omitted, int threads, HeldThresholds* held) {
    return runPlan(gray, result, budget, kStandardPassCount, std::size(kPlan), &seen, omitted, threads, held);
}

BinaryImage standardThreshold(HeldThresholds& held, const GrayImage& gray, std::size_t pass, bool negatives, int threads) {
    const std::size_t index = std::min(pass, kStandardPassCount - 1);
    return held.localMean(gray, planeOf(kPlan[index], gray), planesAlong(index, gray, 0, negatives), threads);
}

BinaryImage HeldThresholds::localMean(const GrayImage& gray, const Plane& wanted, std::span<const Plane> along, int threads) {
    // A pass still holding the bytes (none does): a threshold of its own.
    if (lent_) return wanted.negative ? binarizeNegative(gray, wanted.percent, wanted.radius, threads) : binarize(gray, wanted.percent, wanted.radius, threads);
    const std::size_t n = static_cast<std::size_t>(std::max(gray.width, 0)) * static_cast<std::size_t>(std::max(gray.height, 0));
    if (gray_ != &gray || pixels_.size() != n) held_ = 0;
    gray_ = &gray;
    const auto heldBit = [&](const Plane& p) {
        for (int k = 0; k < 8; ++k)
            if ((held_ >> k & 1) && planes_[k] == p) return k;
        return -1;
    };
    int bit = heldBit(wanted);
    if (bit < 0) {
        std::vector<Plane> missing{wanted};
        for (const Plane& p : along)
            if (p.radius == wanted.radius && heldBit(p) < 0 && std::find(missing.begin(), missing.end(), p) == missing.end()) missing.push_back(p);
        // Two planes together cost about what they cost apart (the wide window's too): three at least.
        if (missing.size() < 3) missing.resize(1);
        // Too many for the free bits: the held ones give way.
        if (static_cast<int>(missing.size()) > 8 - std::popcount(held_)) held_ = 0;
        if (missing.size() > 8) missing.resize(8);
        BinaryImage image;
        if (held_ == 0 && missing.size() == 1) {
            image = wanted.negative ? binarizeNegative(gray, wanted.percent, wanted.radius, threads, std::move(pixels_))
                                    : binarize(gray, wanted.percent, wanted.radius, threads, std::move(pixels_));
            planes_[0] = wanted;
            held_ = 1;
        } else {
            std::vector<PlaneThreshold> thresholds;
            unsigned writing = held_;
            for (const Plane& p : missing) {
                const int k = std::countr_one(writing);
                writing |= 1u << k;
                planes_[k] = p;
                thresholds.push_back({p.percent, p.negative, k});
            }
            image = binarizePlanes(gray, wanted.radius, thresholds, threads, std::move(pixels_));
            held_ = writing;
        }
        // An image too short for its size holds nothing.
        if (image.pixels.size() != n) held_ = 0;
        lent_ = true;
        image.plane = held_ ? heldBit(wanted) : 0;
        return image;
    }
    BinaryImage image{gray.width, gray.height, std::move(pixels_), bit};
    lent_ = true;
    return image;
}

std::vector<std::uint8_t> HeldThresholds::take() {
    held_ = 0;
    return std::move(pixels_);
}

void HeldThresholds::giveBack(BinaryImage&& binary) {
    pixels_ = std::move(binary.pixels);
    lent_ = false;
}

void HeldThresholds::drop() {
    if (lent_) return;
    // Assigning {} would keep the capacity.
    pixels_ = std::vector<std::uint8_t>();
    held_ = 0;
}

bool searchPlan(const GrayImage& gray, DecodeResult& result, WorkBudget& budget, int threads) {
    return runPlan(gray, result, budget, 0, std::size(kPlan), nullptr, 0, threads);
}

bool readAffineTriples(const BinaryImage& binary, const std::vector<FinderCentre>& candidates, DecodeResult& result, WorkBudget& budget,
                       TripleRange range, std::optional<std::size_t>& stopped, const std::function<bool(const FinderTriple&)>& skip) {
    stopped.reset();
    std::size_t visited = 0;
    bool read = false, cut = false;
    forEachTriple(candidates, kStandardTriples, binary.width, binary.height, budget, [&](const FinderTriple& t) {
        if (visited++ < range.from) return false;
        if (visited - range.from > range.most) return cut = true;  // visited > from here
        if (skip && skip(t)) return false;
        read = sampleGrid(binary, candidates[static_cast<std::size_t>(t.corner)], candidates[static_cast<std::size_t>(t.column)],
                          candidates[static_cast<std::size_t>(t.row)], result, budget);
        return read;
    });
    if (cut && !budget.spent()) stopped = visited - 1;
    return read;
}

std::size_t firstLookTriples(const GrayImage& gray, bool nearestMatesTried) {
    if (!projectiveFirst(gray)) return SIZE_MAX;
    return nearestMatesTried ? kQuickTriples : std::max(kQuickTriples, gray.pixels.size() / kPixelsPerTriple);
}

bool locateSymbol(const BinaryImage& image, DecodeResult& result, WorkBudget& budget) {
    std::vector<FinderCentre> candidates;
    std::optional<std::size_t> stopped;
    return locateInRange(image, result, budget, {}, candidates, stopped);
}

}  // namespace qr
