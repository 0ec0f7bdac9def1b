#pragma once
// The error-correction codewords of every block, and the final codeword sequence.
#include <cstdint>
#include <vector>

namespace qr {

// The final codeword sequence of totalCodewords bytes for one version and level. Throws
// std::length_error when dataCodewords is not the version's and level's data size.
std::vector<std::uint8_t> addErrorCorrection(const std::vector<std::uint8_t>& dataCodewords, int version, int level);

}  // namespace qr
