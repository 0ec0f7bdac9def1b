#pragma once
// The second, harder search, for images in which the standard search found nothing:
// both polarities, other thresholds, tolerant finders, projective grids, enlarged tiny symbols.
#include <string>

#include "qr/decode/decode.h"

namespace qr {

// Same contract as decodeGray: text is replaced only on success. The work is bounded by a
// fixed number of thresholdings and grid reads, whatever the image holds.
bool searchHarder(const GrayImage& gray, std::string& text);

}  // namespace qr
