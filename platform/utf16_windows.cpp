/*
 * Both conversions call the system twice, first to measure and then to fill a string of exactly
 * that size.
 */
#include <windows.h>

#include "platform/utf16.h"

namespace platform {

std::wstring utf16FromUtf8(std::string_view utf8) {
    // The API takes an int length and treats zero as an error.
    if (utf8.empty() || utf8.size() > 0x7FFFFFFF) return {};
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

std::string utf8FromUtf16(std::wstring_view utf16) {
    // One UTF-16 unit becomes at most three UTF-8 bytes, so 715827882 units still give a byte
    // count that fits an int.
    if (utf16.empty() || utf16.size() > 0x7FFFFFFF / 3) return {};
    const int length = static_cast<int>(utf16.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace platform
