#pragma once
// Parsing of the corrected data codewords into the segments a symbol carries.
#include <cstdint>
#include <vector>

#include "qr/decode/decode.h"

namespace qr {

// Reads every segment of every mode: numeric, alphanumeric, byte, Kanji, Hanzi, ECI,
// structured append, FNC1 in either position. Fills result's bytes, segments, ecis, append
// and FNC1 fields and symbologyId (text and charset stay as they were). False, with result
// unchanged, on a reserved mode, a count or value that runs past or outside the data, or when
// the symbol carries no byte at all: a grid that fails here was misread, never truncated.
bool parseSegments(const std::vector<std::uint8_t>& data, int version, DecodeResult& result);

}  // namespace qr
