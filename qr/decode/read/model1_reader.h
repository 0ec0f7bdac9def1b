#pragma once
// Reads a sampled module grid as a QR Code Model 1 symbol (versions 1 to 14).
#include "qr/decode/decode.h"
#include "qr/decode/read/symbol_reader.h"

namespace qr {

// Reads the grid (side 21..73, a side of version 1..14) as Model 1, read transposed when only the
// transpose has Model 1 format information (a mirrored symbol); the format copy beside the
// top-left finder first, the other copy when it matches no code. Every block is corrected.
// Fills result as readSymbol does, with model 1 and the identifier ]Q0; result is replaced
// only on success. The grid is left as it is.
bool readModel1Symbol(const ModuleGrid& grid, int side, DecodeResult& result);

}  // namespace qr
