#pragma once
// The main window: class registration, creation, the window procedure and the live encoding.
#include <windows.h>

#include <string>

#include "app/status.h"

namespace tesmo {

// Registers TesmoMainClass, then TesmoOverlayClass; results are not examined.
void registerWindowClasses(HINSTANCE instance);

// Creates the main window in the current language; null if the system refuses.
HWND createMainWindow(HINSTANCE instance);

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Encodes the edit box's text into currentSymbol and refreshes status and preview.
void regenerateSymbol();

// Shows the message that statusState selects, in the current language.
void updateStatusText();

// The end of a scan, paste or drop: a decoded, non-empty text fills the box and the clipboard,
// reports ScanDecoded and is encoded again; anything else only reports failure.
void takeDecodedText(bool decoded, std::wstring text, StatusState failure, const AbsentParts& absent = {});

}  // namespace tesmo
