#pragma once
// The search for every symbol of an image, for decodeAllSymbols.
#include <array>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/decode/work_budget.h"

namespace qr {

// Every symbol found, each once, in no particular order and with no text converted. Each
// threshold's finder candidates are searched once: triples best first, and the candidates inside
// a symbol just read leave the search. The harder search follows for what is left, where cheap.
// threads: for the thresholds; the same symbols and charges on any number.
std::vector<DecodeResult> findAllSymbols(const GrayImage& gray, WorkBudget& budget, int threads = 1);

// Whether the point lies inside the quadrilateral (corners in order, either turn).
bool insideQuad(const std::array<PixelPoint, 4>& quad, double x, double y);

// Sorts into reading order: rows of symbols top to bottom, each row left to right. A row is the
// topmost symbol left and every symbol that starts above its bottom edge.
void sortInReadingOrder(std::vector<DecodeResult>& results);

}  // namespace qr
