#pragma once
// Data-mask conditions and the mask search.
#include "qr/encode/encode.h"

namespace qr {

// True where data mask `mask` (0..7) inverts the module at (row, column).
bool maskCondition(int mask, int row, int column);

// Tries all eight masks, keeps the lowest score (lowest number on a tie), writes format/version bits.
int chooseAndApplyMask(QrSymbol& symbol, int version, int level);

}  // namespace qr
