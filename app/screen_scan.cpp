#include "app/screen_scan.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/decode_region.h"
#include "app/export.h"
#include "app/main_window.h"

namespace tesmo {

HWND overlayWindow = nullptr;
HBITMAP capturePlain = nullptr;
HBITMAP captureDimmed = nullptr;
ScreenBounds virtualScreen;
bool dragging = false;
POINT dragStart{0, 0};
POINT dragCurrent{0, 0};

namespace {

constexpr DWORD overlayExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr DWORD overlayStyle = WS_POPUP | WS_VISIBLE;
constexpr COLORREF frameColour = RGB(0, 120, 215);
constexpr COLORREF hintBackground = RGB(25, 25, 25);
constexpr COLORREF hintForeground = RGB(255, 255, 255);
constexpr RECT hintRectangle{24, 24, 650, 52};
constexpr DWORD dimmingPixel = 0x6E000000;  // premultiplied black, alpha 110

// True while cancel or finish destroys the overlay; any other destruction must restore idle itself.
bool endingScan = false;

POINT mousePosition(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void darken(HDC screen, HDC target, int width, int height) {
    HDC source = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP pixel = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pixel && bits) {
        *static_cast<DWORD*>(bits) = dimmingPixel;
        HGDIOBJ previous = SelectObject(source, pixel);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(target, 0, 0, width, height, source, 0, 0, 1, 1, blend);
        SelectObject(source, previous);
    }
    if (pixel) DeleteObject(pixel);
    DeleteDC(source);
}

// Copies a rectangle of a capture bitmap to the same place in target.
void copyFromCapture(HDC target, HBITMAP capture, const RECT& area) {
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(source, capture);
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, source, area.left,
           area.top, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
}

void drawSelectionFrame(HDC target, const RECT& selection) {
    HPEN pen = CreatePen(PS_SOLID, 2, frameColour);
    HGDIOBJ previousPen = SelectObject(target, pen);
    HGDIOBJ previousBrush = SelectObject(target, GetStockObject(NULL_BRUSH));
    Rectangle(target, selection.left, selection.top, selection.right, selection.bottom);
    SelectObject(target, previousBrush);
    SelectObject(target, previousPen);
    DeleteObject(pen);
}

void drawHint(HDC target) {
    SetBkMode(target, OPAQUE);
    SetBkColor(target, hintBackground);
    SetTextColor(target, hintForeground);
    RECT area = hintRectangle;
    DrawTextW(target, (*currentUiText)[ui::OverlayHint], -1, &area, DT_SINGLELINE | DT_VCENTER);
}

void onPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const int width = virtualScreen.width;
    const int height = virtualScreen.height;
    HDC back = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(back, buffer);

    copyFromCapture(back, captureDimmed, RECT{0, 0, width, height});
    const RECT selection = selectionRectangle();
    if (dragging && selection.right > selection.left && selection.bottom > selection.top) {
        copyFromCapture(back, capturePlain, selection);
        drawSelectionFrame(back, selection);
    }
    drawHint(back);
    BitBlt(dc, 0, 0, width, height, back, 0, 0, SRCCOPY);

    SelectObject(back, previous);
    DeleteObject(buffer);
    DeleteDC(back);
    EndPaint(window, &paint);
}

void destroyOverlay() {
    endingScan = true;
    DestroyWindow(overlayWindow);
    endingScan = false;
    overlayWindow = nullptr;
}

void cancelScan() {
    dragging = false;
    ReleaseCapture();
    freeScreenCapture();
    destroyOverlay();
    ShowWindow(mainWindow, SW_RESTORE);
}

void finishScan() {
    dragging = false;
    ReleaseCapture();
    const RECT selection = selectionRectangle();
    ShowWindow(overlayWindow, SW_HIDE);
    std::wstring text;
    const bool decoded = decodeRegion(capturePlain, selection, text);
    freeScreenCapture();
    destroyOverlay();
    ShowWindow(mainWindow, SW_RESTORE);
    SetForegroundWindow(mainWindow);

    if (decoded && !text.empty()) {
        text = textForDisplay(std::move(text));
        SetWindowTextW(contentEdit, text.c_str());
        copyTextToClipboard(mainWindow, text);
        // A multi-line edit box does not report WM_SETTEXT as a change, so encode explicitly.
        statusState = ScanDecoded;
        regenerateSymbol();
    } else {
        statusState = ScanFailed;
        updateStatusText();
    }
}

void onLeftButtonDown(HWND window, POINT position) {
    dragging = true;
    dragStart = position;
    dragCurrent = position;
    SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);
}

void onMouseMove(HWND window, POINT position) {
    if (!dragging) return;
    dragCurrent = position;
    InvalidateRect(window, nullptr, FALSE);
}

void onLeftButtonUp() {
    if (dragging) finishScan();
}

// The mouse capture went elsewhere (another window, a system dialog, focus loss): the release
// will never arrive here, so the drag ends without a decode and selection can start again.
void abandonDrag(HWND window) {
    if (!dragging) return;
    dragging = false;
    InvalidateRect(window, nullptr, FALSE);
}

void onCaptureChanged(HWND window, HWND newCapture) {
    if (newCapture != window) abandonDrag(window);
}

void onCancelMode(HWND window) {
    abandonDrag(window);
    if (GetCapture() == window) ReleaseCapture();
}

// Closed by the system, Alt+F4 or another program rather than by cancel or finish.
void onDestroy(HWND window) {
    if (endingScan || window != overlayWindow) return;
    dragging = false;
    if (GetCapture() == window) ReleaseCapture();
    freeScreenCapture();
    overlayWindow = nullptr;
    ShowWindow(mainWindow, SW_RESTORE);
}

}  // namespace

void startScreenScan() {
    if (overlayWindow) return;
    ShowWindow(mainWindow, SW_HIDE);
    Sleep(180);  // lets the hidden window leave the screen before it is captured
    captureVirtualScreen();
    dragging = false;
    overlayWindow = CreateWindowExW(overlayExStyle, overlayClassName, L"", overlayStyle, virtualScreen.x,
                                    virtualScreen.y, virtualScreen.width, virtualScreen.height, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    if (!overlayWindow) {
        // Nothing would ever bring the window back or free the capture.
        freeScreenCapture();
        ShowWindow(mainWindow, SW_RESTORE);
        return;
    }
    SetForegroundWindow(overlayWindow);
    SetFocus(overlayWindow);
}

void captureVirtualScreen() {
    virtualScreen.x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    virtualScreen.y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    virtualScreen.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    virtualScreen.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int x = virtualScreen.x;
    const int y = virtualScreen.y;
    const int w = virtualScreen.width;
    const int h = virtualScreen.height;

    HDC screen = GetDC(nullptr);
    HDC plainDc = CreateCompatibleDC(screen);
    capturePlain = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ previousPlain = SelectObject(plainDc, capturePlain);
    BitBlt(plainDc, 0, 0, w, h, screen, x, y, SRCCOPY);

    HDC dimmedDc = CreateCompatibleDC(screen);
    captureDimmed = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ previousDimmed = SelectObject(dimmedDc, captureDimmed);
    BitBlt(dimmedDc, 0, 0, w, h, plainDc, 0, 0, SRCCOPY);
    darken(screen, dimmedDc, w, h);

    SelectObject(dimmedDc, previousDimmed);
    DeleteDC(dimmedDc);
    SelectObject(plainDc, previousPlain);
    DeleteDC(plainDc);
    ReleaseDC(nullptr, screen);
}

void freeScreenCapture() {
    if (capturePlain) DeleteObject(capturePlain);
    if (captureDimmed) DeleteObject(captureDimmed);
    capturePlain = nullptr;
    captureDimmed = nullptr;
}

RECT selectionRectangle() {
    return RECT{std::min(dragStart.x, dragCurrent.x), std::min(dragStart.y, dragCurrent.y),
                std::max(dragStart.x, dragCurrent.x), std::max(dragStart.y, dragCurrent.y)};
}

std::wstring textForDisplay(std::wstring decoded) {
    std::replace(decoded.begin(), decoded.end(), L'\0', L'\uFFFD');
    return decoded;
}

LRESULT CALLBACK overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: onPaint(window); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) cancelScan();
        return 0;
    case WM_RBUTTONDOWN: cancelScan(); return 0;
    case WM_LBUTTONDOWN: onLeftButtonDown(window, mousePosition(lParam)); return 0;
    case WM_MOUSEMOVE: onMouseMove(window, mousePosition(lParam)); return 0;
    case WM_LBUTTONUP: onLeftButtonUp(); return 0;
    case WM_CAPTURECHANGED: onCaptureChanged(window, reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CANCELMODE: onCancelMode(window); return 0;
    case WM_DESTROY: onDestroy(window); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace tesmo
