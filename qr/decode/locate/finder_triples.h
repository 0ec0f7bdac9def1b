#pragma once
// Which three finder candidates could be one symbol's finders, oriented as corner, column finder
// (along the first row) and row finder (down the first column), and in what order a search tries
// them. One enumerator serves every search; its policy says which triples it weighs, which it
// admits and how it orders them.
#include <cstddef>
#include <functional>
#include <vector>

#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/work_budget.h"

namespace qr {

// The shape a triple must have: legs of nearly one length at nearly a right angle, finders of
// nearly one size, legs long enough for finders seven modules wide.
struct TripleLimits {
    double maxUnequal = 1;      // |b - c| / (b + c) of the two legs b and c
    bool legsInModules = false;  // legs measured in modules, each with the sizes of its ends
    double maxCosine = 1;       // of the angle at the corner
    double maxSizeRatio = 0;    // largest / smallest module size of the three; 0: any
    double minLegPixels = 0;
    double minLegModules = 0;  // in modules of the smallest of the three finders
    double maxLegModules = 0;  // in modules, each leg with the sizes of its ends; 0: any
};

enum class TripleSource {
    // Every three candidates, the corner opposite the longest side in pixels, tried as found;
    // for the standard search, whose candidates are few on a screen.
    AsFound,
    // Every three candidates, the corner weighed both opposite the longest side in modules and
    // in pixels (foreshortening may tell them apart), ranked by shape and by how often the
    // finders were seen; for the few candidates of the tolerant scan.
    Ranked,
    // Each candidate as the corner of pairs of its nearest mates of about its size, the squarest
    // first and, among those alike, the shorter legs; for images of many symbols.
    NearestMates,
};

struct TriplePolicy {
    TripleSource source = TripleSource::AsFound;
    TripleLimits tight;
    // Triples outside tight but inside these (strongly tilted symbols) come after every tight
    // one; maxCosine 0: none.
    TripleLimits loose{0, false, 0};
    std::size_t maxTriples = 0;  // ranked sources: the best this many; 0: all
};

extern const TriplePolicy kStandardTriples;
extern const TriplePolicy kTolerantTriples;
extern const TriplePolicy kManySymbolTriples;

struct FinderTriple {
    int corner = 0, column = 0, row = 0;  // indices into the candidates
};

// Calls visit with each admitted triple in the policy's order until it returns true, and then
// returns true. The weighing is charged to budget, and a spent budget ends it with false; so do
// more AsFound candidates than the budget can afford a distance table for, or than a table of
// 4 bytes a pixel of a width x height image holds.
bool forEachTriple(const std::vector<FinderCentre>& candidates, const TriplePolicy& policy, int width, int height,
                   WorkBudget& budget, const std::function<bool(const FinderTriple&)>& visit);

// The most candidates an AsFound search of a width x height image can take with this budget.
std::size_t asFoundLimit(int width, int height, const WorkBudget& budget);

}  // namespace qr
