// The app over a long session, in process: 200 scans (Ctrl+Shift+Q then Esc, or then a drag
// around a symbol on the screen) and 1000 edits of the text box. After a warm-up, the number
// of live GDI objects must stay exactly the same and the private memory within 512 KiB.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/screen_scan.h"
#include "qr/encode/encode.h"
#include "tests/app/app_test_support.h"

namespace {

using namespace tesmo;

// Drives the real main window with synthetic messages and checks that repeated scans and edits do
// not accumulate resources. A poster window paints a QR symbol at a known screen position, so that
// a simulated drag on the overlay has something to decode. Warm-up rounds come first, then a
// baseline reading, and later readings are compared with that baseline. Everything runs on one
// thread, so messages are handled only when sent directly or when pumpMessages runs.
constexpr std::int64_t memoryTolerance = 512 * 1024;

// Wine has no GetGuiResources; there every live GDI handle answers GetObjectType by its
// 16-bit index, so the whole index range is counted.
long liveGdiObjects() {
    // A result of 0 means the call gave no count, which selects the slower scan of handle indices
    // below.
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) return static_cast<long>(reported);
    long count = 0;
    // Index 0 is the null handle and is skipped. GetObjectType returns 0 for a value that is no
    // live object, so each live one adds exactly 1.
    for (std::uintptr_t index = 1; index < 0x10000; ++index)
        count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
    return count;
}

// Committed private memory. Wine leaves PrivateUsage at 0, so the address space is walked.
std::int64_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // The size passed in is that of the extended structure, which is how the function knows it may
    // fill PrivateUsage.
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters) &&
        counters.PrivateUsage != 0)
        return static_cast<std::int64_t>(counters.PrivateUsage);
    std::int64_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    // Each query describes a run of pages with equal attributes, and the next starts right behind
    // it, so no page is counted twice. Past the end of the address space VirtualQuery returns 0
    // and the loop ends.
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize)
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<std::int64_t>(region.RegionSize);
    return total;
}

// The body runs at least once, so a duration of 0 empties the queue a single time without
// sleeping. With a longer duration it keeps polling every 5 ms. The remaining time is the unsigned
// difference read as a signed number, which stays correct when the tick counter wraps to 0.
void pumpMessages(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (milliseconds) Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

constexpr wchar_t posterClass[] = L"SoakTestPoster";
// The window procedure receives no context of its own, so the picture lives in globals. Both must
// be filled before the poster window is created, and the vector holds posterSide * posterSide
// pixels row by row from the top.
std::vector<std::uint32_t> posterPixels;
int posterSide = 0;

LRESULT CALLBACK posterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it Windows would keep generating
    // WM_PAINT and the pump would never empty the queue.
    HDC dc = BeginPaint(window, &paint);
    BITMAPINFO info{};
    // The negative height marks the rows as top-down, matching the order in posterPixels. At 32
    // bits a pixel the rows need no padding.
    info.bmiHeader = {sizeof info.bmiHeader, posterSide, -posterSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(posterSide), static_cast<DWORD>(posterSide), 0, 0, 0,
                      static_cast<UINT>(posterSide), posterPixels.data(), &info, DIB_RGB_COLORS);
    EndPaint(window, &paint);
    return 0;
}

struct Reading {
    long gdi;
    std::int64_t memory;
};

// Pending messages are handled first, so that work still in the queue does not distort the counts.
Reading measure() {
    pumpMessages(20);
    return {liveGdiObjects(), privateBytes()};
}

TEST(Soak, ScansAndEditsLeaveGdiObjectsAndPrivateMemoryFlat) {
    CoInitialize(nullptr);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClasses(instance);
    WNDCLASSW poster{};
    poster.lpfnWndProc = posterProc;
    poster.hInstance = instance;
    poster.lpszClassName = posterClass;
    RegisterClassW(&poster);
    statusState = Ready;
    chooseAutomaticLanguage();
    ASSERT_NE(createMainWindow(instance), nullptr);
    ShowWindow(mainWindow, SW_SHOW);

    // A symbol at (700, 350), 5 pixels a module with its quiet zone.
    const std::string payload = "soak test \xE2\x9C\x93";
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, payload));
    constexpr int scale = 5, left = 700, top = 350;
    // The quiet zone is four modules on each side. A symbol of side 21 would give (21 + 8) * 5 =
    // 145 pixels.
    posterSide = (symbol.side + 8) * scale;
    posterPixels.assign(static_cast<std::size_t>(posterSide) * posterSide, 0xFFFFFFu);
    for (int y = 0; y < posterSide; ++y)
        for (int x = 0; x < posterSide; ++x) {
            // Pixels 0 to 19 map to modules -4 to -1, the quiet zone, and pixel 20 is the first of
            // module 0. The range check keeps the quiet zone white.
            const int r = y / scale - 4, c = x / scale - 4;
            if (r >= 0 && c >= 0 && r < symbol.side && c < symbol.side &&
                symbol.modules[static_cast<std::size_t>(r * symbol.side + c)])
                posterPixels[static_cast<std::size_t>(y) * posterSide + x] = 0;
        }
    // A popup without a frame has its client area at the window's own corner, so the symbol's
    // pixels lie exactly where the drag expects them.
    HWND posterWindow = CreateWindowExW(WS_EX_TOOLWINDOW, posterClass, L"", WS_POPUP, left, top, posterSide, posterSide,
                                        nullptr, nullptr, instance, nullptr);
    ASSERT_NE(posterWindow, nullptr);
    ShowWindow(posterWindow, SW_SHOWNOACTIVATE);
    UpdateWindow(posterWindow);
    pumpMessages(400);

    const std::wstring expected = apptest::fromUtf8(payload);
    int decoded = 0, cancelled = 0;
    // The ASSERT checks return from this lambda only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the whole test. Even rounds cancel and odd rounds decode.
    const auto scan = [&](int i) {
        // SendMessageW returns only after the window has handled the hotkey, so the overlay can be
        // checked straight away.
        SendMessageW(mainWindow, WM_HOTKEY, HOTKEY_SCAN, 0);
        ASSERT_NE(overlayWindow, nullptr);
        pumpMessages(0);
        if (i % 2 == 0) {
            SendMessageW(overlayWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            ++cancelled;
        } else {
            // Overlay coordinates are screen coordinates: the virtual screen starts at (0, 0).
            SendMessageW(overlayWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left - 10, top - 10));
            SendMessageW(overlayWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left + posterSide / 2, top + posterSide / 2));
            // The drag runs from 10 pixels before the poster to 10 pixels past it, so the
            // selection encloses the quiet zone too.
            SendMessageW(overlayWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(left + posterSide + 10, top + posterSide + 10));
            SendMessageW(overlayWindow, WM_LBUTTONUP, 0, MAKELPARAM(left + posterSide + 10, top + posterSide + 10));
            decoded += apptest::windowText(contentEdit) == expected;
        }
        // Whether cancelled or finished, a scan must have closed its overlay and released its
        // capture before the next begins.
        ASSERT_EQ(overlayWindow, nullptr);
        ASSERT_EQ(capturePlain, nullptr);
        pumpMessages(0);
    };
    // Texts of every length class, and now and then one too long for a symbol.
    const auto edit = [&](int i) {
        std::wstring text = L"edit " + std::to_wstring(i) + L" ";
        // The filler length steps through 0 to 399 and wraps: round 10 adds 370 letters, round 11
        // adds 407 % 400 = 7. Since 37 and 400 share no factor, 400 rounds visit each length once.
        text.append(static_cast<std::size_t>(i * 37 % 400), static_cast<wchar_t>(L'a' + i % 26));
        // Rounds 99, 199 and so on exceed the 2953 bytes that the largest QR symbol can hold,
        // which exercises the failure path as well.
        if (i % 100 == 99) text.append(3000, L'x');
        SetWindowTextW(contentEdit, text.c_str());
        pumpMessages(0);
        // Painting is forced in each round; otherwise the repaints of several edits could merge
        // and the drawing code would run less often.
        UpdateWindow(mainWindow);
    };

    const DWORD started = GetTickCount();
    const auto progress = [&](const char* what) {
        std::printf("%6lu ms: %s\n", static_cast<unsigned long>(GetTickCount() - started), what);
        // Flushed at once, so the last step reached is still visible if the process dies or hangs.
        std::fflush(stdout);
    };
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(scan(i));
    progress("20 warm-up scans");
    for (int i = 0; i < 100; ++i) edit(i);
    progress("100 warm-up edits");
    // The baseline is taken after both kinds of work, so objects and memory set up once on first
    // use are already included.
    const Reading warm = measure();
    progress("counted");
    for (int i = 0; i < 200; ++i) ASSERT_NO_FATAL_FAILURE(scan(i));
    const Reading afterScans = measure();
    progress("200 scans");
    for (int i = 0; i < 1000; ++i) edit(i);
    const Reading afterEdits = measure();
    progress("1000 edits");

    std::printf("GDI objects: %ld after warm-up, %ld after 200 scans, %ld after 1000 edits\n", warm.gdi, afterScans.gdi,
                afterEdits.gdi);
    std::printf("private bytes: %lld after warm-up, %+lld after the scans, %+lld after the edits\n",
                static_cast<long long>(warm.memory), static_cast<long long>(afterScans.memory - warm.memory),
                static_cast<long long>(afterEdits.memory - warm.memory));
    // Half of the 20 + 200 scans are decoded, the other half cancelled.
    EXPECT_EQ(decoded, 110);  // 10 in the warm-up, 100 measured
    EXPECT_EQ(cancelled, 110);
    // A counter that failed and returned 0 each time would satisfy the equality checks below, so
    // the baseline must be positive.
    EXPECT_GT(warm.gdi, 0);
    EXPECT_EQ(afterScans.gdi, warm.gdi);
    EXPECT_EQ(afterEdits.gdi, warm.gdi);
    EXPECT_GT(warm.memory, 0);
    // The difference is signed, so memory that shrank passes as well. Both readings are compared
    // with the warm-up, so slow growth across the two phases adds up in the second check.
    EXPECT_LT(afterScans.memory - warm.memory, memoryTolerance);
    EXPECT_LT(afterEdits.memory - warm.memory, memoryTolerance);

    DestroyWindow(posterWindow);
    DestroyWindow(mainWindow);
    pumpMessages(50);
    CoUninitialize();
}

}  // namespace
