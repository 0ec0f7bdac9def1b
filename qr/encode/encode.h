#pragma once
// The QR encoder's public interface: a byte string in, a finished, masked symbol out.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/symbol/level.h"

namespace qr {

struct QrSymbol {
    int side = 0;                        // sideOfVersion(version), or 0 while empty
    std::vector<std::uint8_t> modules;   // side * side, row-major, 1 dark

    // Bounds-checked read; throws std::out_of_range outside the matrix.
    std::uint8_t moduleAt(int row, int column) const;
};

// Encodes text as one byte-mode segment at level M, or L when M cannot hold it. A text in
// UTF-8 that is not plain ASCII gets the UTF-8 ECI header first (see needsUtf8Eci).
// Returns false, leaving symbol untouched, for more than 2953 bytes (2952 with the header).
bool encodeText(QrSymbol& symbol, const std::string& text);

}  // namespace qr
