#pragma once
// The standard finder scan of a binary image: exact 1:1:3:1:1 runs along rows, each confirmed
// along its column.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qr/decode/locate/candidate_cells.h"
#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/image.h"

namespace qr {

// True when five run lengths are close enough to 1:1:3:1:1.
bool checkFinderRatios(const int counts[5]);

// Confirms a horizontal hit by walking column `column` up and down from `row`.
// Returns the centre row, or -1 when the column shows no finder pattern of similar size.
double crossCheckVertical(const BinaryImage& image, int row, int column, int maxCount, int total);

// Confirmed hits of one image merged into candidates, in order of first sighting.
class FinderCentres {
public:
    FinderCentres(int width, int height) : cells_(width, height) {}

    // Merges a hit into the first candidate closer than 2.5 of its modules on both axes, or
    // appends it. Returns the work done: the cells and candidates looked at.
    std::int64_t add(double x, double y, double moduleSize);

    const std::vector<FinderCentre>& list() const { return list_; }
    std::vector<FinderCentre> take() { return std::move(list_); }

private:
    std::vector<FinderCentre> list_;
    CandidateCells cells_;
};

// Candidates in order of first sighting, from the row scan of one binary image. Every run, hit
// and merge is charged; the scan stops once the budget is spent, or once it has found more than
// stopAbove candidates.
std::vector<FinderCentre> findFinderCentres(const BinaryImage& image, WorkBudget& budget,
                                            std::size_t stopAbove = std::numeric_limits<std::size_t>::max());

}  // namespace qr
