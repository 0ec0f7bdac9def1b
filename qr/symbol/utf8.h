#pragma once
// UTF-8: what a valid sequence is, and writing one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qr {

// The code point of the UTF-8 sequence at i, advancing i past it; false, with i one byte on,
// when the sequence is malformed, overlong, a surrogate or past U+10FFFF.
bool nextUtf8(std::string_view s, std::size_t& i, std::uint32_t& cp);

bool validUtf8(std::string_view s);

void appendCodePoint(std::uint32_t cp, std::string& out);

}  // namespace qr
