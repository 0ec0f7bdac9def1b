#pragma once
// Reading a QR code from the screen: capture, selection overlay and decoding.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/decode_region.h"

namespace tesmo {

struct ScreenBounds {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// State of a running scan; in idle the window and both bitmaps are null.
extern HWND overlayWindow;    // non-null also refuses a second scan
extern HBITMAP capturePlain;  // the virtual screen as captured
extern HBITMAP captureDimmed; // the same, darkened
extern ScreenBounds virtualScreen;
extern bool dragging;
extern POINT dragStart;       // overlay client coordinates = capture pixels
extern POINT dragCurrent;
extern std::vector<FoundCode> overlayCodes;  // every code on the capture, outlined; a click takes one

// QueryPerformanceCounter stamps of the latest scan, to measure how soon its outlines show.
struct OverlayTimes {
    LONGLONG started = 0;        // startScreenScan called
    LONGLONG captured = 0;       // both capture bitmaps made
    LONGLONG overlayMade = 0;    // the overlay window created
    LONGLONG searchStarted = 0;  // the search's copy of the pixels read, its thread started
    LONGLONG firstPaint = 0;     // the overlay's first paint ended
    LONGLONG searchEnd = 0;      // the search ended, on its thread
    LONGLONG resultTaken = 0;    // its codes taken by the message loop
    LONGLONG outlinesShown = 0;  // the paint that draws its codes ended (the result taken, if none)
    std::size_t codes = 0;
    int paints = 0;              // the overlay's paints until then
};
extern OverlayTimes overlayTimes;
// Called with the stamps once a scan's outlines are shown; null unless a test build measures.
extern void (*overlayTimesSink)(const OverlayTimes&);
// Called on the search's thread before it searches; null unless a test holds the search back.
extern std::atomic<void (*)()> searchStartHook;

// Started by the scan button and the Ctrl+Shift+Q hotkey; ignored while a scan runs.
void startScreenScan();

// Waits for a search that a cancelled scan left running; before the program ends, so that no
// search outlives what it uses.
void endScreenSearch();

// Fills virtualScreen, capturePlain and captureDimmed.
void captureVirtualScreen();

// Deletes whichever capture bitmap exists, nulls both and forgets the codes found on them.
void freeScreenCapture();

// The rectangle spanned by dragStart and dragCurrent, whatever the drag direction.
RECT selectionRectangle();

// The code whose outline holds the point (capture pixels), or null.
const FoundCode* codeAt(POINT point);

// What the text box and the clipboard get from a decoded text: U+0000 would end the box's text
// early but not the clipboard's, so it becomes U+FFFD and both show the same text.
std::wstring textForDisplay(std::wstring decoded);

// Window procedure of TesmoOverlayClass.
LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tesmo
