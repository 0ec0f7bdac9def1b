#pragma once
// Affine sampling of the module grid from three finder centres.
#include <string>

#include "qr/decode/decode.h"
#include "qr/decode/locate/finder_centre.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/image.h"

namespace qr {

// The first side length tried for these finders: a side of some version, possibly outside kMinSide..kMaxSide.
int estimateSide(const FinderCentre& corner, const FinderCentre& columnFinder, const FinderCentre& rowFinder);

// Samples one pixel per module, at its centre. Tries sides K0, K0 - 4, K0 + 4 and shifts
// 0, -0.25, +0.25 pixel; stops at the first grid
// that reads. result is replaced only on success, corners included. Every attempt is charged, and a
// spent budget ends the call with false.
bool sampleGrid(const BinaryImage& image, const FinderCentre& corner, const FinderCentre& columnFinder,
                const FinderCentre& rowFinder, DecodeResult& result, WorkBudget& budget);

}  // namespace qr
