#pragma once
// Error correction of the codeword blocks and parsing of the data segments.
#include <cstdint>
#include <string>
#include <vector>

#include "qr/decode/decode.h"

namespace qr {

// codewords: the interleaved sequence as read from the symbol (data, then error correction),
// at least totalCodewords long. level is the format field (0 M, 1 L, 2 H, 3 Q).
// Each block is corrected first; false when a block is beyond repair or the input is malformed.
// result gets what the segment parser fills, no bytes for a symbol with no data; text just the
// content bytes, and false when there are none. Both are replaced only on success.
bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, DecodeResult& result);
bool decodeDataCodewords(const std::vector<std::uint8_t>& codewords, int version, int level, std::string& text);

}  // namespace qr
