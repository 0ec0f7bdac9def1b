#include "app/screen_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
OverlayTimes overlayTimes;
void (*overlayTimesSink)(const OverlayTimes&) = nullptr;
std::atomic<void (*)()> searchStartHook{nullptr};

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
// Posted by the search's thread when its codes are ready.
constexpr UINT codesFoundMessage = WM_APP + 1;

// True while cancel or finish destroys the overlay; any other destruction must restore idle itself.
bool endingScan = false;

// The search of the whole capture, on a thread of its own: its result is written once by that
// thread and taken by the message loop, both under the lock.
struct ScreenSearch {
    std::mutex lock;
    HWND window = nullptr;  // the overlay to tell, once it exists
    bool done = false;
    std::vector<FoundCode> codes;
    LONGLONG ended = 0;
};

// The running scan's search; null once its codes are taken or its scan has ended.
std::shared_ptr<ScreenSearch> search;

// At most one search thread. A scan cancelled during its search leaves the thread to end alone
// (it owns its pixels and its result); the next scan and the program's exit wait for it.
struct SearchThread {
    std::thread thread;
    void join() {
        if (thread.joinable()) thread.join();
    }
    ~SearchThread() { join(); }
} searchThread;

// The overlay's paint that shows the search's codes still has to come.
bool outlinesPending = false;

LONGLONG now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// Tells the overlay that the codes are ready, once there are both. Posting fails, harmlessly,
// when the overlay is gone; a late arrival finds no search to take.
void announce(ScreenSearch& state) {
    if (state.done && state.window) PostMessageW(state.window, codesFoundMessage, 0, 0);
}

void runSearch(std::shared_ptr<ScreenSearch> state, std::vector<std::uint8_t> pixels, int width, int height) {
    if (void (*hook)() = searchStartHook.load()) hook();
    std::vector<FoundCode> codes;
    try {
        codes = findCodesInPixels(pixels.data(), width, height);
    } catch (const std::exception&) {
        // Out of memory: no outlines, and a drag still decodes its rectangle.
    }
    pixels = {};
    const std::lock_guard<std::mutex> hold(state->lock);
    state->codes = std::move(codes);
    state->ended = now();
    state->done = true;
    announce(*state);
}

// Starts the search on a copy of capturePlain's pixels, for the overlay to outline what it finds.
void startSearch() {
    const int width = virtualScreen.width, height = virtualScreen.height;
    std::vector<std::uint8_t> pixels;
    if (!capturePlain || !bitmapPixels(capturePlain, width, height, pixels)) return;
    search = std::make_shared<ScreenSearch>();
    try {
        searchThread.thread = std::thread(runSearch, search, std::move(pixels), width, height);
    } catch (const std::system_error&) {
        // No thread to be had: the search runs here, before the first paint.
        std::vector<FoundCode> codes = findCodes(capturePlain, RECT{0, 0, width, height});
        const std::lock_guard<std::mutex> hold(search->lock);
        search->codes = std::move(codes);
        search->ended = now();
        search->done = true;
    }
}

// The overlay exists: the search tells it when its codes are ready (at once if they are).
void tellSearch(HWND window) {
    if (!search) return;
    const std::lock_guard<std::mutex> hold(search->lock);
    search->window = window;
    announce(*search);
}

// Moves the search's codes to overlayCodes once it has ended (with wait, after waiting for its
// end); false while it runs or when there is none.
bool takeSearchResult(bool wait) {
    if (!search) return false;
    if (wait) searchThread.join();
    {
        const std::lock_guard<std::mutex> hold(search->lock);
        if (!search->done) return false;
        overlayCodes = std::move(search->codes);
        overlayTimes.searchEnd = search->ended;
        overlayTimes.resultTaken = now();
        overlayTimes.codes = overlayCodes.size();
    }
    search.reset();
    searchThread.join();  // past its result, at most its post is left
    return true;
}

void outlinesShown() {
    outlinesPending = false;
    overlayTimes.outlinesShown = now();
    if (overlayTimesSink) overlayTimesSink(overlayTimes);
}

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

// A capture bitmap selected into a memory context of its own, for the copies of one paint.
struct CaptureSource {
    HDC dc;
    HGDIOBJ previous;
    CaptureSource(HDC like, HBITMAP capture) : dc(CreateCompatibleDC(like)), previous(SelectObject(dc, capture)) {}
    ~CaptureSource() {
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    CaptureSource(const CaptureSource&) = delete;
    CaptureSource& operator=(const CaptureSource&) = delete;
};

// Copies a rectangle of a capture to the same place in target.
void copyFromCapture(HDC target, const CaptureSource& capture, const RECT& area) {
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, capture.dc, area.left,
           area.top, SRCCOPY);
}

// Both captures, selected for one paint.
struct PaintSources {
    CaptureSource plain;
    CaptureSource dimmed;
    explicit PaintSources(HDC like) : plain(like, capturePlain), dimmed(like, captureDimmed) {}
};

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

// What the outline of a code and its frame cover: the 6-pixel line reaches 3 pixels past it.
RECT outlineBounds(const FoundCode& code) {
    const std::array<POINT, 4> points = outline(code);
    RECT bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    InflateRect(&bounds, 5, 5);
    return bounds;
}

// Each found code at full brightness inside its outline, a dark-green-dark frame on the outline;
// codes outside area are left out. target's origin is at origin of the overlay.
void drawFoundCodes(HDC target, const CaptureSource& plain, const RECT& area, POINT origin) {
    HPEN dark = CreatePen(PS_SOLID, 6, outlineDark);
    HPEN bright = CreatePen(PS_SOLID, 2, outlineBright);
    HGDIOBJ previousBrush = SelectObject(target, GetStockObject(NULL_BRUSH));
    HGDIOBJ previousPen = SelectObject(target, dark);
    for (const FoundCode& code : overlayCodes) {
        RECT bounds = outlineBounds(code), shown;
        if (!IntersectRect(&shown, &bounds, &area)) continue;
        const std::array<POINT, 4> points = outline(code);
        if (HRGN inside = CreatePolygonRgn(points.data(), 4, WINDING)) {
            OffsetRgn(inside, -origin.x, -origin.y);  // clipping is in the buffer's own pixels
            SelectClipRgn(target, inside);
            copyFromCapture(target, plain, shown);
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

// One rectangle of the overlay, drawn in a back buffer of its size and copied in one BitBlt.
void paintArea(HDC dc, const PaintSources& sources, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    HDC back = CreateCompatibleDC(dc);
    HBITMAP buffer = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = SelectObject(back, buffer);
    // Drawn in overlay coordinates; the buffer's pixel (0, 0) is the area's top-left corner.
    SetViewportOrgEx(back, -area.left, -area.top, nullptr);

    copyFromCapture(back, sources.dimmed, area);
    drawFoundCodes(back, sources.plain, area, POINT{area.left, area.top});
    const RECT selection = selectionRectangle();
    if (dragging && selection.right > selection.left && selection.bottom > selection.top) {
        copyFromCapture(back, sources.plain, selection);
        drawSelectionFrame(back, selection);
    }
    drawHint(back);
    BitBlt(dc, area.left, area.top, width, height, back, area.left, area.top, SRCCOPY);

    SelectObject(back, previous);
    DeleteObject(buffer);
    DeleteDC(back);
}

void onPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const RECT screen{0, 0, virtualScreen.width, virtualScreen.height};
    RECT area;
    if (IntersectRect(&area, &paint.rcPaint, &screen)) {
        const PaintSources sources(dc);
        paintArea(dc, sources, area);
    }
    EndPaint(window, &paint);
    if (!overlayTimes.firstPaint) overlayTimes.firstPaint = now();
    if (!overlayTimes.outlinesShown) ++overlayTimes.paints;
    if (outlinesPending) outlinesShown();
}

// The codes' places alone, as soon as the search hands them over: a paint of the whole overlay
// (33 MB on a 4K screen) would cost more than the search.
void paintOutlines(HWND window) {
    if (HDC dc = GetDC(window)) {
        const PaintSources sources(dc);
        for (const FoundCode& code : overlayCodes) {
            const RECT screen{0, 0, virtualScreen.width, virtualScreen.height}, bounds = outlineBounds(code);
            RECT area;
            if (IntersectRect(&area, &bounds, &screen)) paintArea(dc, sources, area);
        }
        ReleaseDC(window, dc);
    }
    GdiFlush();
    outlinesShown();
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
    takeSearchResult(true);  // it ran beside the decoding; the scan's memory goes with the scan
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
    const bool click = releasedAsClick();
    // A click during the search takes what the search will find there, as if it had waited.
    if (click) takeSearchResult(true);
    const FoundCode* code = click ? codeAt(dragStart) : nullptr;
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

void onCodesFound(HWND window) {
    if (window != overlayWindow || !takeSearchResult(false)) return;
    // A first paint still to come draws them with the rest.
    if (GetUpdateRect(window, nullptr, FALSE)) {
        outlinesPending = true;
        UpdateWindow(window);
    } else {
        paintOutlines(window);
    }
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
    overlayTimes = OverlayTimes{};
    overlayTimes.started = now();
    ShowWindow(mainWindow, SW_HIDE);
    Sleep(180);  // lets the hidden window leave the screen before it is captured
    searchThread.join();  // a cancelled scan's search, ending by now
    captureVirtualScreen();
    overlayTimes.captured = now();
    startSearch();  // beside the overlay's creation and first paint
    overlayTimes.searchStarted = now();
    dragging = false;
    outlinesPending = false;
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
    overlayTimes.overlayMade = now();
    tellSearch(overlayWindow);
    takeKeyboardFocus(overlayWindow);
    UpdateWindow(overlayWindow);  // painted at once; the outlines follow when the search ends
}

void endScreenSearch() {
    searchThread.join();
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
    search.reset();  // a search still running ends alone; nothing will take its codes
    outlinesPending = false;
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
    case codesFoundMessage: onCodesFound(window); return 0;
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
