#pragma once
// UTF-8 and the UTF-16 of the Windows API, both ways.
#include <string>
#include <string_view>

namespace platform {

// Malformed input becomes U+FFFD.
std::wstring utf16FromUtf8(std::string_view utf8);
std::string utf8FromUtf16(std::wstring_view utf16);

}  // namespace platform
