#pragma once
// A finder search for hard images: looser run ratios for blurred and smoothed edges,
// a horizontal re-check, and candidates ranked by how often they were seen.
#include <vector>

#include "qr/decode/binarize.h"

namespace qr {

struct FinderCandidate {
    double x = 0;
    double y = 0;
    double moduleSize = 0;
    int hits = 0;
};

// True when five runs are close to 1:1:3:1:1 within the loose tolerance of this search.
bool looseFinderRatios(const int counts[5]);

// Candidates of one binary image, most often seen first, at most maxCandidates of them.
std::vector<FinderCandidate> findTolerantFinders(const BinaryImage& image, int maxCandidates);

}  // namespace qr
