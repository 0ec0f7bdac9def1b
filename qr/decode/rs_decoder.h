#pragma once
// Reed-Solomon error correction over GF(256), field polynomial 0x11D, generator roots a^0..a^(n-1).
#include <cstdint>
#include <vector>

namespace qr {

// Corrects one block in place: data codewords followed by eccCount error-correction codewords,
// highest-degree coefficient first. Corrects up to eccCount / 2 wrong codewords. Returns false,
// leaving the block unchanged, when the errors cannot be located consistently.
bool correctBlock(std::vector<std::uint8_t>& block, int eccCount);

}  // namespace qr
