#pragma once
// Reading a QR code from the screen: capture, selection overlay and decoding.
#include <windows.h>

namespace tesmo {

// Started by the scan button and the Ctrl+Shift+Q hotkey.
void startScreenScan();

// Window procedure of TesmoOverlayClass.
LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tesmo
