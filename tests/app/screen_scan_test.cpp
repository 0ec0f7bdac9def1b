// The screen scan in process: decodeRegion on GDI bitmaps, then the real overlay over a symbol
// that a window of this test shows on the (virtual X) screen, driven with mouse and key messages.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/decode_region.h"
#include "app/export.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/screen_scan.h"
#include "qr/decode/decode.h"
#include "tests/app/app_test_support.h"

namespace {

using namespace tesmo;
using apptest::windowText;

// 32-bit pixels 0x00RRGGBB, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;
};

// A symbol of the given bytes with a 4-module white quiet zone.
Pixels symbolPixels(const std::string& bytes, int scale) {
    qr::QrSymbol symbol;
    EXPECT_TRUE(qr::encodeText(symbol, bytes));
    Pixels p;
    p.width = p.height = (symbol.side + 8) * scale;
    p.data.assign(static_cast<std::size_t>(p.width) * p.height, 0xFFFFFFu);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int r = y / scale - 4, c = x / scale - 4;
            if (r >= 0 && c >= 0 && r < symbol.side && c < symbol.side &&
                symbol.modules[static_cast<std::size_t>(r * symbol.side + c)])
                p.data[static_cast<std::size_t>(y) * p.width + x] = 0;
        }
    return p;
}

void pumpMessages(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

// ---- decodeRegion on bitmaps drawn with GDI ----

class DecodeRegionTest : public ::testing::Test {
protected:
    // A white screen-compatible bitmap with the symbol of each text drawn at its place with FillRect.
    struct Placed {
        std::string bytes;
        int x, y, scale;
    };
    static HBITMAP drawBitmap(int width, int height, const std::vector<Placed>& symbols, COLORREF dark = 0) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH brush = CreateSolidBrush(dark);
        for (const Placed& s : symbols) {
            qr::QrSymbol symbol;
            EXPECT_TRUE(qr::encodeText(symbol, s.bytes));
            for (int r = 0; r < symbol.side; ++r)
                for (int c = 0; c < symbol.side; ++c) {
                    if (!symbol.modules[static_cast<std::size_t>(r * symbol.side + c)]) continue;
                    const RECT m{s.x + c * s.scale, s.y + r * s.scale, s.x + (c + 1) * s.scale,
                                 s.y + (r + 1) * s.scale};
                    FillRect(dc, &m, brush);
                }
        }
        DeleteObject(brush);
        SelectObject(dc, previous);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return bitmap;
    }
    void TearDown() override {
        if (bitmap) DeleteObject(bitmap);
    }
    HBITMAP bitmap = nullptr;
};

TEST_F(DecodeRegionTest, ReadsTheSymbolInsideTheRectangleOnly) {
    // Two symbols side by side: each rectangle must give its own text, so the crop honours left and top.
    bitmap = drawBitmap(500, 300, {{"left symbol", 30, 40, 5}, {"right one", 280, 60, 4}});
    std::wstring text = L"before";
    ASSERT_TRUE(decodeRegion(bitmap, RECT{0, 20, 250, 230}, text));
    EXPECT_EQ(text, L"left symbol");
    ASSERT_TRUE(decodeRegion(bitmap, RECT{255, 30, 500, 260}, text));
    EXPECT_EQ(text, L"right one");
}

TEST_F(DecodeRegionTest, ReadsAColourSymbolThroughItsLuminance) {
    bitmap = drawBitmap(200, 200, {{"red modules", 30, 30, 5}}, RGB(255, 0, 0));
    std::wstring text;
    ASSERT_TRUE(decodeRegion(bitmap, RECT{0, 0, 200, 200}, text));
    EXPECT_EQ(text, L"red modules");
}

TEST_F(DecodeRegionTest, RegionsUnder21PixelsAreRefusedAndLeaveTheTextAlone) {
    // A readable symbol at 1 pixel per module fills exactly 21 x 21 pixels.
    bitmap = drawBitmap(400, 400, {{"1", 100, 100, 1}, {"big", 150, 150, 8}});
    struct Case {
        RECT rect;
        bool decoded;
    };
    const Case cases[] = {
        {{150, 100, 170, 400}, false},  // 20 x 300
        {{100, 150, 400, 170}, false},  // 300 x 20
        {{140, 140, 140, 140}, false},  // empty
        {{400, 400, 100, 100}, false},  // reversed: negative size
        {{0, 0, 400, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                        << c.rect.bottom);
        std::wstring text = L"unchanged";
        EXPECT_EQ(decodeRegion(bitmap, c.rect, text), c.decoded);
        EXPECT_EQ(text, L"unchanged");
    }
}

TEST_F(DecodeRegionTest, A21By21RegionGoesOnToDecoding) {
    bitmap = drawBitmap(200, 200, {{"7", 50, 60, 1}});
    std::wstring text = L"unchanged";
    EXPECT_TRUE(decodeRegion(bitmap, RECT{50, 60, 71, 81}, text));
    EXPECT_EQ(text, L"7");
}

TEST_F(DecodeRegionTest, FlatOrSymbolFreeRegionsFailWithTheTextUnchanged) {
    bitmap = drawBitmap(300, 300, {{"x", 200, 200, 3}});
    for (const RECT& rect : {RECT{0, 0, 150, 150}, RECT{10, 10, 31, 31}, RECT{0, 0, 300, 190}}) {
        std::wstring text = L"unchanged";
        EXPECT_FALSE(decodeRegion(bitmap, rect, text));
        EXPECT_EQ(text, L"unchanged");
    }
}

// ---- the text of a symbol in every character set ----

// A white screen-compatible bitmap showing the pixels at (20, 20).
HBITMAP bitmapOf(const Pixels& image, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBitsToDevice(dc, 20, 20, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0, 0, 0,
                      static_cast<UINT>(image.height), image.data.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

struct CharsetCase {
    const char* name;
    std::string bytes;     // the content, in byte mode without ECI unless qrencodeKanji
    bool qrencodeKanji;    // made by qrencode -k from Shift_JIS input, in Kanji mode
    unsigned codePage;     // the ANSI code page the case needs, 0 for any
    std::wstring text;
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

class DecodeRegionCharsetTest : public ::testing::TestWithParam<CharsetCase> {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }  // reading PNG files
    static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_P(DecodeRegionCharsetTest, FillsTheBoxWithTheTextInItsCharacterSet) {
    const CharsetCase& c = GetParam();
    if (c.codePage && GetACP() != c.codePage)
        GTEST_SKIP() << "needs ANSI code page " << c.codePage << ", Wine gives " << GetACP()
                     << " (the ctest entry screen_scan_chinese_code_page runs it under LC_ALL=zh_CN.UTF-8)";
    if (c.codePage == 936 && !IsValidCodePage(54936))
        GTEST_SKIP() << "this system has no code page 54936 (GB18030, missing in Wine 8), through which the "
                        "platform converter reads GB bytes";
    Pixels image;
    if (c.qrencodeKanji) {
        const auto folder = apptest::makeScratchFolder(std::string("charset_") + c.name);
        ASSERT_TRUE(apptest::writeFileBytes(folder.windowsPath + L"input.txt", c.bytes));
        ASSERT_EQ(apptest::runHostCommand("qrencode -k -s 5 -m 4 -o kanji.png < input.txt", folder), 0);
        ASSERT_TRUE(apptest::readPng(folder.windowsPath + L"kanji.png", image.width, image.height, image.data));
        // The fixture really holds a Kanji segment.
        std::vector<std::uint8_t> bgrx(image.data.size() * 4);
        std::memcpy(bgrx.data(), image.data.data(), bgrx.size());
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(qr::grayFromBgrx(bgrx.data(), image.width, image.height), result));
        bool kanji = false;
        for (const auto& segment : result.segments) kanji = kanji || segment.mode == qr::SegmentMode::Kanji;
        ASSERT_TRUE(kanji);
    } else {
        image = symbolPixels(c.bytes, 6);
    }
    HBITMAP bitmap = bitmapOf(image, image.width + 40, image.height + 40);
    std::wstring text = L"old";
    EXPECT_TRUE(decodeRegion(bitmap, RECT{0, 0, image.width + 40, image.height + 40}, text));
    EXPECT_EQ(text, c.text);
    DeleteObject(bitmap);
}

// "Google " then the katakana of "mobile"; as UTF-8 these bytes showed as "Google \uFFFD\uFFFDo\uFFFDC\uFFFD\uFFFD".
const std::string googleMobileShiftJis = "Google \x83\x82\x83o\x83" "C\x83\x8B";
const std::wstring googleMobile = L"Google \u30E2\u30D0\u30A4\u30EB";

INSTANTIATE_TEST_SUITE_P(
    Charsets, DecodeRegionCharsetTest,
    ::testing::Values(
        CharsetCase{"Utf8", "\xC3\xA9t\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80!", false, 0,
                    L"\u00E9t\u00E9 \u4F60\u597D \xD83D\xDE00!"},
        CharsetCase{"KanjiMode", googleMobileShiftJis, true, 0, googleMobile},
        CharsetCase{"ShiftJisBytes", googleMobileShiftJis, false, 0, googleMobile},
        CharsetCase{"Latin1Bytes", "Gr\xFC\xDF" "e, caf\xE9 \xA9", false, 0, L"Gr\u00FC\u00DFe, caf\u00E9 \u00A9"},
        // Valid Shift_JIS too: only the user's Chinese code page settles which one it is.
        CharsetCase{"Gb2312BytesOnAChineseCodePage", "\xE0\xB8\xE0\xB8\xE0\xB1\xE0\xB1", false, 936,
                    L"\u5594\u5594\u557E\u557E"},
        // Handed on as it is; the box and the clipboard replace it (ScanTest.AZeroByte...).
        CharsetCase{"ZeroByte", std::string("a\0b", 3), false, 0, std::wstring(L"a\0b", 3)}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

// ---- the scan through the overlay ----

constexpr wchar_t posterClass[] = L"ScanTestPoster";
Pixels posterImage;

LRESULT CALLBACK posterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, posterImage.width, -posterImage.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(posterImage.width), static_cast<DWORD>(posterImage.height), 0, 0,
                      0, static_cast<UINT>(posterImage.height), posterImage.data.data(), &info, DIB_RGB_COLORS);
    EndPaint(window, &paint);
    return 0;
}

class ScanTest : public ::testing::Test {
protected:
    static constexpr int posterX = 700, posterY = 350;

    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        registerWindowClasses(GetModuleHandleW(nullptr));
        WNDCLASSW poster{};
        poster.lpfnWndProc = posterProc;
        poster.hInstance = GetModuleHandleW(nullptr);
        poster.lpszClassName = posterClass;
        RegisterClassW(&poster);
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override {
        statusState = Ready;
        chooseAutomaticLanguage();
        ASSERT_NE(createMainWindow(GetModuleHandleW(nullptr)), nullptr);
        ShowWindow(mainWindow, SW_SHOW);
        pumpMessages(100);
    }
    void TearDown() override {
        searchStartHook = nullptr;
        if (overlayWindow) DestroyWindow(overlayWindow);
        if (poster) DestroyWindow(poster);
        DestroyWindow(mainWindow);
        pumpMessages(50);
        EXPECT_EQ(capturePlain, nullptr);
        EXPECT_EQ(captureDimmed, nullptr);
    }

    // Shows the image at (posterX, posterY) on the screen until the test ends.
    void showPoster(Pixels image) {
        posterImage = std::move(image);
        poster = CreateWindowExW(WS_EX_TOOLWINDOW, posterClass, L"", WS_POPUP, posterX, posterY, posterImage.width,
                                 posterImage.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(poster, nullptr);
        ShowWindow(poster, SW_SHOWNOACTIVATE);
        UpdateWindow(poster);
        pumpMessages(400);  // until the X server shows it
    }
    RECT posterRect(int margin) const {
        return RECT{posterX - margin, posterY - margin, posterX + posterImage.width + margin,
                    posterY + posterImage.height + margin};
    }

    // Starts a scan and waits, as a user looking at the overlay would, until its outlines show.
    static void startScan() {
        startScreenScan();
        ASSERT_NE(overlayWindow, nullptr);
        pumpMessages(50);
        for (int i = 0; i < 1000 && overlayWindow && !overlayTimes.outlinesShown; ++i) pumpMessages(10);
        EXPECT_NE(overlayTimes.outlinesShown, 0);
    }
    // Overlay client coordinates equal screen coordinates here: the virtual screen starts at (0, 0).
    static void send(UINT message, WPARAM wParam, int x, int y) {
        SendMessageW(overlayWindow, message, wParam, MAKELPARAM(x, y));
    }
    static void drag(POINT from, POINT to) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, from.x, from.y);
        send(WM_MOUSEMOVE, MK_LBUTTON, (from.x + to.x) / 2, (from.y + to.y) / 2);
        send(WM_MOUSEMOVE, MK_LBUTTON, to.x, to.y);
        if (overlayWindow) send(WM_LBUTTONUP, 0, to.x, to.y);
    }
    static void putOnClipboard(const std::wstring& text) { copyTextToClipboard(mainWindow, text); }
    static std::wstring clipboard() {
        std::size_t bytes = 0;
        std::wstring text;
        if (!apptest::clipboardText(bytes, text)) return L"<none>";
        return text.c_str();
    }
    static void expectIdleWithMainWindowShown() {
        EXPECT_EQ(overlayWindow, nullptr);
        EXPECT_EQ(capturePlain, nullptr);
        EXPECT_EQ(captureDimmed, nullptr);
        EXPECT_FALSE(dragging);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(IsWindowVisible(mainWindow));
    }
    static std::wstring statusText() { return windowText(statusLabel); }
    static std::wstring entry(int n) { return (*currentUiText)[static_cast<std::size_t>(n)]; }
    static int overlayCount() {
        int count = 0;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM counter) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (std::wstring(name) == overlayClassName) ++*reinterpret_cast<int*>(counter);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    }

    // What the screen shows now, 0x00RRGGBB.
    static std::vector<std::uint32_t> screenPixels() {
        const int w = virtualScreen.width, h = virtualScreen.height;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP shot = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ previous = SelectObject(dc, shot);
        BitBlt(dc, 0, 0, w, h, screen, 0, 0, SRCCOPY);
        SelectObject(dc, previous);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        auto pixels = apptest::bitmapPixels(shot, w, h);
        DeleteObject(shot);
        return pixels;
    }
    static void click(int x, int y) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        send(WM_LBUTTONUP, 0, x, y);
    }
    void expectTaken(const std::wstring& text) {
        expectIdleWithMainWindowShown();
        EXPECT_EQ(windowText(contentEdit), text);
        EXPECT_EQ(clipboard(), text);
        EXPECT_EQ(statusState, ScanDecoded);
        EXPECT_EQ(statusText(), entry(ui::StatusScanDecoded));
        qr::QrSymbol again;
        ASSERT_TRUE(qr::encodeText(again, apptest::toUtf8(text)));
        EXPECT_EQ(currentSymbol.modules, again.modules);
    }

    HWND poster = nullptr;
};

// Three symbols in a row on one poster, 4 pixels per module, 160 pixels apart; each symbol's
// modules start 16 pixels into its place.
struct Row {
    static constexpr int scale = 4, step = 160, quiet = 16;
    static inline const std::wstring texts[3] = {L"left code", L"middle code", L"right code"};
    static Pixels image() {
        Pixels row;
        row.width = 2 * step + (21 + 8) * scale;
        row.height = (21 + 8) * scale;
        row.data.assign(static_cast<std::size_t>(row.width) * row.height, 0xFFFFFFu);
        for (int i = 0; i < 3; ++i) {
            const Pixels one = symbolPixels(apptest::toUtf8(texts[i]), scale);
            EXPECT_EQ(one.height, row.height);  // version 1
            for (int y = 0; y < one.height; ++y)
                for (int x = 0; x < one.width; ++x)
                    row.data[static_cast<std::size_t>(y) * row.width + i * step + x] =
                        one.data[static_cast<std::size_t>(y) * one.width + x];
        }
        return row;
    }
};

TEST_F(ScanTest, OverlayCoversTheVirtualScreenWithItsStylesAndASecondScanIsRefused) {
    startScan();
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    wchar_t name[64] = {};
    GetClassNameW(overlayWindow, name, 64);
    EXPECT_STREQ(name, overlayClassName);
    EXPECT_EQ(windowText(overlayWindow), L"");
    const LONG style = GetWindowLongW(overlayWindow, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_CHILD | WS_SYSMENU), 0);
    const LONG exStyle = GetWindowLongW(overlayWindow, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);

    RECT bounds{};
    GetWindowRect(overlayWindow, &bounds);
    EXPECT_EQ(bounds.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(bounds.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(bounds.right - bounds.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(bounds.bottom - bounds.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_EQ(virtualScreen.width, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(capturePlain, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, virtualScreen.width);
    EXPECT_EQ(info.bmHeight, virtualScreen.height);

    HWND first = overlayWindow;
    HBITMAP plain = capturePlain;
    SendMessageW(mainWindow, WM_HOTKEY, HOTKEY_SCAN, 0);
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_SCAN, BN_CLICKED), 0);
    EXPECT_EQ(overlayWindow, first);
    EXPECT_EQ(capturePlain, plain);
    EXPECT_EQ(overlayCount(), 1);
}

TEST_F(ScanTest, CaptureHoldsTheScreenAndADarkenedCopy) {
    showPoster(symbolPixels("capture", 6));
    startScan();
    const auto plain = apptest::bitmapPixels(capturePlain, virtualScreen.width, virtualScreen.height);
    const auto dimmed = apptest::bitmapPixels(captureDimmed, virtualScreen.width, virtualScreen.height);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(dimmed.empty());
    const auto at = [&](const std::vector<std::uint32_t>& p, int x, int y) {
        return p[static_cast<std::size_t>(y) * virtualScreen.width + x];
    };
    // The poster's quiet zone is white on screen; its first module is black.
    EXPECT_EQ(at(plain, posterX + 2, posterY + 2), 0xFFFFFFu);
    EXPECT_EQ(at(plain, posterX + 4 * 6 + 1, posterY + 4 * 6 + 1), 0u);
    // Every channel scaled by 145/255: white becomes 145 (0x91), black stays black.
    const std::uint32_t grey = at(dimmed, posterX + 2, posterY + 2);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((grey >> shift) & 0xFF), 145, 1);
    EXPECT_EQ(at(dimmed, posterX + 4 * 6 + 1, posterY + 4 * 6 + 1), 0u);
}

TEST_F(ScanTest, DragAroundASymbolFillsTheBoxAndClipboardFromEitherDirection) {
    const std::wstring expected = L"Scan me \u00FC\u4E2D \xD83D\xDE00";
    showPoster(symbolPixels(apptest::toUtf8(expected), 5));
    const RECT r = posterRect(10);
    const POINT corners[][2] = {
        {{r.left, r.top}, {r.right, r.bottom}},
        {{r.right, r.bottom}, {r.left, r.top}},
        {{r.right, r.top}, {r.left, r.bottom}},
    };
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner[0].x << "," << corner[0].y << " to " << corner[1].x << ","
                                        << corner[1].y);
        SetWindowTextW(contentEdit, L"old text");
        putOnClipboard(L"old clipboard");
        statusState = Ready;
        startScan();
        drag(corner[0], corner[1]);
        expectIdleWithMainWindowShown();
        EXPECT_EQ(windowText(contentEdit), expected);
        EXPECT_EQ(clipboard(), expected);
        EXPECT_EQ(statusState, ScanDecoded);
        EXPECT_EQ(statusText(), entry(11));
        // Encoded again for the preview.
        qr::QrSymbol again;
        ASSERT_TRUE(qr::encodeText(again, apptest::toUtf8(expected)));
        EXPECT_TRUE(symbolValid);
        EXPECT_EQ(currentSymbol.modules, again.modules);
    }
}

TEST_F(ScanTest, AZeroByteReachesBoxAndClipboardAsTheSameText) {
    showPoster(symbolPixels(std::string("nul\0inside", 10), 5));
    startScan();
    const RECT r = posterRect(8);
    drag({r.left, r.top}, {r.right, r.bottom});
    const std::wstring shown = L"nul\uFFFDinside";
    EXPECT_EQ(windowText(contentEdit), shown);
    std::size_t bytes = 0;
    std::wstring block;
    ASSERT_TRUE(apptest::clipboardText(bytes, block));
    EXPECT_EQ(bytes, (shown.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(block, shown + L'\0');
    EXPECT_EQ(statusState, ScanDecoded);
}

TEST_F(ScanTest, TextOverTheEncoderCapacityIsStillDeliveredButTooLong) {
    // 7089 digits in numeric mode: version 40, more bytes than one byte-mode symbol can take.
    const std::string digits = [] {
        std::string s;
        for (int i = 0; i < 7089; ++i) s += static_cast<char>('0' + (i * 7 + i / 10) % 10);
        return s;
    }();
    const auto folder = apptest::makeScratchFolder("scan_too_long");
    ASSERT_EQ(apptest::runHostCommand("qrencode -l L -s 3 -m 4 -o big.png " + digits, folder), 0);
    Pixels image;
    ASSERT_TRUE(apptest::readPng(folder.windowsPath + L"big.png", image.width, image.height, image.data));
    showPoster(image);
    startScan();
    const RECT r = posterRect(6);
    drag({r.left, r.top}, {r.right, r.bottom});
    EXPECT_EQ(apptest::toUtf8(windowText(contentEdit)), digits);
    EXPECT_EQ(apptest::toUtf8(clipboard()), digits);
    EXPECT_EQ(statusState, TextTooLong);
    EXPECT_FALSE(symbolValid);
}

TEST_F(ScanTest, EscapeAndRightButtonCancelWithNothingChanged) {
    showPoster(symbolPixels("never read", 5));
    const RECT r = posterRect(10);
    struct Case {
        const char* name;
        bool dragFirst;
        bool escape;
    };
    for (const Case& c : {Case{"Esc while selecting", false, true}, Case{"Esc during a drag", true, true},
                          Case{"right button while selecting", false, false},
                          Case{"right button during a drag", true, false}}) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(contentEdit, L"kept text");
        putOnClipboard(L"kept clipboard");
        statusState = TextCopied;
        updateStatusText();
        startScan();
        if (c.dragFirst) {
            send(WM_LBUTTONDOWN, MK_LBUTTON, r.left, r.top);
            send(WM_MOUSEMOVE, MK_LBUTTON, r.right, r.bottom);
            EXPECT_EQ(GetCapture(), overlayWindow);
        }
        if (c.escape)
            SendMessageW(overlayWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            send(WM_RBUTTONDOWN, MK_RBUTTON, r.right, r.bottom);
        expectIdleWithMainWindowShown();
        EXPECT_EQ(windowText(contentEdit), L"kept text");
        EXPECT_EQ(clipboard(), L"kept clipboard");
        EXPECT_EQ(statusState, TextCopied);
        EXPECT_EQ(statusText(), entry(9));
    }
}

TEST_F(ScanTest, OtherKeysAndButtonUpWithoutDragDoNothing) {
    startScan();
    HWND overlay = overlayWindow;
    for (WPARAM key : {WPARAM{'A'}, WPARAM{VK_RETURN}, WPARAM{VK_SPACE}})
        SendMessageW(overlayWindow, WM_KEYDOWN, key, 0);
    send(WM_MOUSEMOVE, 0, 300, 300);
    send(WM_LBUTTONUP, 0, 300, 300);
    EXPECT_EQ(overlayWindow, overlay);
    EXPECT_TRUE(IsWindow(overlay));
    EXPECT_NE(capturePlain, nullptr);
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    EXPECT_EQ(statusState, Ready);
}

TEST_F(ScanTest, ClickWithoutMovementOrEmptyScreenFails) {
    showPoster(symbolPixels("only here", 5));
    struct Case {
        const char* name;
        POINT from, to;
    };
    // The symbol starts 20 pixels into the poster, its outline 6 pixels before that.
    for (const Case& c : {Case{"click outside the outline", {posterX + 5, posterY + 50}, {posterX + 5, posterY + 50}},
                          Case{"empty screen", {50, 500}, {400, 900}},
                          Case{"half the symbol", {posterX - 10, posterY - 10}, {posterX + 60, posterY + 200}}}) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(contentEdit, L"kept text");
        putOnClipboard(L"kept clipboard");
        statusState = Ready;
        startScan();
        send(WM_LBUTTONDOWN, MK_LBUTTON, c.from.x, c.from.y);
        if (c.to.x != c.from.x) send(WM_MOUSEMOVE, MK_LBUTTON, c.to.x, c.to.y);
        send(WM_LBUTTONUP, 0, c.to.x, c.to.y);
        expectIdleWithMainWindowShown();
        EXPECT_EQ(statusState, ScanFailed);
        EXPECT_EQ(statusText(), entry(12));
        EXPECT_EQ(windowText(contentEdit), L"kept text");
        EXPECT_EQ(clipboard(), L"kept clipboard");
    }
}

TEST_F(ScanTest, OverlayDestroyedOtherwiseRestoresIdleAndTheNextScanWorks) {
    showPoster(symbolPixels("after recovery", 5));
    const RECT r = posterRect(10);
    struct Case {
        const char* name;
        void (*close)(HWND);
    };
    for (const Case& c : {Case{"DestroyWindow", [](HWND w) { DestroyWindow(w); }},
                          Case{"WM_CLOSE", [](HWND w) { SendMessageW(w, WM_CLOSE, 0, 0); }},
                          Case{"system close command", [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }}}) {
        SCOPED_TRACE(c.name);
        statusState = TextCopied;
        startScan();
        send(WM_LBUTTONDOWN, MK_LBUTTON, r.left, r.top);  // in the middle of a drag
        c.close(overlayWindow);
        expectIdleWithMainWindowShown();
        EXPECT_EQ(statusState, TextCopied);

        startScan();
        drag({r.left, r.top}, {r.right, r.bottom});
        EXPECT_EQ(windowText(contentEdit), L"after recovery");
        EXPECT_EQ(statusState, ScanDecoded);
    }
}

TEST_F(ScanTest, LosingTheMouseCaptureEndsTheDragButNotTheScan) {
    showPoster(symbolPixels("second try", 5));
    const RECT r = posterRect(10);
    for (UINT message : {UINT{WM_CAPTURECHANGED}, UINT{WM_CANCELMODE}}) {
        SCOPED_TRACE(message);
        startScan();
        send(WM_LBUTTONDOWN, MK_LBUTTON, r.left, r.top);
        send(WM_MOUSEMOVE, MK_LBUTTON, r.right, r.bottom);
        if (message == WM_CAPTURECHANGED) {
            ReleaseCapture();  // the system sends WM_CAPTURECHANGED to the overlay
        } else {
            SendMessageW(overlayWindow, WM_CANCELMODE, 0, 0);
        }
        EXPECT_FALSE(dragging);
        EXPECT_EQ(GetCapture(), nullptr);
        send(WM_LBUTTONUP, 0, r.right, r.bottom);  // a late release decodes nothing
        EXPECT_NE(overlayWindow, nullptr);
        EXPECT_EQ(statusState, Ready);

        drag({r.left, r.top}, {r.right, r.bottom});  // the user can select again
        EXPECT_EQ(windowText(contentEdit), L"second try");
        statusState = Ready;
    }
}

TEST_F(ScanTest, OverlayThatCannotBeCreatedGivesTheWindowBack) {
    showPoster(symbolPixels("created later", 5));
    statusState = PngSaved;
    ASSERT_TRUE(UnregisterClassW(overlayClassName, GetModuleHandleW(nullptr)));
    startScreenScan();
    registerWindowClasses(GetModuleHandleW(nullptr));  // the main class is registered already: refused
    expectIdleWithMainWindowShown();
    EXPECT_EQ(statusState, PngSaved);

    startScan();
    const RECT r = posterRect(10);
    drag({r.left, r.top}, {r.right, r.bottom});
    EXPECT_EQ(windowText(contentEdit), L"created later");
}

TEST_F(ScanTest, PaintShowsTheSelectionBrightInABlueFrameOverTheDarkenedScreen) {
    showPoster(symbolPixels("paint", 6));
    startScan();
    const RECT sel{posterX + 10, posterY + 10, posterX + 120, posterY + 120};
    send(WM_LBUTTONDOWN, MK_LBUTTON, sel.right, sel.bottom);
    send(WM_MOUSEMOVE, MK_LBUTTON, sel.left, sel.top);
    UpdateWindow(overlayWindow);
    pumpMessages(400);

    const int w = virtualScreen.width, h = virtualScreen.height;
    const auto pixels = screenPixels();
    const auto dimmed = apptest::bitmapPixels(captureDimmed, w, h);
    ASSERT_FALSE(pixels.empty());
    ASSERT_FALSE(dimmed.empty());
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };

    // The quiet zone is white inside the selection and darkened outside it.
    EXPECT_EQ(at(posterX + 14, posterY + 14), 0xFFFFFFu);
    EXPECT_EQ(at(posterX + 3, posterY + 3), dimmed[static_cast<std::size_t>(posterY + 3) * w + posterX + 3]);
    EXPECT_NEAR(static_cast<int>(at(posterX + 3, posterY + 3) & 0xFF), 145, 1);
    EXPECT_NEAR(static_cast<int>(at(sel.right + 3, posterY + 14) & 0xFF), 145, 1);
    // A 2-pixel blue frame on the selection's edges.
    for (POINT edge : {POINT{sel.left, (sel.top + sel.bottom) / 2}, POINT{sel.right - 1, (sel.top + sel.bottom) / 2},
                       POINT{(sel.left + sel.right) / 2, sel.top}, POINT{(sel.left + sel.right) / 2, sel.bottom - 1}}) {
        SCOPED_TRACE(testing::Message() << edge.x << "," << edge.y);
        int blue = 0;
        for (int d = -2; d <= 2; ++d) {
            const bool vertical = edge.x == sel.left || edge.x == sel.right - 1;
            blue += at(edge.x + (vertical ? d : 0), edge.y + (vertical ? 0 : d)) == 0x0078D7u;
        }
        EXPECT_EQ(blue, 2);
    }

    // The hint: white text on 0x191919 behind the text only, from (24, 24).
    int hintBackground = 0, white = 0;
    for (int y = 24; y < 52; ++y)
        for (int x = 24; x < 200; ++x) {
            hintBackground += at(x, y) == 0x191919u;
            white += at(x, y) == 0xFFFFFFu;
        }
    EXPECT_GT(hintBackground, 100);
    EXPECT_GT(white, 50);
    for (int y = 24; y < 52; ++y) {
        EXPECT_NE(at(23, y), 0x191919u);
        EXPECT_NE(at(645, y), 0x191919u);  // right of the text the image shows
    }
}

// ---- codes found on the whole screen: outlines, a click takes one ----

TEST_F(ScanTest, AClickInsideTheOutlineTakesTheCodeAsADragDoes) {
    const std::wstring expected = L"clicked \u00FC\u4E2D";
    showPoster(symbolPixels(apptest::toUtf8(expected), 5));
    const struct {
        const char* name;
        POINT down, up;
    } cases[] = {
        {"centre", {posterX + 90, posterY + 90}, {posterX + 90, posterY + 90}},
        {"jitter under the drag distance", {posterX + 40, posterY + 130}, {posterX + 41, posterY + 129}},
        {"in the outline's margin", {posterX + 17, posterY + 90}, {posterX + 17, posterY + 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(contentEdit, L"old text");
        putOnClipboard(L"old clipboard");
        statusState = Ready;
        startScan();
        ASSERT_EQ(overlayCodes.size(), 1u);
        send(WM_LBUTTONDOWN, MK_LBUTTON, c.down.x, c.down.y);
        send(WM_LBUTTONUP, 0, c.up.x, c.up.y);
        expectTaken(expected);
    }
}

TEST_F(ScanTest, EveryCodeOnScreenIsOutlinedAndAClickTakesTheOneUnderIt) {
    showPoster(Row::image());
    for (int target = 0; target < 3; ++target) {
        SCOPED_TRACE(apptest::toUtf8(Row::texts[target]));
        pumpMessages(400);  // the poster repaints where the last overlay was, or the capture holds it dimmed
        startScan();
        EXPECT_EQ(overlayCodes.size(), 3u);
        UpdateWindow(overlayWindow);
        pumpMessages(400);
        const auto pixels = screenPixels();
        ASSERT_FALSE(pixels.empty());
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * virtualScreen.width + x]; };
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const int left = posterX + i * Row::step + Row::quiet, top = posterY + Row::quiet;
            const int side = 21 * Row::scale, middle = left + side / 2;
            // Up from the symbol's top edge: quiet zone at full brightness, then the frame
            // (dark, green, dark) 6 pixels out, then the darkened screen.
            EXPECT_EQ(at(middle, top - 2), 0xFFFFFFu);
            int green = 0, dark = 0;
            for (int y = top - 12; y < top - 1; ++y) {
                green += at(middle, y) == 0x00E640u;
                dark += at(middle, y) == 0u;
            }
            EXPECT_GE(green, 1);
            EXPECT_GE(dark, 2);
            EXPECT_NEAR(static_cast<int>(at(middle, top - 14) & 0xFF), 145, 1);
            // And beside the left edge.
            int greenLeft = 0;
            for (int x = left - 12; x < left - 1; ++x) greenLeft += at(x, top + side / 2) == 0x00E640u;
            EXPECT_GE(greenLeft, 1);
        }
        const int x = posterX + target * Row::step + Row::quiet + 42, y = posterY + Row::quiet + 42;
        click(x, y);
        expectTaken(Row::texts[target]);
    }
}

// The search runs beside the overlay; whatever the user does before it ends goes as after its end.
// It is held back for 400 ms here, so every action comes before its end.
TEST_F(ScanTest, ActingDuringTheSearchGoesAsAfterIt) {
    searchStartHook = [] { Sleep(400); };
    showPoster(Row::image());
    const int codeY = posterY + Row::quiet + 42;
    const auto codeX = [](int i) { return posterX + i * Row::step + Row::quiet + 42; };
    enum Action { Click, Drag, Escape, RightButton };
    const struct {
        const char* name;
        Action action;
        int code;  // the code a click or drag takes
    } cases[] = {
        {"click on the middle code", Click, 1},
        {"click on the left code", Click, 0},
        {"drag around the right code", Drag, 2},
        {"Esc", Escape, -1},
        {"right button", RightButton, -1},
        {"click after a cancel during the search", Click, 2},
    };
    int duringSearch = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowTextW(contentEdit, L"old text");
        putOnClipboard(L"old clipboard");
        statusState = Ready;
        pumpMessages(400);  // the poster back on the screen after the last overlay
        startScreenScan();  // the first paint is done, the search has just begun
        ASSERT_NE(overlayWindow, nullptr);
        LARGE_INTEGER acted;
        QueryPerformanceCounter(&acted);
        switch (c.action) {
        case Click: click(codeX(c.code), codeY); break;
        case Drag: drag({codeX(c.code) - 60, posterY - 8}, {codeX(c.code) + 100, posterY + 140}); break;
        case Escape: SendMessageW(overlayWindow, WM_KEYDOWN, VK_ESCAPE, 0); break;
        case RightButton: send(WM_RBUTTONDOWN, MK_RBUTTON, 300, 300); break;
        }
        if (c.code >= 0) {
            expectTaken(Row::texts[c.code]);
            duringSearch += overlayTimes.searchEnd > acted.QuadPart;
        } else {
            // Over at once; the search left behind ends alone and posts to no overlay.
            expectIdleWithMainWindowShown();
            EXPECT_EQ(windowText(contentEdit), L"old text");
            EXPECT_EQ(clipboard(), L"old clipboard");
            EXPECT_EQ(statusState, Ready);
        }
    }
    searchStartHook = nullptr;
    EXPECT_EQ(duringSearch, 4);
}

TEST_F(ScanTest, ADragOverSeveralCodesTakesTheOneNearestItsCentre) {
    showPoster(Row::image());
    const int top = posterY - 8, bottom = posterY + (21 + 8) * Row::scale + 8;
    const struct {
        int left, right;
        int taken;
    } cases[] = {
        {posterX - 8, posterX + Row::step + 100, 0},           // all of the left code, most of the middle
        {posterX + 30, posterX + 2 * Row::step + 130, 1},      // part of the left, all of the others
        {posterX + Row::step - 8, posterX + 3 * Row::step, 2}, // middle and right, centre on the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(apptest::toUtf8(Row::texts[c.taken]));
        startScan();
        drag({c.left, top}, {c.right, bottom});
        expectTaken(Row::texts[c.taken]);
    }
}

}  // namespace

namespace {

// The keyboard goes to the overlay as soon as it shows, and back to the text box after a scan or
// a cancel; a scan's text replaces the box as one edit, which Ctrl+Z takes back.
TEST_F(ScanTest, TheOverlayTakesTheKeyboardAndTheBoxGetsItBackAfterScanOrCancel) {
    const std::wstring scanned = L"undo me";
    showPoster(symbolPixels(apptest::toUtf8(scanned), 5));
    const RECT r = posterRect(10);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "scanned");
        SetFocus(scanButton);
        startScan();
        EXPECT_EQ(GetForegroundWindow(), overlayWindow);
        EXPECT_EQ(GetFocus(), overlayWindow);
        // Owned by the main window, so that a window manager hands it the keyboard too.
        EXPECT_EQ(GetWindow(overlayWindow, GW_OWNER), mainWindow);
        if (cancel)
            SendMessageW(overlayWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            drag({r.left, r.top}, {r.right, r.bottom});
        expectIdleWithMainWindowShown();
        EXPECT_EQ(GetForegroundWindow(), mainWindow);
        EXPECT_EQ(GetFocus(), contentEdit);
    }
}

TEST_F(ScanTest, CtrlZAfterAScanBringsTheTypedTextBackAndEncodesIt) {
    const std::wstring scanned = L"from the screen";
    showPoster(symbolPixels(apptest::toUtf8(scanned), 5));
    SendMessageW(contentEdit, EM_SETSEL, 0, -1);
    SendMessageW(contentEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed before"));
    startScan();
    const RECT r = posterRect(10);
    drag({r.left, r.top}, {r.right, r.bottom});
    ASSERT_EQ(windowText(contentEdit), scanned);
    ASSERT_EQ(statusState, ScanDecoded);

    // Ctrl+Z as the box gets it from the keyboard.
    SendMessageW(contentEdit, WM_CHAR, 0x1A, 0);
    EXPECT_EQ(windowText(contentEdit), L"typed before");
    qr::QrSymbol typed;
    ASSERT_TRUE(qr::encodeText(typed, "typed before"));
    EXPECT_EQ(currentSymbol.modules, typed.modules);
    // An edit, so the decoded message stays as after any edit; the clipboard keeps the scan.
    EXPECT_EQ(statusState, ScanDecoded);
    EXPECT_EQ(clipboard(), scanned);
    // And once more brings the scan back.
    SendMessageW(contentEdit, WM_CHAR, 0x1A, 0);
    EXPECT_EQ(windowText(contentEdit), scanned);
}

}  // namespace
