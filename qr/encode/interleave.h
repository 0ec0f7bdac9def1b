#pragma once
// Block split, error-correction codewords and interleaving.
#include <cstdint>
#include <vector>

namespace qr {

// The final codeword sequence of totalCodewords bytes for one version and level.
std::vector<std::uint8_t> addErrorCorrection(const std::vector<std::uint8_t>& dataCodewords, int version, int level);

}  // namespace qr
