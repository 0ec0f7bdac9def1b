#pragma once
// What decode prints for the symbols of a file: the JSON form and the note on missing parts.
#include <string>
#include <string_view>
#include <vector>

#include "qr/decode/decode.h"

namespace cli {

std::string base64(std::string_view bytes);

// A JSON string literal: quotes, backslashes, C0 and C1 controls escaped, other UTF-8 as it
// is; every byte that is not part of well-formed UTF-8 becomes \uFFFD.
std::string jsonString(std::string_view utf8);

// One JSON object for a decoded (possibly joined) symbol of `file`. gap: the sequence it belongs
// to when that did not make a whole message, else null.
std::string jsonObject(const std::string& file, const qr::DecodeResult& result, const qr::MissingParts* gap);

// "structured append: part 2 of 3 missing" (positions counted from 1, as people count them),
// or that the parts fail their parity.
std::string describeMissing(const qr::MissingParts& parts);

}  // namespace cli
