#pragma once
// The second copy of the format information, beside the top-right and bottom-left finders,
// for grids whose first copy is damaged or misread.
#include <string>

#include "qr/decode/read/symbol_reader.h"

namespace qr {

// The 15-bit word of the second copy: bits 0..7 in row 8 from the right edge inwards,
// bits 8..14 in column 8 from row side - 7 down to the bottom row.
unsigned readSecondFormatWord(const ModuleGrid& grid, int side);

// Reads a copy of the grid; when that fails and the second format copy names another level
// or mask, reads it again with that copy. The grid itself is left as it was.
bool readSymbolEitherFormat(const ModuleGrid& grid, int side, int version, DecodeResult& result);

}  // namespace qr
