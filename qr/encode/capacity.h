#pragma once
// Codeword capacity of every QR version and error-correction level.
// Shared by the encoder and the decoder so both split blocks the same way.
#include <cstdint>

namespace qr {

// The index equals the two-bit level field of the format information.
enum class EccLevel : std::int32_t { M = 0, L = 1, H = 2, Q = 3 };

// Throws std::out_of_range for a version outside 0..40 or a level outside 0..3.
// Version 0 yields zeros.
void lookupCapacity(int version, int level, int& totalCodewords, int& eccPerBlock, int& blockCount);

}  // namespace qr
