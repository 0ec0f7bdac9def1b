#pragma once
// The QR encoder's public interface: a byte string in, a finished, masked symbol out.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/encode/capacity.h"

namespace qr {

struct QrSymbol {
    int side = 0;                        // 4 * version + 17, or 0 while empty
    std::vector<std::uint8_t> modules;   // side * side, row-major, 1 dark
    std::vector<std::uint8_t> isFunction;

    // Layout members; every module written is marked as a function module.
    void drawFinderPattern(int x, int y);
    void drawAlignmentPatterns(int version);
    void drawFormatBits(int level, int mask);
    void drawVersionInfo(int version);

    // Mask members; only data modules are touched.
    void applyMask(int mask);
    int penaltyScore() const;

    // Bounds-checked access; throws std::out_of_range outside the matrix.
    std::uint8_t& moduleAt(int row, int column);
    std::uint8_t& functionAt(int row, int column);
};

// Encodes text as one byte-mode segment at level M, or L when M cannot hold it. A text in
// UTF-8 that is not plain ASCII gets the UTF-8 ECI header first (see needsUtf8Eci).
// Returns false, leaving symbol untouched, for more than 2953 bytes (2952 with the header).
bool encodeText(QrSymbol& symbol, const std::string& text);

}  // namespace qr
