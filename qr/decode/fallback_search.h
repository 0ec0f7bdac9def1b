#pragma once
// The second, harder search, for images in which the standard search found nothing:
// both polarities, other thresholds, tolerant finders, projective grids, enlarged tiny symbols.
#include <string>

#include "qr/decode/decode.h"

namespace qr {

// result is replaced only on success (its text is not converted). The work is bounded by a
// fixed number of thresholdings and grid reads, whatever the image holds.
bool searchHarder(const GrayImage& gray, DecodeResult& result);

}  // namespace qr
