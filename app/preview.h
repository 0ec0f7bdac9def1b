#pragma once
// The live preview of currentSymbol in the main window's preview box.
#include <windows.h>

namespace tesmo {

// Draws the box and, when the last encoding succeeded, the symbol into any device context
// laid out like the main window's client area.
void drawPreview(HDC dc);

}  // namespace tesmo
