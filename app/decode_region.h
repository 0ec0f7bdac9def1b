#pragma once
// The decoder's entry from the shell: a rectangle of a screen bitmap to UTF-16 text.
#include <windows.h>

#include <string>

namespace tesmo {

// Decodes the QR symbol inside rect (left and top inside, right and bottom outside) of a
// screen-compatible bitmap. On success text is replaced by the decoded bytes read as UTF-8
// (malformed sequences become U+FFFD); otherwise, and for regions under 21 pixels in width
// or height, it is left as it was. The bitmap is only read.
bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text);

}  // namespace tesmo
