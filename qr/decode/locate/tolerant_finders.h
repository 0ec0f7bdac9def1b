#pragma once
// A finder search for hard images: looser run ratios for blurred and smoothed edges,
// a horizontal re-check, and candidates ranked by how often they were seen.
#include <vector>

#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/image.h"

namespace qr {

// True when five runs are close to 1:1:3:1:1 within the loose tolerance of this search.
bool looseFinderRatios(const int counts[5]);

// Candidates of one binary image, most often seen first, at most maxCandidates of them. Every
// row, hit and merge is charged; the scan stops once the budget is spent.
std::vector<FinderCentre> findTolerantFinders(const BinaryImage& image, int maxCandidates, WorkBudget& budget);

}  // namespace qr
