#pragma once
// Exporting the symbol as a bitmap or PNG file and the text to the clipboard.
#include <windows.h>

#include <string>

namespace tesmo {

// currentSymbol with a 4-module white quiet zone, in the screen's colour format; null when
// there is no valid symbol. The caller owns the bitmap.
HBITMAP renderSymbolBitmap(int pixelsPerModule, int& size);

// The registered clipboard format "PNG", which browsers, chat and office programs paste.
UINT pngClipboardFormat();

// Places text, with its terminating zero, on the clipboard as CF_UNICODETEXT; nothing for "".
void copyTextToClipboard(HWND owner, const std::wstring& text);

// Writes the bitmap as a PNG file through the imaging component; true when the file was written
// completely. An existing file at path is replaced only then, as the command line replaces its
// output. The bitmap stays the caller's.
bool saveBitmapAsPng(HBITMAP bitmap, const wchar_t* path);

// The commands of the copy image, save and copy text buttons.
void copyImageCommand();
void savePngCommand();
void copyTextCommand();

}  // namespace tesmo
