#pragma once
// The decoder's plan: the passes a search for one symbol makes over an image, in order. Each pass
// thresholds a version of the image, scans it for finder patterns, weighs triples of them and
// samples a module grid for each triple until one reads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/locate/finder_triples.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/image.h"

namespace qr {

// The image a pass looks at: as given, sharpened against blur, or doubled in size for tiny symbols.
enum class Source { Given, Sharpened, Doubled };
enum class Polarity { AsIs, Negative };

enum class Threshold {
    LocalMean,      // below percent of the mean of binarize's window
    WideLocalMean,  // below the mean of a window a third of the image's shorter side wide
    Smoothed,       // the wide local mean, half as wide, of the image smoothed 3 x 3
    Global,         // at most the Otsu level of the whole image
};

enum class FinderScan {
    Standard,  // exact 1:1:3:1:1 runs in rows, checked in columns; triples as found
    Tolerant,  // loose runs, checked in both directions; triples ranked
};

enum class Sampler {
    Affine,      // one pixel a module of the binary image, from the three finder centres
    Projective,  // the grey image through a mapping fitted to the finders' outlines
};

struct Pass {
    Source image;
    Polarity polarity;
    Threshold threshold;
    int percent;  // LocalMean only
    FinderScan finders;
    Sampler sampler;
    std::size_t largestImage;  // in pixels; larger images skip the pass
    // Of the budget left when a group of consecutive Standard passes begins, the part the group
    // may spend.
    double budgetShare;
    // Tolerant passes: the most grids the pass may read, of those left to the search.
    int grids;
};

// Whether a search can look at the image: at least 21 pixels each way (a version 1 symbol at one
// pixel a module), and all its pixels there.
bool searchable(const GrayImage& gray);

// The passes of the standard search: the symbol as a screen shows it, thresholded three ways.
std::span<const Pass> standardPasses();

// Whether, where the first standard threshold reads nothing, the harder search's first pass comes
// before the other two: on images up to a photo's size.
bool projectiveFirst(const GrayImage& gray);

// The standard search of a grey image: result is replaced only on success (its text not
// converted). Every pass is charged, and a spent budget ends the search with false.
bool standardSearch(const GrayImage& gray, DecodeResult& result, WorkBudget& budget);

// The passes after the standard search, for images in which it found nothing: the negative,
// other thresholds, tolerant finders, projective grids, enlarged tiny symbols. The same contract.
bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& budget);
// The finder candidates one pass saw, in the image's pixels; full when the scan stopped at its
// limit, so that others may lie beyond. pass: the pass's place in the plan.
struct PassCandidates {
    std::vector<FinderCentre> candidates;
    bool full = false;
    std::size_t pass = 0;
};

// A set of the plan's passes, bit i for the i-th.
using PassSet = std::uint32_t;

// The harder passes over the doubled image.
PassSet doubledPasses();
// The passes over a negative, which read light-on-dark symbols.
PassSet negativePasses();

// The whole plan: the standard search within half of the budget, then the harder passes; its
// thresholds on up to threads cores, with the same results and charges as on one.
bool searchPlan(const GrayImage& gray, DecodeResult& result, WorkBudget& budget, int threads = 1);

// Local-mean thresholds of one grey image kept between the passes of a search as bit planes of
// one byte a pixel (binarizePlanes): passes of one window share its sums, and the search holds no
// more than one binary image. The bytes are also the storage of the next threshold of any kind.
class HeldThresholds {
public:
    struct Plane {
        int percent = 0;
        int radius = 0;
        bool negative = false;  // binarizeNegative's
        bool operator==(const Plane&) const = default;
    };
    // The threshold over the held bytes, made when it is not held, with the planes along of the
    // same radius not held either when they make three or more. Given back before the next is
    // asked for.
    BinaryImage localMean(const GrayImage& gray, const Plane& wanted, std::span<const Plane> along, int threads);
    // The bytes as storage for a threshold of another kind: no plane is held after.
    std::vector<std::uint8_t> take();
    // The image of a pass done.
    void giveBack(BinaryImage&& binary);
    // Frees the bytes, unless a pass has them.
    void drop();

private:
    const GrayImage* gray_ = nullptr;
    std::vector<std::uint8_t> pixels_;
    Plane planes_[8] = {};
    unsigned held_ = 0;  // the bits whose planes_ are in the bytes
    bool lent_ = false;
};

// The threshold of standardPasses()[pass] over gray, from held; the first pass's alone, a later
// one's with the other thresholds of the image's window the rest of the search may run (those of
// its negative only when negatives, and on screens).
BinaryImage standardThreshold(HeldThresholds& held, const GrayImage& gray, std::size_t pass, bool negatives, int threads = 1);
// searchHarder, adding to seen the candidates of every pass it ran (the evidence of what a
// further search could still read), and leaving out the passes in omitted. threads: for the
// thresholds; held: the thresholds of gray that its standard passes made, when kept.
bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& budget, std::vector<PassCandidates>& seen,
                  PassSet omitted = 0, int threads = 1, HeldThresholds* held = nullptr);

// One Standard pass over a binary image: finder candidates up to what the triple search can take
// (the first seen), their triples as found, an affine grid for each.
bool locateSymbol(const BinaryImage& image, DecodeResult& result, WorkBudget& budget);

// The standard triples of candidates in their search's order, from the from-th on and at most
// most of them: an affine grid for each that skip does not leave out, until one reads. stopped
// is where it stopped when it stopped at most, nothing when it read, went through or ran out of
// budget.
struct TripleRange {
    std::size_t from = 0;
    std::size_t most = SIZE_MAX;
};
bool readAffineTriples(const BinaryImage& binary, const std::vector<FinderCentre>& candidates, DecodeResult& result, WorkBudget& budget,
                       TripleRange range, std::optional<std::size_t>& stopped,
                       const std::function<bool(const FinderTriple&)>& skip = {});

// How many triples the first standard threshold's search for one symbol tries before the harder
// search's first pass: all, except where that pass comes second (projectiveFirst), where the
// rest wait for the other standard thresholds; fewer where the many-symbol triples, which look
// at each corner's nearest mates, were tried first.
std::size_t firstLookTriples(const GrayImage& gray, bool nearestMatesTried);

}  // namespace qr
