#pragma once
// Finder-pattern search in a binary image and the choice of finder triples.
#include <string>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/grid_sampling.h"
#include "qr/decode/work_budget.h"

namespace qr {

// True when five run lengths are close enough to 1:1:3:1:1.
bool checkFinderRatios(const int counts[5]);

// Confirms a horizontal hit by walking column `column` up and down from `row`.
// Returns the centre row, or -1 when the column shows no finder pattern of similar size.
double crossCheckVertical(const BinaryImage& image, int row, int column, int maxCount, int total);

// Merges a confirmed hit into the first nearby candidate, or appends it.
void addFinderCentre(std::vector<FinderCentre>& candidates, double x, double y, double moduleSize);

// Candidates in order of first sighting, from the row scan of one binary image.
// With a budget, each confirmed hit is charged for the candidates it is compared with, and the
// scan stops once the budget is spent.
std::vector<FinderCentre> findFinderCentres(const BinaryImage& image, WorkBudget* budget = nullptr);

// Searches one binary image and reads the first triple that decodes. result is replaced only on success.
// With a budget, the distance table, every triple and every grid attempt are charged, and a spent
// budget ends the search with false.
bool locateSymbol(const BinaryImage& image, DecodeResult& result, WorkBudget* budget = nullptr);

}  // namespace qr
