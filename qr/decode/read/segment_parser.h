#pragma once
// Parsing of the corrected data codewords into the segments a symbol carries.
#include <cstdint>
#include <vector>

#include "qr/decode/decode.h"

namespace qr {

// Reads every segment of every mode: numeric, alphanumeric, byte, Kanji, Hanzi, ECI,
// structured append, FNC1 in either position. Fills result's bytes, segments, ecis, append
// and FNC1 fields and symbologyId (text and charset stay as they were). False, with result
// unchanged, on a reserved mode or a count or value that runs past or outside the data: a grid
// that fails here was misread, never truncated. A symbol with no data gives true and no bytes.
bool parseSegments(const std::vector<std::uint8_t>& data, int version, DecodeResult& result);

}  // namespace qr
