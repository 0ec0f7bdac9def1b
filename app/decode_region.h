#pragma once
// The decoder's entry from the shell: screen bitmaps and images to UTF-16 text.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/status.h"

namespace tesmo {

// The pixels of a screen-compatible bitmap as 32-bit blue, green, red, unused, top row first;
// false when the bitmap cannot be read as width by height pixels.
bool bitmapPixels(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& pixels);

// A code found in a bitmap: its text and its corners in the bitmap's pixels, clockwise from the
// symbol's top-left (mirrored symbols counter-clockwise).
// A part of a structured-append message carries the whole message found with it, and what of
// the message is missing.
struct FoundCode {
    std::wstring text;
    std::array<POINT, 4> corners{};
    AbsentParts absent;
};

// Every code inside rect (left and top inside, right and bottom outside) of a screen-compatible
// bitmap, in reading order; none for regions under 21 pixels in width or height. Each text is
// read in the character set the decoder's rules choose (the ECI, the segment mode, else a guess
// that the user's ANSI code page settles) and converted by Windows. The bitmap is only read.
std::vector<FoundCode> findCodes(HBITMAP bitmap, const RECT& rect);

// The same search over an image of 32-bit blue, green, red, unused pixels, top row first, with
// corners in its own pixels. It touches no window or GDI object, so it may run on any thread.
std::vector<FoundCode> findCodesInPixels(const std::uint8_t* pixels, int width, int height);

// The text of the code in rect nearest its centre. On success text is replaced; otherwise it is
// left as it was.
bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text, AbsentParts* absent = nullptr);

// The text of an image of 32-bit blue, green, red, unused pixels, top row first: the first code
// in reading order (for a part of a structured-append message, the message as far as the image
// holds it). text and absent are replaced only on success.
bool decodeImage(const std::uint8_t* pixels, int width, int height, std::wstring& text, AbsentParts* absent = nullptr);

}  // namespace tesmo
