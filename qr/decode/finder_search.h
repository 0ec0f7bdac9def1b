#pragma once
// Finder-pattern search in a binary image and the choice of finder triples.
#include <string>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/grid_sampling.h"

namespace qr {

// True when five run lengths are close enough to 1:1:3:1:1.
bool checkFinderRatios(const int counts[5]);

// Confirms a horizontal hit by walking column `column` up and down from `row`.
// Returns the centre row, or -1 when the column shows no finder pattern of similar size.
double crossCheckVertical(const BinaryImage& image, int row, int column, int maxCount, int total);

// Merges a confirmed hit into the first nearby candidate, or appends it.
void addFinderCentre(std::vector<FinderCentre>& candidates, double x, double y, double moduleSize);

// Candidates in order of first sighting, from the row scan of one binary image.
std::vector<FinderCentre> findFinderCentres(const BinaryImage& image);

// Searches one binary image and reads the first triple that decodes. text is replaced only on success.
bool locateSymbol(const BinaryImage& image, std::string& text);

}  // namespace qr
