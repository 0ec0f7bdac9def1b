#include "app/screen_scan.h"

namespace tesmo {

// The scan needs the decoder; until it exists a scan request does nothing.
void startScreenScan() {}

LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tesmo
