#include "app/screen_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
std::vector<FoundCode> overlayCodes;

namespace {

constexpr DWORD overlayExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr DWORD overlayStyle = WS_POPUP | WS_VISIBLE;
constexpr COLORREF frameColour = RGB(0, 120, 215);
constexpr COLORREF hintBackground = RGB(25, 25, 25);
constexpr COLORREF hintForeground = RGB(255, 255, 255);
constexpr RECT hintRectangle{24, 24, 650, 52};
constexpr DWORD dimmingPixel = 0x6E000000;  // premultiplied black, alpha 110
// A bright line between two dark ones, visible on light and on dark content.
constexpr COLORREF outlineDark = RGB(0, 0, 0);
constexpr COLORREF outlineBright = RGB(0, 230, 64);
constexpr int outlineMargin = 6;  // pixels outside the symbol, so the lines cover none of its modules
// Posted once the overlay is up: the search of the whole capture runs after the first paint.
constexpr UINT findCodesMessage = WM_APP + 1;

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

// The code's corners pushed outward from its centre, diagonally, by outlineMargin.
std::array<POINT, 4> outline(const FoundCode& code) {
    double cx = 0, cy = 0;
    for (const POINT& p : code.corners) cx += p.x / 4.0, cy += p.y / 4.0;
    std::array<POINT, 4> points{};
    for (std::size_t i = 0; i < 4; ++i) {
        const double dx = code.corners[i].x - cx, dy = code.corners[i].y - cy;
        const double length = std::max(1.0, std::hypot(dx, dy));
        const double push = outlineMargin * std::sqrt(2.0) / length;
        points[i] = POINT{std::lround(code.corners[i].x + dx * push), std::lround(code.corners[i].y + dy * push)};
    }
    return points;
}

// Each found code at full brightness inside its outline, a dark-green-dark frame on the outline.
void drawFoundCodes(HDC target) {
    HPEN dark = CreatePen(PS_SOLID, 6, outlineDark);
    HPEN bright = CreatePen(PS_SOLID, 2, outlineBright);
    HGDIOBJ previousBrush = SelectObject(target, GetStockObject(NULL_BRUSH));
    HGDIOBJ previousPen = SelectObject(target, dark);
    for (const FoundCode& code : overlayCodes) {
        const std::array<POINT, 4> points = outline(code);
        if (HRGN inside = CreatePolygonRgn(points.data(), 4, WINDING)) {
            SelectClipRgn(target, inside);
            copyFromCapture(target, capturePlain, RECT{0, 0, virtualScreen.width, virtualScreen.height});
            SelectClipRgn(target, nullptr);
            DeleteObject(inside);
        }
        SelectObject(target, dark);
        Polygon(target, points.data(), 4);
        SelectObject(target, bright);
        Polygon(target, points.data(), 4);
    }
    SelectObject(target, previousPen);
    SelectObject(target, previousBrush);
    DeleteObject(dark);
    DeleteObject(bright);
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
    drawFoundCodes(back);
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

// The main window back in front with the focus in the text box, so typing goes on at once.
void restoreMainWindow() {
    ShowWindow(mainWindow, SW_RESTORE);
    SetForegroundWindow(mainWindow);
    focusContentEdit();
}

void cancelScan() {
    dragging = false;
    ReleaseCapture();
    freeScreenCapture();
    destroyOverlay();
    restoreMainWindow();
}

// Windows gives the foreground only to the thread that has the input; joining the input of the
// thread in front for a moment lets the overlay take it, so Esc reaches it without a click.
void takeKeyboardFocus(HWND window) {
    HWND foreground = GetForegroundWindow();
    const DWORD self = GetCurrentThreadId();
    const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const bool attached = other && other != self && AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    SetActiveWindow(window);
    SetFocus(window);
    if (attached) AttachThreadInput(self, other, FALSE);
}

// Hides the overlay, frees the capture and gives the window back with the result.
void endScanWith(bool decoded, std::wstring text, const AbsentParts& absent) {
    ShowWindow(overlayWindow, SW_HIDE);
    freeScreenCapture();
    destroyOverlay();
    restoreMainWindow();
    takeDecodedText(decoded, std::move(text), ScanFailed, absent);
}

void finishScan() {
    dragging = false;
    ReleaseCapture();
    const RECT selection = selectionRectangle();
    ShowWindow(overlayWindow, SW_HIDE);
    std::wstring text;
    AbsentParts absent;
    const bool decoded = decodeRegion(capturePlain, selection, text, &absent);
    endScanWith(decoded, std::move(text), absent);
}

// A press and release closer than the system's drag distance.
bool releasedAsClick() {
    return std::abs(dragCurrent.x - dragStart.x) < GetSystemMetrics(SM_CXDRAG) &&
           std::abs(dragCurrent.y - dragStart.y) < GetSystemMetrics(SM_CYDRAG);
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

void onLeftButtonUp(POINT position) {
    if (!dragging) return;
    dragCurrent = position;
    const FoundCode* code = releasedAsClick() ? codeAt(dragStart) : nullptr;
    if (!code) {
        finishScan();
        return;
    }
    dragging = false;
    ReleaseCapture();
    endScanWith(true, code->text, code->absent);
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

void onCreate(HWND window) {
    PostMessageW(window, findCodesMessage, 0, 0);
}

// Runs on the message-loop thread: clicks and keys wait in the queue meanwhile, so a click that
// arrives during the search already finds the outlines.
void onFindCodes(HWND window) {
    if (window != overlayWindow || !capturePlain) return;
    overlayCodes = findCodes(capturePlain, RECT{0, 0, virtualScreen.width, virtualScreen.height});
    if (!overlayCodes.empty()) InvalidateRect(window, nullptr, FALSE);
}

// Closed by the system, Alt+F4 or another program rather than by cancel or finish.
void onDestroy(HWND window) {
    if (endingScan || window != overlayWindow) return;
    dragging = false;
    if (GetCapture() == window) ReleaseCapture();
    freeScreenCapture();
    overlayWindow = nullptr;
    restoreMainWindow();
}

}  // namespace

void startScreenScan() {
    if (overlayWindow) return;
    ShowWindow(mainWindow, SW_HIDE);
    Sleep(180);  // lets the hidden window leave the screen before it is captured
    captureVirtualScreen();
    dragging = false;
    // Owned by the main window: a window manager then takes it for the program's dialog and gives
    // it the keyboard, where it would refuse a window of its own that keeps off the taskbar.
    overlayWindow = CreateWindowExW(overlayExStyle, overlayClassName, L"", overlayStyle, virtualScreen.x,
                                    virtualScreen.y, virtualScreen.width, virtualScreen.height, mainWindow, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    if (!overlayWindow) {
        // Nothing would ever bring the window back or free the capture.
        freeScreenCapture();
        restoreMainWindow();
        return;
    }
    takeKeyboardFocus(overlayWindow);
    UpdateWindow(overlayWindow);  // painted before the search that WM_CREATE posted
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
    overlayCodes.clear();
}

const FoundCode* codeAt(POINT point) {
    for (const FoundCode& code : overlayCodes) {
        // Crossing number against the outline as drawn.
        const std::array<POINT, 4> p = outline(code);
        bool inside = false;
        for (std::size_t i = 0, j = 3; i < 4; j = i++) {
            if ((p[i].y > point.y) == (p[j].y > point.y)) continue;
            const double x = p[j].x + static_cast<double>(point.y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y);
            if (point.x < x) inside = !inside;
        }
        if (inside) return &code;
    }
    return nullptr;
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
    case WM_CREATE: onCreate(window); return 0;
    case findCodesMessage: onFindCodes(window); return 0;
    case WM_PAINT: onPaint(window); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) cancelScan();
        return 0;
    case WM_RBUTTONDOWN: cancelScan(); return 0;
    case WM_LBUTTONDOWN: onLeftButtonDown(window, mousePosition(lParam)); return 0;
    case WM_MOUSEMOVE: onMouseMove(window, mousePosition(lParam)); return 0;
    case WM_LBUTTONUP: onLeftButtonUp(mousePosition(lParam)); return 0;
    case WM_CAPTURECHANGED: onCaptureChanged(window, reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CANCELMODE: onCancelMode(window); return 0;
    case WM_DESTROY: onDestroy(window); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace tesmo
