#pragma once
// Structured append: one message over up to 16 symbols of one version, each headed by its
// position, the count and the parity (XOR of every byte of the whole message).
#include <string>
#include <vector>

#include "qr/encode/encode.h"
#include "qr/encode/segments.h"

namespace qr {

// Splits bytes into the fewest parts that fit, each in version options.minVersion exactly (at
// options.level, M when it is -1), cutting only between characters of the input (UTF-8 when it
// is valid UTF-8, Shift_JIS with kanji), and makes a symbol of each. Each part of a text that
// needs the UTF-8 ECI carries it. False, leaving symbols empty, when 16 symbols cannot hold it.
bool encodeStructuredAppend(const std::string& bytes, const EncodeOptions& options, std::vector<QrSymbol>& symbols);

}  // namespace qr
