#pragma once
// The second, harder search, for images in which the standard search found nothing:
// both polarities, other thresholds, tolerant finders, projective grids, enlarged tiny symbols.
#include <string>

#include "qr/decode/decode.h"
#include "qr/decode/work_budget.h"

namespace qr {

// result is replaced only on success (its text is not converted). Every thresholding, finder
// search and grid is charged to budget, and a spent budget ends the search with false; the
// grid reads are bounded by a fixed number too.
bool searchHarder(const GrayImage& gray, DecodeResult& result, WorkBudget& budget);

}  // namespace qr
