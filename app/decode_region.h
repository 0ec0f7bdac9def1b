#pragma once
// The decoder's entry from the shell: a rectangle of a screen bitmap to UTF-16 text.
#include <windows.h>

#include <string>

namespace tesmo {

// Decodes the QR symbol inside rect (left and top inside, right and bottom outside) of a
// screen-compatible bitmap. On success text is replaced by the decoded text, its bytes read in
// the character set the decoder's rules choose (the ECI, the segment mode, else a guess that the
// user's ANSI code page settles) and converted by Windows; otherwise, and for regions under 21
// pixels in width or height, it is left as it was. The bitmap is only read.
bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text);

}  // namespace tesmo
