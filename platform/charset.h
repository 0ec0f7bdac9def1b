#pragma once
// Character-set conversion through the platform, for the decoder's text stage:
// iconv on Linux and macOS, MultiByteToWideChar on Windows.
#include <string>
#include <string_view>

namespace platform {

// Converts bytes in charset to UTF-8, with the decoder's contract (qr::CharsetConverter):
// strict fails on any byte it cannot convert, otherwise such bytes become U+FFFD; false for a
// character set the platform does not know. Names: the decoder's (e.g. "Shift_JIS", "GB18030",
// "windows-1251", "ISO-8859-5"), or any other the platform knows.
bool convertCharset(std::string_view charset, std::string_view bytes, bool strict, std::string& utf8);

// The user's own character set as the decoder names it, to break a tie of its guess: the ANSI
// code page on Windows, the locale on other systems. Empty when it is none of the guessed ones.
std::string_view userCharset();

}  // namespace platform
