#pragma once
// What decode prints for the symbols of a file: the JSON form and the note on missing parts.
#include <string>
#include <string_view>
#include <vector>

#include "qr/decode/decode.h"

namespace cli {

std::string base64(std::string_view bytes);

// A JSON string literal: quotes, backslashes, C0 and C1 controls escaped, other UTF-8 as it is.
std::string jsonString(std::string_view utf8);

// One JSON object for a decoded (possibly joined) symbol of `file`. missing: the positions of its
// structured-append sequence that were not found, when it belongs to one.
std::string jsonObject(const std::string& file, const qr::DecodeResult& result, const std::vector<int>& missing);

// "structured append: part 2 of 3 missing" (positions counted from 1, as people count them).
std::string describeMissing(const qr::MissingParts& parts);

}  // namespace cli
