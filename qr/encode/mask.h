#pragma once
// The mask search: penalty scores and the choice of the data mask.
#include "qr/encode/encode.h"
#include "qr/symbol/function_map.h"

namespace qr {

// Inverts the modules that data mask `mask` (0..7) covers, the function modules excepted;
// another mask number leaves the symbol as it is.
void applyMask(QrSymbol& symbol, const FunctionMap& functionModules, int mask);

// The penalty of the symbol's modules as they stand: runs of one colour and 2x2 blocks.
int penaltyScore(const QrSymbol& symbol);

// Tries all eight masks, keeps the lowest score (lowest number on a tie), writes format/version bits.
int chooseAndApplyMask(QrSymbol& symbol, int version, int level);

}  // namespace qr
