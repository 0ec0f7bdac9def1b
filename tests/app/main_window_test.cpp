// Drives the real main window of tesmo with messages, in process, and checks what the user would see.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/application.h"
#include "app/export.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/preview.h"
#include "app/symbol_geometry.h"
#include "app/ui_text.h"
#include "tests/app/app_test_support.h"

namespace {

using namespace tesmo;
using apptest::windowText;

// Expected start text of the edit box. The first test compares it with the text passed at creation
// and with the first symbol's modules.
const std::wstring initialAddress = L"https://example.com/";

// Encodes with the same qr::encodeText the tests use elsewhere, so comparing modules checks which
// text and which UTF-8 bytes reached the encoder, not the encoder itself. A failed encoding is
// recorded without stopping the test, and the symbol is returned all the same.
qr::QrSymbol symbolFor(const std::wstring& text) {
    qr::QrSymbol symbol;
    EXPECT_TRUE(qr::encodeText(symbol, apptest::toUtf8(text)));
    return symbol;
}

// A text of 'a's whose symbol has the given side.
std::wstring textWithSide(int side) {
    qr::QrSymbol symbol;
    // Lengths are tried upwards, so the shortest fitting text is returned. The limit is the
    // longest run of 'a' that still encodes: the too-long test below expects 2954 to fail and 2953
    // to give side 177. If no length gives the side, the failure is recorded and the text is
    // empty.
    for (std::size_t n = 1; n <= 2953; ++n)
        if (qr::encodeText(symbol, std::string(n, 'a')) && symbol.side == side) return std::wstring(n, L'a');
    ADD_FAILURE() << "no text gives side " << side;
    return {};
}

// What CreateWindowExW was given for the main window and its direct children.
struct Creation {
    // The strings are copies, because the pointers in CREATESTRUCTW need not outlive the hook
    // call. For a child window, id comes from hMenu, which carries the control id there.
    HWND window;
    std::wstring className, text;
    DWORD style, exStyle;
    int x, y, width, height;
    INT_PTR id;
};
// Filled by recordCreation while the hook of SetUp is installed and left alone afterwards, so
// index i is the i-th recorded creation of the current test's window.
std::vector<Creation> creations;

// Shown by its own style: the fixture's main window itself is not on screen.
bool shown(HWND control) {
    // IsWindowVisible would ask the parents as well, and so answer false for every control of a
    // main window that is not shown.
    return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A WH_CBT hook procedure. For HCBT_CREATEWND, wParam is the new window's handle and lParam leads
// to the arguments of CreateWindowExW, before the system has adjusted the window itself.
LRESULT CALLBACK recordCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW& c = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        // lpszClass can hold a class atom instead of a string pointer. An atom fits in the low 16
        // bits, so a zero high word marks it.
        const bool named = HIWORD(reinterpret_cast<ULONG_PTR>(c.lpszClass)) != 0;
        // The main window has no parent and is known by its class name; the others are known by
        // having it as parent or owner, which is how the tooltip window gets in. This works
        // because mainWindow is already set when the first child is created. A window whose parent
        // is one of the controls is left out.
        const bool mine = c.hwndParent ? c.hwndParent == mainWindow : std::wstring(c.lpszClass) == L"TesmoMainClass";
        if (named && mine)
            creations.push_back({reinterpret_cast<HWND>(wParam), c.lpszClass, c.lpszName ? c.lpszName : L"", static_cast<DWORD>(c.style),
                                 c.dwExStyle, c.x, c.y, c.cx, c.cy, reinterpret_cast<INT_PTR>(c.hMenu)});
    }
    // Passing the call on, with no non-zero result of its own, lets the creation go ahead. The
    // first argument is ignored by the system, so null will do.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class MainWindowTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, so suites with a derived fixture register the
    // window classes again in the same process, and registerWindowClasses has to stand that. The
    // CoInitialize is paired with the one in TearDownTestSuite; without that balance the
    // Application test below would not find COM uninitialised on this thread.
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        registerWindowClasses(GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override {
        // Status and language are globals that keep the values of the previous test. They are
        // reset before createMainWindow, because the window takes its first texts from the current
        // table.
        statusState = Ready;
        chooseAutomaticLanguage();
        creations.clear();
        // The hook covers this thread and is removed right after the creation, so windows made
        // later in a test, such as the clipboard holder, do not enter creations.
        HHOOK hook = SetWindowsHookExW(WH_CBT, recordCreation, nullptr, GetCurrentThreadId());
        window = createMainWindow(GetModuleHandleW(nullptr));
        UnhookWindowsHookEx(hook);
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise send
        // messages to a null window.
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window, mainWindow);
    }
    void TearDown() override {
        DestroyWindow(window);
        MSG message;  // drop the quit message that WM_DESTROY posts
        // The null window filter takes the messages of the whole thread, the quit message
        // included. Left in the queue, it would end the next message loop that runs on this
        // thread, for instance in a later test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Replaces the whole text the way typing or pasting does, which notifies EN_CHANGE.
    static void replaceText(const std::wstring& text) {
        // The range 0 to -1 selects the whole text, so the replacement leaves nothing of the old
        // one. WM_SETTEXT would not do: a multiline edit control sends no EN_CHANGE for it, and
        // the symbol would stay as it was.
        SendMessageW(contentEdit, EM_SETSEL, 0, -1);
        SendMessageW(contentEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Builds WM_COMMAND as a control does, id in the low word and notification code in the high
    // word. SendMessageW returns after the window has handled it, so a test can check the result
    // on the next line. If no child has the id, lParam is null.
    static void command(int id, int code = BN_CLICKED) {
        HWND control = GetDlgItem(mainWindow, id);
        SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
    static std::wstring statusText() { return windowText(statusLabel); }
    // Both entry and label read the table current at the time of the call, so after a language
    // change they give the new texts. They differ in taking a plain number or a named id.
    static std::wstring entry(int n) { return (*currentUiText)[static_cast<std::size_t>(n)]; }
    static std::wstring label(ui::TextId id) { return (*currentUiText)[id]; }

    // The client area as drawPreview leaves it, over a red background that must stay outside the box.
    static std::vector<std::uint32_t> paintedClient() {
        BITMAPINFO info{};
        // The negative height makes row 0 the top row, and 32-bit rows need no padding, so pixel
        // (x, y) is at y * clientWidth + x.
        info.bmiHeader = {sizeof info.bmiHeader, clientWidth, -clientHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(dc, dib);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT all{0, 0, clientWidth, clientHeight};
        FillRect(dc, &all, red);
        DeleteObject(red);
        drawPreview(dc);
        // GDI may still hold drawing calls in a batch; they must be carried out before the bits
        // are read directly.
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        // The copy is made while the bitmap exists, since deleting the DIB section also frees the
        // memory behind bits.
        std::vector<std::uint32_t> pixels(p, p + clientWidth * clientHeight);
        // The old bitmap goes back first, because a bitmap that is selected into a device context
        // cannot be deleted.
        SelectObject(dc, previous);
        DeleteObject(dib);
        DeleteDC(dc);
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared before pixels
        // are compared with values such as 0x00808080.
        for (auto& v : pixels) v &= 0xFFFFFFu;
        return pixels;
    }

    static void putClipboardText(const std::wstring& text) { copyTextToClipboard(mainWindow, text); }

    // The outer size asked for at creation, 685 by 340, serves as the size of the drawing surface.
    // The preview box, which ends before column 655 and row 255, lies inside it with background on
    // all sides.
    static constexpr int clientWidth = 685;
    static constexpr int clientHeight = 340;
    HWND window = nullptr;
};

// Values in the pixel order of the DIB, 0x00RRGGBB. A COLORREF has red in the low byte instead:
// RGB(255, 0, 0) is 0x0000FF, but it arrives in the bitmap as 0xFF0000.
constexpr std::uint32_t white = 0xFFFFFF, black = 0x000000, gray = 0x808080, red = 0xFF0000;

TEST_F(MainWindowTest, StartsWithTheSpecifiedWindowControlsAndFirstSymbol) {
    // Exactly what was asked of CreateWindowExW, in creation order.
    const struct {
        // The rows are filled in after SetUp, so entry and label read the table of the automatic
        // language, the one the window was created with. The order of the rows matters: they are
        // matched by index with creations and with handles.
        const wchar_t* className;
        std::wstring text;
        DWORD style, exStyle;
        int x, y, width, height;
        INT_PTR id;
    } expected[] = {
        {L"TesmoMainClass", entry(0), 0xCA0000, WS_EX_TOPMOST, CW_USEDEFAULT, CW_USEDEFAULT, 685, 340, 0},
        {L"STATIC", label(ui::ContentCaptionLabel), 0x50000000, 0, 15, 16, 250, 22, 0},
        {L"COMBOBOX", L"", 0x50200003, 0, 275, 13, 120, 140, 106},
        {L"EDIT", initialAddress, 0x50A00044, 0, 15, 45, 380, 125, 101},
        {L"BUTTON", label(ui::ScanButtonLabel), 0x50000000, 0, 15, 180, 240, 32, 104},
        {L"BUTTON", label(ui::CopyTextButtonLabel), 0x50000000, 0, 263, 180, 132, 32, 105},
        {L"BUTTON", label(ui::CopyImageButtonLabel), 0x50000000, 0, 15, 220, 185, 32, 102},
        {L"BUTTON", label(ui::SavePngButtonLabel), 0x50000000, 0, 210, 220, 185, 32, 103},
        {L"STATIC", entry(7), 0x50000000, 0, 15, 265, 635, 22, 0},
    };
    // Then the action button beside the status line and the tooltips, which the layout places.
    ASSERT_EQ(creations.size(), std::size(expected) + 2);
    // Nine rows are expected, so counted from 0 the action button is creation 9 and the tooltip
    // window creation 10.
    EXPECT_EQ(creations[std::size(expected)].window, actionButton);
    EXPECT_EQ(creations[std::size(expected)].id, IDC_ACTION);
    EXPECT_EQ(creations[std::size(expected) + 1].window, tooltipWindow);
    // English and Indonesian show the specified texts exactly, the access key underlined.
    for (int n : {1, 3, 4, 5, 6})
        EXPECT_EQ(withoutAccessKeyMark(expected[n == 1 ? 1 : n + 1].text.c_str()), entry(n)) << n;
    // Parallel to expected: index i means the same window in both arrays, with the main window at
    // 0.
    HWND handles[] = {window,         contentLabel,    languageCombo, contentEdit, scanButton,
                      copyTextButton, copyImageButton, savePngButton, statusLabel};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const auto& c = creations[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.window, handles[i]);
        EXPECT_EQ(c.className, e.className);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.style, e.style);
        // The system adds the caption's edge and places the main window where it wants.
        EXPECT_EQ(c.exStyle & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), e.exStyle);
        if (i > 0) {
            EXPECT_EQ(c.x, e.x);
            EXPECT_EQ(c.y, e.y);
        }
        EXPECT_EQ(c.width, e.width);
        EXPECT_EQ(c.height, e.height);
        EXPECT_EQ(c.id, e.id);
    }

    // And what the system made of it: texts, ids, client positions and one shared font.
    EXPECT_EQ(windowText(window), entry(0));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 685);
    EXPECT_EQ(outer.bottom - outer.top, 340);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(contentLabel, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    // Walks the children in z-order, which for most of them must equal the creation order of the
    // table.
    HWND child = GetWindow(window, GW_CHILD);
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(i);
        // The action button was created after the status line but is expected before it, or
        // elsewhere among the earlier siblings, so one extra step passes over it. Were it the last
        // sibling, the null check after the loop would fail.
        if (child == actionButton) child = GetWindow(child, GW_HWNDNEXT);
        ASSERT_EQ(child, handles[i]);
        // The combo box was created with empty text; its window text is now that of the selected
        // first item.
        EXPECT_EQ(windowText(child), child == languageCombo ? std::wstring(L"Auto (\u81EA\u52A8)") : e.text);
        EXPECT_EQ(GetDlgCtrlID(child), e.id);
        RECT r;
        GetWindowRect(child, &r);
        // GetWindowRect gives screen coordinates. A null source window means the screen, and the
        // rectangle is converted as two points into client coordinates, in which the table is
        // written.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, e.x);
        EXPECT_EQ(r.top, e.y);
        // The start text is a link, so the status line ends before the button that opens it.
        if (child == statusLabel && shown(actionButton)) {
            RECT a;
            GetWindowRect(actionButton, &a);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&a), 2);
            // With the button shown, the width of 635 from the table no longer applies: the line
            // stops 10 pixels short of the button, whose right edge is at 655, where the preview
            // box ends too.
            EXPECT_EQ(r.right, a.left - 10);
            EXPECT_EQ(a.right, 655);
        } else {
            EXPECT_EQ(r.right - r.left, e.width);
        }
        // The height of 140 given to the combo box includes its drop-down list, while the window
        // rectangle covers just the closed field, so the two are not compared.
        if (child != languageCombo) {
            EXPECT_EQ(r.bottom - r.top, e.height);
        }
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), font);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);

    LOGFONTW logFont{};
    ASSERT_TRUE(GetObjectW(font, sizeof logFont, &logFont));
    // A positive lfHeight asks for a cell height rather than a character height. The DPI test
    // below expects the same 18 scaled, as it does for 685 and 340.
    EXPECT_EQ(logFont.lfHeight, 18);
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(logFont.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(logFont.lfPitchAndFamily, 0x20);
    EXPECT_STREQ(logFont.lfFaceName, L"Segoe UI");

    const wchar_t* items[] = {L"Auto (\u81EA\u52A8)", L"\u7B80\u4F53\u4E2D\u6587", L"English", L"Indonesia"};
    ASSERT_EQ(SendMessageW(languageCombo, CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
        // CB_GETLBTEXT takes no buffer length and copies the item with its terminator, so the
        // array must be larger than the longest name in the list.
        wchar_t item[32] = {};
        SendMessageW(languageCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, items[i]);
    }
    EXPECT_EQ(SendMessageW(languageCombo, CB_GETCURSEL, 0, 0), 0);

    EXPECT_EQ(statusState, Ready);
    EXPECT_TRUE(symbolValid);
    EXPECT_EQ(currentSymbol.modules, symbolFor(initialAddress).modules);
}

TEST_F(MainWindowTest, EditChangeReencodesTheUtf16TextAsUtf8) {
    // The emoji is outside the 16-bit range: two UTF-16 units in the box, four bytes in UTF-8.
    // Converting the units one by one would give other modules. The empty text must also yield a
    // valid symbol.
    const std::wstring texts[] = {L"Gr\u00FC\u00DFe \U0001F600 \u4E8C\u7EF4\u7801", L"x", L""};
    for (const auto& text : texts) {
        SCOPED_TRACE(apptest::toUtf8(text));
        // Set to another state first, so the Ready checked below must come from the handling of
        // the edit and is not left over from SetUp.
        statusState = TextCopied;
        replaceText(text);
        EXPECT_EQ(windowText(contentEdit), text);
        EXPECT_TRUE(symbolValid);
        EXPECT_EQ(currentSymbol.modules, symbolFor(text).modules);
        EXPECT_EQ(statusState, Ready);
        EXPECT_EQ(statusText(), entry(7));
    }
}

TEST_F(MainWindowTest, EditingKeepsADecodedScanMessage) {
    // Writing the global does not touch the label, hence the call to updateStatusText. Unlike
    // TextCopied in the test above, ScanDecoded outlives an edit, although the symbol is encoded
    // anew. The image tests depend on this too: there the decoded text lands in the box and the
    // state must still be ScanDecoded.
    statusState = ScanDecoded;
    updateStatusText();
    replaceText(L"edited after a scan");
    EXPECT_EQ(statusState, ScanDecoded);
    EXPECT_EQ(statusText(), entry(11));
    EXPECT_EQ(currentSymbol.modules, symbolFor(L"edited after a scan").modules);
}

TEST_F(MainWindowTest, TooLongTextBlanksThePreviewAndShorteningBringsTheSymbolBack) {
    // One character more than the longest text that textWithSide tries.
    replaceText(std::wstring(2954, L'a'));
    EXPECT_FALSE(symbolValid);
    EXPECT_EQ(statusState, TextTooLong);
    EXPECT_EQ(statusText(), entry(13));
    const auto blank = paintedClient();
    // The inside of the box without its frame: the frame takes columns 415 and 654 and rows 15 and
    // 254, which leaves 416 to 653 by 16 to 253.
    for (int y = 16; y < 254; ++y)
        for (int x = 416; x < 654; ++x) ASSERT_EQ(blank[y * clientWidth + x], white) << x << "," << y;

    // Export commands do nothing without a symbol.
    putClipboardText(L"before");
    command(IDC_COPY_IMAGE);
    EXPECT_EQ(statusState, TextTooLong);
    std::size_t bytes = 0;
    std::wstring onClipboard;
    ASSERT_TRUE(apptest::clipboardText(bytes, onClipboard));
    // Seven characters, because clipboardText returns the whole block with its terminator. The
    // marker text shows that the command neither replaced nor emptied the clipboard.
    EXPECT_EQ(onClipboard, std::wstring(L"before", 7));

    // Selects the last character, index 2953, and removes it. The 2953 that remain just fit into a
    // symbol of side 177, the largest there is.
    SendMessageW(contentEdit, EM_SETSEL, 2953, 2954);
    SendMessageW(contentEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    EXPECT_TRUE(symbolValid);
    EXPECT_EQ(currentSymbol.side, 177);
    EXPECT_EQ(statusState, Ready);
    EXPECT_EQ(statusText(), entry(7));
}

struct PreviewCase {
    // moduleSize is in pixels, and firstX and firstY are the top left pixel of module (0, 0) in
    // client coordinates.
    int side, moduleSize, firstX, firstY;
};
class PreviewTest : public MainWindowTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTest, DrawsEveryModuleInTheWhiteFramedBox) {
    const PreviewCase c = GetParam();
    replaceText(textWithSide(c.side));
    ASSERT_EQ(currentSymbol.side, c.side);
    const auto pixels = paintedClient();
    const int m = c.moduleSize;
    for (int y = 0; y < clientHeight; ++y)
        for (int x = 0; x < clientWidth; ++x) {
            // The expected colour is built up in layers: red outside the box, white inside, gray
            // on its outermost pixels, black for a dark module. Comparing every pixel thus also
            // catches drawing outside the box.
            std::uint32_t expected = red;
            if (x >= 415 && x < 655 && y >= 15 && y < 255) {
                expected = white;
                if (x == 415 || x == 654 || y == 15 || y == 254) {
                    expected = gray;
                } else if (x >= c.firstX && y >= c.firstY) {
                    // Integer division rounds towards zero, so without the check on firstX and
                    // firstY the pixels just left of or above the symbol would count as column or
                    // row 0: -1 / 8 is 0.
                    const int column = (x - c.firstX) / m, row = (y - c.firstY) / m;
                    if (row < c.side && column < c.side && currentSymbol.modules[row * c.side + column])
                        expected = black;
                }
            }
            ASSERT_EQ(pixels[y * clientWidth + x], expected) << x << "," << y;
        }
}

// The symbol is centred in the 240-pixel box that starts at (415, 15). Side 21 at 8 pixels is 168
// wide and leaves 72, half of it 36, so the first module is at (451, 51). Side 177 at 1 pixel
// leaves 63, halved to 31, which gives (446, 46).
INSTANTIATE_TEST_SUITE_P(Sides, PreviewTest,
                         ::testing::Values(PreviewCase{21, 8, 451, 51}, PreviewCase{177, 1, 446, 46}),
                         [](const auto& info) { return "side" + std::to_string(info.param.side); });

TEST_F(MainWindowTest, CopyTextPlacesTheTextWithItsTerminatorAndReports) {
    const std::wstring text = L"h\u00E9llo \U0001F600\r\nline two";
    replaceText(text);
    // The length counts UTF-16 units without the terminator: 6 up to the emoji, 2 for it, 2 for
    // the line break and 8 for the rest make 18. The clipboard block must therefore have (18 + 1)
    // * 2 = 38 bytes.
    const std::size_t length = static_cast<std::size_t>(GetWindowTextLengthW(contentEdit));
    ASSERT_EQ(length, text.size());
    command(IDC_COPY_TEXT);
    std::size_t bytes = 0;
    std::wstring onClipboard;
    ASSERT_TRUE(apptest::clipboardText(bytes, onClipboard));
    EXPECT_EQ(bytes, (length + 1) * 2);
    EXPECT_EQ(onClipboard, text + L'\0');
    EXPECT_EQ(statusState, TextCopied);
    EXPECT_EQ(statusText(), entry(9));
}

TEST_F(MainWindowTest, CopyTextOfAnEmptyBoxDoesNothing) {
    putClipboardText(L"kept");
    replaceText(L"");
    // Set after replaceText, because the edit itself would put the state back to Ready. PngSaved
    // then stands for any earlier message that the command has to leave alone.
    statusState = PngSaved;
    updateStatusText();
    command(IDC_COPY_TEXT);
    EXPECT_EQ(statusState, PngSaved);
    EXPECT_EQ(statusText(), entry(10));
    std::size_t bytes = 0;
    std::wstring onClipboard;
    ASSERT_TRUE(apptest::clipboardText(bytes, onClipboard));
    EXPECT_EQ(onClipboard, std::wstring(L"kept", 5));
}

TEST_F(MainWindowTest, BusyClipboardStillReportsTextCopiedButNotImageCopied) {
    putClipboardText(L"kept");
    // The clipboard can be open for one window at a time. While this separate window holds it, the
    // main window's attempts to open it fail, even though both belong to the same thread.
    HWND holder = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(holder));
    command(IDC_COPY_IMAGE);
    // The image command reports success after the clipboard has taken the image, so here the state
    // stays Ready.
    EXPECT_EQ(statusState, Ready);
    command(IDC_COPY_TEXT);
    // The text command sets its message without regard to whether the clipboard could be opened;
    // the check at the end shows that the clipboard still holds the earlier text.
    EXPECT_EQ(statusState, TextCopied);
    CloseClipboard();
    DestroyWindow(holder);
    std::size_t bytes = 0;
    std::wstring onClipboard;
    ASSERT_TRUE(apptest::clipboardText(bytes, onClipboard));
    EXPECT_EQ(onClipboard, std::wstring(L"kept", 5));
}

TEST_F(MainWindowTest, CopyImagePutsTheSymbolWithQuietZoneOnTheClipboard) {
    replaceText(L"HELLO");
    ASSERT_EQ(currentSymbol.side, 21);
    command(IDC_COPY_IMAGE);
    EXPECT_EQ(statusState, ImageCopied);
    EXPECT_EQ(statusText(), entry(8));

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle belongs to the clipboard. It is not deleted here, and its pixels are read before
    // CloseClipboard.
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
    // Side 21 plus a quiet zone of 4 modules on both sides is 29 modules, at 10 pixels each 290.
    EXPECT_EQ(info.bmWidth, 290);
    EXPECT_EQ(info.bmHeight, 290);
    const auto pixels = apptest::bitmapPixels(bitmap, 290, 290);
    CloseClipboard();
    ASSERT_EQ(pixels.size(), 290u * 290u);
    for (int y = 0; y < 290; ++y)
        for (int x = 0; x < 290; ++x) {
            // Turns a pixel into a module position: pixel 39 gives 39 / 10 - 4 = -1, still the
            // quiet zone, pixels 40 to 49 give 0, and pixel 250 gives 21, the quiet zone on the
            // far side.
            const int row = y / 10 - 4, column = x / 10 - 4;
            const bool dark = row >= 0 && row < 21 && column >= 0 && column < 21 && currentSymbol.modules[row * 21 + column];
            ASSERT_EQ(pixels[y * 290 + x], dark ? black : white) << x << "," << y;
        }
    // Module (0, 0), the finder's corner, covers 40 to 49.
    EXPECT_EQ(pixels[40 * 290 + 40], black);
    EXPECT_EQ(pixels[49 * 290 + 49], black);
    EXPECT_EQ(pixels[39 * 290 + 40], white);
}

struct ExportSizeCase {
    // copySize and saveSize are the full widths in pixels, quiet zone included, of the copied
    // bitmap and of the saved PNG.
    int side, copySize, saveSize;
};
class ExportSizeTest : public MainWindowTest, public ::testing::WithParamInterface<ExportSizeCase> {};

TEST_P(ExportSizeTest, ModuleSizeHalvesAboveSide80) {
    const ExportSizeCase c = GetParam();
    replaceText(textWithSide(c.side));
    ASSERT_EQ(currentSymbol.side, c.side);
    command(IDC_COPY_IMAGE);
    ASSERT_TRUE(OpenClipboard(nullptr));
    BITMAP info{};
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_TRUE(bitmap && GetObjectW(bitmap, sizeof info, &info));
    CloseClipboard();
    EXPECT_EQ(info.bmWidth, c.copySize);
    EXPECT_EQ(info.bmHeight, c.copySize);

    int size = 0;
    // The module size is worked back from the expected width: 348 / (21 + 8) = 12 and 1110 / (177
    // + 8) = 6. The bitmap belongs to the caller, who deletes it.
    HBITMAP saved = renderSymbolBitmap(c.saveSize / (c.side + 8), size);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(size, c.saveSize);
    DeleteObject(saved);
}

TEST_P(ExportSizeTest, CopyImageAlsoPutsThePngThatSaveWrites) {
    const ExportSizeCase c = GetParam();
    replaceText(textWithSide(c.side));
    ASSERT_EQ(currentSymbol.side, c.side);
    command(IDC_COPY_IMAGE);
    EXPECT_EQ(statusState, ImageCopied);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Registering the same name gives the same format number throughout the session, which is how
    // the test meets the block that the application put there.
    const UINT png = RegisterClipboardFormatW(L"PNG");
    ASSERT_TRUE(IsClipboardFormatAvailable(png));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    std::string bytes;
    if (HANDLE block = GetClipboardData(png)) {
        if (const void* data = GlobalLock(block)) {
            // The bytes are copied while the clipboard is open, since the block stays the
            // clipboard's property.
            bytes.assign(static_cast<const char*>(data), GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    ASSERT_FALSE(bytes.empty());

    // Read back by the imaging component, it is the Save image, pixel for pixel.
    const auto folder = apptest::makeScratchFolder("copy-png");
    const std::wstring path = folder.windowsPath + L"copied.png";
    ASSERT_TRUE(apptest::writeFileBytes(path, bytes));
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(apptest::readPng(path, width, height, pixels));
    EXPECT_EQ(width, c.saveSize);
    EXPECT_EQ(height, c.saveSize);
    int size = 0;
    HBITMAP saved = renderSymbolBitmap(c.saveSize / (c.side + 8), size);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(pixels == apptest::bitmapPixels(saved, size, size));
    DeleteObject(saved);
}

// The module sizes are 10 pixels for copying and 12 for saving, and half of that above side 80.
// Side 77 makes 85 modules, hence 850 and 1020; side 81 makes 89 modules, hence 445 and 534. These
// two sit on either side of the change.
INSTANTIATE_TEST_SUITE_P(Sides, ExportSizeTest,
                         ::testing::Values(ExportSizeCase{21, 290, 348}, ExportSizeCase{77, 850, 1020},
                                           ExportSizeCase{81, 445, 534}, ExportSizeCase{177, 925, 1110}),
                         [](const auto& info) { return "side" + std::to_string(info.param.side); });

TEST_F(MainWindowTest, SavedPngHoldsTheExportImageAndDecodesToTheText) {
    // ASCII: zbarimg guesses the character set of short byte segments.
    const std::wstring text = L"Saved by tesmo";
    replaceText(text);
    ASSERT_EQ(currentSymbol.side, 21);
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(12, size);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(size, 348);
    const auto expected = apptest::bitmapPixels(bitmap, size, size);

    const auto folder = apptest::makeScratchFolder("save-png");
    const std::wstring path = folder.windowsPath + L"qrcode.png";
    // A file already at the destination makes the save take the path of replacing one, not just of
    // creating one.
    ASSERT_TRUE(apptest::writeFileBytes(path, "an older file that the save replaces"));
    ASSERT_TRUE(saveBitmapAsPng(bitmap, path.c_str()));
    DeleteObject(bitmap);

    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(apptest::readPng(path, width, height, pixels));
    EXPECT_EQ(width, 348);
    EXPECT_EQ(height, 348);
    EXPECT_TRUE(pixels == expected);
    EXPECT_EQ(apptest::filesIn(folder.windowsPath), std::vector<std::wstring>{L"qrcode.png"});  // no temporary left

    // zbarimg, a reference reader on the host, reads the file back to exactly the text.
    ASSERT_TRUE(apptest::writeFileBytes(folder.windowsPath + L"expected.txt", apptest::toUtf8(text) + "\n"));
    // The status is 0 if zbarimg finds a code and its output equals expected.txt byte for byte.
    // That file ends in a line break because zbarimg writes one after the text. On failure the
    // decoded text is added to the report.
    EXPECT_EQ(apptest::runHostCommand("zbarimg -q --raw qrcode.png > decoded.txt && cmp -s decoded.txt expected.txt",
                                      folder),
              0)
        << apptest::readFileBytes(folder.windowsPath + L"decoded.txt");
}

TEST_F(MainWindowTest, FailedSaveLeavesTheExistingFileAndNoTemporaryFile) {
    replaceText(L"HELLO");
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(12, size);
    ASSERT_NE(bitmap, nullptr);
    const auto folder = apptest::makeScratchFolder("failed-save");
    const std::string original = "the user's file, which must survive";

    // A destination that another program holds open without sharing it.
    const std::wstring held = folder.windowsPath + L"held.png";
    ASSERT_TRUE(apptest::writeFileBytes(held, original));
    // The handle shares reading alone. As long as it is open, the file can be neither written,
    // deleted nor replaced by another one, so the save cannot finish, while the test can still
    // read the contents.
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(saveBitmapAsPng(bitmap, held.c_str()));
    CloseHandle(holder);
    EXPECT_EQ(apptest::readFileBytes(held), original);

    // A source that the imaging component cannot read.
    const std::wstring existing = folder.windowsPath + L"existing.png";
    ASSERT_TRUE(apptest::writeFileBytes(existing, original));
    // This failure comes from the source image and not from the destination, so the existing file
    // must not have been given up before the image was written.
    EXPECT_FALSE(saveBitmapAsPng(nullptr, existing.c_str()));
    EXPECT_EQ(apptest::readFileBytes(existing), original);

    // A folder that does not exist.
    EXPECT_FALSE(saveBitmapAsPng(bitmap, (folder.windowsPath + L"missing\\qrcode.png").c_str()));

    auto files = apptest::filesIn(folder.windowsPath);
    // The order in which a folder lists its files is not fixed, so they are sorted before
    // comparison. The exact list also shows that none of the three failed saves left a file
    // behind.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"existing.png", L"held.png"}));
    DeleteObject(bitmap);
}

TEST(SelectLanguage, EachListIndexSelectsItsTableAndOthersChangeNothing) {
    // The table that index 0 must select, worked out from the user interface language of the
    // account that runs the test.
    const UiText& automatic = uiTextFor(languageForLangId(GetUserDefaultUILanguage()));
    const struct {
        // For indexes 1 to 3 the start table differs from the expected one, so doing nothing would
        // be noticed. For the invalid ones it is the same, tried with two tables for -1. The value
        // 0x10000 has its low 16 bits zero: cut down to 16 bits it would pass for index 0, the
        // automatic choice.
        std::int32_t index;
        const UiText* start;
        const UiText* expected;
    } cases[] = {
        {0, &indonesianUiText, &automatic},       {1, &englishUiText, &chineseUiText},
        {2, &chineseUiText, &englishUiText},      {3, &englishUiText, &indonesianUiText},
        {-1, &chineseUiText, &chineseUiText},     {-1, &indonesianUiText, &indonesianUiText},
        {4, &indonesianUiText, &indonesianUiText}, {0x10000, &chineseUiText, &chineseUiText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        currentUiText = c.start;
        selectLanguage(c.index);
        EXPECT_EQ(currentUiText, c.expected);
    }
    // Leaves the global table on the automatic language, since the rows above may end on another.
    chooseAutomaticLanguage();
    EXPECT_EQ(currentUiText, &automatic);
}

TEST_F(MainWindowTest, LanguageChangeRelabelsAndKeepsTheStatusMessage) {
    replaceText(L"kept text");
    // A copy, so later changes to currentSymbol would show up in the comparison.
    const auto symbol = currentSymbol.modules;
    command(IDC_COPY_TEXT);
    ASSERT_EQ(statusState, TextCopied);

    const struct {
        int index;
        const UiText* table;
    } cases[] = {{3, &indonesianUiText}, {1, &chineseUiText}, {2, &englishUiText}, {3, &indonesianUiText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE a
        // user's choice would cause is sent separately.
        SendMessageW(languageCombo, CB_SETCURSEL, c.index, 0);
        command(IDC_LANGUAGE, CBN_SELCHANGE);
        const UiText& t = *c.table;
        EXPECT_EQ(currentUiText, c.table);
        EXPECT_EQ(windowText(mainWindow), t[0]);
        // The texts with their access keys marked.
        EXPECT_EQ(windowText(contentLabel), t[ui::ContentCaptionLabel]);
        EXPECT_EQ(windowText(scanButton), t[ui::ScanButtonLabel]);
        EXPECT_EQ(windowText(copyTextButton), t[ui::CopyTextButtonLabel]);
        EXPECT_EQ(windowText(copyImageButton), t[ui::CopyImageButtonLabel]);
        EXPECT_EQ(windowText(savePngButton), t[ui::SavePngButtonLabel]);
        // The state survives the change while its text is taken from the new table: the same entry
        // 9, in another language.
        EXPECT_EQ(statusState, TextCopied);
        EXPECT_EQ(statusText(), t[9]);
        EXPECT_EQ(windowText(contentEdit), L"kept text");
        EXPECT_EQ(currentSymbol.modules, symbol);
        wchar_t item[32] = {};
        SendMessageW(languageCombo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, L"Indonesia");
    }

    // No selection (-1) leaves the language as it is.
    SendMessageW(languageCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    command(IDC_LANGUAGE, CBN_SELCHANGE);
    EXPECT_EQ(currentUiText, &indonesianUiText);
    EXPECT_EQ(windowText(mainWindow), indonesianUiText[0]);
}

TEST_F(MainWindowTest, OtherHotkeysAndNotificationsChangeNothing) {
    replaceText(L"unchanged");
    command(IDC_COPY_TEXT);
    const auto symbol = currentSymbol.modules;
    const UiText* language = currentUiText;
    // A language other than the current one. It is selected in the list below without
    // CBN_SELCHANGE, so if one of the other notifications were taken for a change, currentUiText
    // would move.
    const UiText* other = language == &chineseUiText ? &englishUiText : &chineseUiText;

    // Would switch language or re-encode if these notifications were taken for the real ones.
    SendMessageW(languageCombo, CB_SETCURSEL, other == &chineseUiText ? 1 : 2, 0);
    for (int code : {CBN_DROPDOWN, CBN_CLOSEUP, CBN_SETFOCUS, CBN_KILLFOCUS, CBN_EDITCHANGE})
        command(IDC_LANGUAGE, code);
    // The box is now empty while the symbol still holds the old text. Encoding again on one of
    // these notifications would therefore change the modules and be caught at the end.
    SetWindowTextW(contentEdit, L"");  // sends no EN_CHANGE
    for (int code : {EN_UPDATE, EN_SETFOCUS, EN_KILLFOCUS, EN_MAXTEXT, EN_VSCROLL}) command(IDC_CONTENT_EDIT, code);
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0);
    SendMessageW(mainWindow, WM_HOTKEY, 202, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'Q'));
    SendMessageW(mainWindow, WM_HOTKEY, 0, 0);

    EXPECT_EQ(currentUiText, language);
    EXPECT_EQ(windowText(mainWindow), (*language)[0]);
    EXPECT_EQ(statusState, TextCopied);
    EXPECT_EQ(statusText(), (*language)[9]);
    EXPECT_TRUE(symbolValid);
    EXPECT_EQ(currentSymbol.modules, symbol);
}

// The whole program in process; a hook closes or refuses the main window as it is created.
bool refuseMainWindow = false;

LRESULT CALLBACK closeMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW& c = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        // The high word is tested first, so a class given as an atom is not read as a string.
        if (HIWORD(reinterpret_cast<ULONG_PTR>(c.lpszClass)) && std::wstring(c.lpszClass) == L"TesmoMainClass") {
            if (refuseMainWindow) return 1;  // non-zero makes CreateWindowExW fail
            // Posted rather than sent, because the window is still being created at this point.
            // The message waits in the queue until the message loop of runApplication takes it
            // out, and then leads to an ordinary close.
            PostMessageW(reinterpret_cast<HWND>(wParam), WM_CLOSE, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Application, ExitsWithZeroAfterClosingAndNonZeroWithoutAWindowReleasingComEitherWay) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "closed");
        refuseMainWindow = refuse;
        HHOOK hook = SetWindowsHookExW(WH_CBT, closeMainWindow, nullptr, GetCurrentThreadId());
        // Runs start to finish on this thread. The hook is bound to the same thread, so it sees
        // the main window being created inside the call.
        const int code = runApplication(GetModuleHandleW(nullptr), SW_SHOWNORMAL);
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(code, refuse ? 1 : 0);
        // COM was uninitialised: initialising it again is the thread's first initialisation.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }
}

// ---- images pasted from the clipboard or dropped on the window ----

// A symbol with a 4-module quiet zone as 24-bit bottom-up DIB rows, the clipboard's usual form.
std::string symbolDib(const std::wstring& text, int scale, int& side) {
    const qr::QrSymbol symbol = symbolFor(text);
    side = (symbol.side + 8) * scale;
    // DIB rows are padded to a multiple of 4 bytes. With side 21 and scale 5 the image is 145
    // pixels wide: 435 bytes of colour, rounded up to 436.
    const int stride = (side * 3 + 3) / 4 * 4;
    // The whole block starts as 0xFF, which is white, so the loop has to write just the dark
    // modules. The header then overwrites the first bytes.
    std::string dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride) * side, '\xFF');
    // The positive height means that the bottom row is stored first. With 24 bits per pixel there
    // is no colour table, so the pixels follow the header directly.
    BITMAPINFOHEADER header{sizeof header, side, side, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int r = y / scale - 4, c = x / scale - 4;
            if (r < 0 || c < 0 || r >= symbol.side || c >= symbol.side ||
                !symbol.modules[static_cast<std::size_t>(r * symbol.side + c)])
                continue;
            // Image row 0 is the last one in memory, hence side - 1 - y. Each pixel takes 3 bytes.
            const std::size_t at = sizeof header + static_cast<std::size_t>(side - 1 - y) * stride + x * 3;
            dib[at] = dib[at + 1] = dib[at + 2] = 0;
        }
    return dib;
}

// Copies the bytes into a movable block, the kind SetClipboardData requires. Once the clipboard
// has accepted the block, it belongs to the system and must not be freed here.
HGLOBAL globalOf(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// A drop of one file, as the shell builds it.
HDROP dropOf(const std::wstring& path) {
    // Behind the header comes a list of paths, each with its terminator, and one more null
    // character to end the list. That makes the length plus 2; neither null is written, because
    // GMEM_ZEROINIT has already supplied them.
    const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    // pFiles is the offset of the list from the start of the block, and fWide says that it is
    // UTF-16. The block is not freed here; by the Windows convention the window that receives
    // WM_DROPFILES does that with DragFinish.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

class ImageInputTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A known text in the box lets expectRefused tell that a failed paste or drop changed
        // nothing. The base SetUp has to come first, as it creates the box.
        replaceText(L"old text");
        statusState = Ready;
    }
    // Replaces the clipboard's contents with one block of a format (nothing for a null block).
    static void putOnClipboard(UINT format, HANDLE block) {
        ASSERT_TRUE(OpenClipboard(mainWindow));
        // EmptyClipboard makes the window given to OpenClipboard the owner, which SetClipboardData
        // needs. With a null block the clipboard is simply left empty.
        EmptyClipboard();
        if (block) SetClipboardData(format, block);
        CloseClipboard();
    }
    static std::wstring clipboard() {
        std::size_t bytes = 0;
        std::wstring text;
        if (!apptest::clipboardText(bytes, text)) return L"<none>";
        return text.c_str();
    }
    void expectDecoded(const std::wstring& text) {
        EXPECT_EQ(windowText(contentEdit), text);
        // A decoded text must also reach the clipboard, where it takes the place of a pasted
        // image.
        EXPECT_EQ(clipboard(), text);
        EXPECT_EQ(statusState, ScanDecoded);
        EXPECT_EQ(statusText(), entry(ui::StatusScanDecoded));
        EXPECT_EQ(currentSymbol.modules, symbolFor(text).modules);
    }
    void expectRefused(StatusState state, ui::TextId message) {
        // The box must still hold the text from before the attempt, and the state and the message
        // must name the cause.
        EXPECT_EQ(windowText(contentEdit), L"old text");
        EXPECT_EQ(statusState, state);
        EXPECT_EQ(statusText(), entry(message));
    }
};

TEST_F(ImageInputTest, PastedImagesInEveryClipboardFormatAreDecodedLikeAScan) {
    const auto folder = apptest::makeScratchFolder("paste");
    // A transparent background stands for white.
    ASSERT_EQ(apptest::runHostCommand("qrencode -s 6 --background=FFFFFF00 -o clear.png 'pasted PNG'", folder), 0);
    const std::string png = apptest::readFileBytes(folder.windowsPath + L"clear.png");
    ASSERT_FALSE(png.empty());
    int side = 0;
    const std::string dib = symbolDib(L"pasted DIB \u00E9", 5, side);

    const struct {
        const char* name;
        std::wstring text;
        // A plain function pointer: the lambdas capture nothing and get the prepared data as
        // arguments, of which each uses what it needs.
        void (*put)(const std::string& dib, const std::string& png, int side);
    } cases[] = {
        {"CF_DIB", L"pasted DIB \u00E9",
         [](const std::string& d, const std::string&, int) { putOnClipboard(CF_DIB, globalOf(d.data(), d.size())); }},
        {"CF_BITMAP", L"pasted DIB \u00E9",
         [](const std::string& d, const std::string&, int side) {
             HDC screen = GetDC(nullptr);
             const auto* info = reinterpret_cast<const BITMAPINFO*>(d.data());
             // CF_BITMAP is a device-dependent bitmap, so the DIB is converted into one that
             // matches the screen. After SetClipboardData it belongs to the system and is not
             // deleted here.
             HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
             SetDIBits(screen, bitmap, 0, static_cast<UINT>(side), d.data() + sizeof(BITMAPINFOHEADER), info,
                       DIB_RGB_COLORS);
             ReleaseDC(nullptr, screen);
             putOnClipboard(CF_BITMAP, bitmap);
         }},
        {"PNG", L"pasted PNG",
         [](const std::string&, const std::string& p, int) {
             putOnClipboard(RegisterClipboardFormatW(L"PNG"), globalOf(p.data(), p.size()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replaceText(L"old text");
        // Needed besides replaceText: the previous case ended in ScanDecoded, which an edit does
        // not clear, and that leftover state could hide a paste that did nothing.
        statusState = Ready;
        c.put(dib, png, side);
        command(IDC_PASTE);
        expectDecoded(c.text);
    }
}

TEST_F(ImageInputTest, PasteWithoutAnImageOrCodeSaysSoAndTextStillPastesIntoTheBox) {
    putOnClipboard(CF_DIB, nullptr);
    command(IDC_PASTE);
    expectRefused(NoImage, ui::StatusNoImage);

    int side = 0;
    std::string blank = symbolDib(L"x", 4, side);
    // The header stays valid and the pixels all become white, so the image can be read but holds
    // no code. That separates NoCodeInImage from NoImage above.
    std::fill(blank.begin() + sizeof(BITMAPINFOHEADER), blank.end(), '\xFF');
    putOnClipboard(CF_DIB, globalOf(blank.data(), blank.size()));
    command(IDC_PASTE);
    expectRefused(NoCodeInImage, ui::StatusNoCodeInImage);

    // Text as before: into the box at the selection, which is then encoded.
    copyTextToClipboard(mainWindow, L" and pasted");
    // The paste is meant for the box, so it gets the focus. Position 8 is the end of "old text",
    // where the clipboard text is then inserted.
    SetFocus(contentEdit);
    SendMessageW(contentEdit, EM_SETSEL, 8, 8);
    command(IDC_PASTE);
    EXPECT_EQ(windowText(contentEdit), L"old text and pasted");
    EXPECT_EQ(currentSymbol.modules, symbolFor(L"old text and pasted").modules);
}

TEST_F(ImageInputTest, DroppedImageFilesAreDecodedAndOtherFilesRefused) {
    const auto folder = apptest::makeScratchFolder("drop");
    // notes.png has an image's extension but plain text inside, and empty.bmp has no bytes at all.
    // The name missing.png, used below, is not created. A conversion that fails ends the command
    // with a non-zero status.
    ASSERT_EQ(apptest::runHostCommand("qrencode -s 6 -o code.png 'dropped file' && "
                                      "for f in jpg bmp gif tif; do convert code.png code.$f || exit 1; done && "
                                      "printf 'not an image' > notes.png && : > empty.bmp",
                                      folder),
              0);
    for (const wchar_t* name : {L"code.png", L"code.jpg", L"code.bmp", L"code.gif", L"code.tif"}) {
        SCOPED_TRACE(apptest::toUtf8(name));
        replaceText(L"old text");
        statusState = Ready;
        SendMessageW(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(folder.windowsPath + name)), 0);
        expectDecoded(L"dropped file");
    }
    for (const wchar_t* name : {L"notes.png", L"empty.bmp", L"missing.png"}) {
        SCOPED_TRACE(apptest::toUtf8(name));
        replaceText(L"old text");
        statusState = Ready;
        SendMessageW(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(folder.windowsPath + name)), 0);
        expectRefused(UnreadableFile, ui::StatusUnreadableFile);
    }
}

TEST_F(ImageInputTest, ADroppedStructuredAppendSequenceIsJoinedInIndexOrder) {
    const auto folder = apptest::makeScratchFolder("drop_sequence");
    const std::string text = "one message split over several symbols, joined again in index order";
    // Shuffled on the image, so reading order is not index order.
    ASSERT_EQ(apptest::runHostCommand("qrencode -S -v 2 -s 4 -o part.png '" + text + "' && ls part-*.png > list && "
                                      "convert $(sort -r list) +append parts.png",
                                      folder),
              0);
    SendMessageW(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(folder.windowsPath + L"parts.png")), 0);
    expectDecoded(apptest::fromUtf8(text));
}

// A part missing from the image: the others, joined, and the status names the missing one.
TEST_F(ImageInputTest, ADroppedSequenceWithAPartMissingSaysWhich) {
    const auto folder = apptest::makeScratchFolder("drop_partial");
    const std::string text = "one message split over several symbols, of which the second is not in the image";
    // Builds the image without part-02 and learns from ZXingReader which piece of the text that
    // part held. The sed command strips the marks around the text and head removes the final line
    // break, so second.txt is the bare piece; count.txt is the number of parts before one was left
    // out.
    ASSERT_EQ(apptest::runHostCommand("qrencode -S -v 1 -l L -s 4 -o part.png '" + text + "' && ls part-*.png > list && "
                                      "convert $(grep -v part-02 list) +append parts.png && "
                                      "ZXingReader part-02.png | sed -n 's/^Text: *.\\(.*\\).$/\\1/p' | head -c -1 > second.txt && "
                                      "wc -l < list > count.txt",
                                      folder),
              0);
    std::string missing = apptest::readFileBytes(folder.windowsPath + L"second.txt");
    const int count = std::stoi(apptest::readFileBytes(folder.windowsPath + L"count.txt"));
    ASSERT_GE(count, 3);
    ASSERT_FALSE(missing.empty());
    std::string rest = text;
    // What should arrive in the box: the original text with the second piece cut out and the
    // pieces on either side joined.
    rest.erase(rest.find(missing), missing.size());

    SendMessageW(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(folder.windowsPath + L"parts.png")), 0);
    EXPECT_EQ(windowText(contentEdit), apptest::fromUtf8(rest));
    EXPECT_EQ(statusState, ScanPartsMissing);
    EXPECT_EQ(statusAbsentParts.count, count);
    // Positions count from 1, so the part in part-02.png is reported as 2. The phrase checked next
    // is English and so depends on an English automatic language.
    EXPECT_EQ(statusAbsentParts.positions, std::vector<int>{2});
    EXPECT_NE(statusText().find(L"part 2 of " + std::to_wstring(count)), std::wstring::npos);
}

}  // namespace

namespace {

// A key as the message loop hands it on, with the modifiers held in the thread's key state.
bool sendKey(UINT message, WPARAM key, std::initializer_list<int> held = {}) {
    BYTE saved[256], state[256];
    // Modifiers are read from the thread's key state, so that table is changed for the call and
    // put back afterwards; otherwise a held Shift or Ctrl would leak into the next key. The value
    // 0x80 is the bit for a key that is down.
    GetKeyboardState(saved);
    std::memcpy(state, saved, sizeof state);
    for (int k : held) state[k] = 0x80;
    SetKeyboardState(state);
    // Addressed to the window with the focus, as the system does with keys, or to the main window
    // if there is none. The message goes straight to handleDialogKey and is not dispatched
    // afterwards, so a false result means the key was left to its window, not that the window
    // acted on it.
    MSG m{GetFocus() ? GetFocus() : mainWindow, message, key, 0, 0, {0, 0}};
    const bool handled = handleDialogKey(m);
    SetKeyboardState(saved);
    return handled;
}

class MainWindowKeyboardTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The focus tests need an active window, unlike the tests above, which leave it hidden.
        // The loop then handles the messages that showing and activating left in the queue, before
        // the test sends keys.
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
};

TEST_F(MainWindowKeyboardTest, TheBoxHasTheFocusAndTabGoesRoundInVisualOrder) {
    EXPECT_EQ(GetFocus(), contentEdit);
    ASSERT_TRUE(shown(actionButton));  // the start text is a link
    const HWND order[] = {contentEdit, languageCombo, scanButton, copyTextButton, copyImageButton, savePngButton,
                          actionButton};
    // Seven steps over seven controls: the first goes from the box to the list, and the last has i
    // = 7, where the remainder 0 means the box again.
    for (std::size_t i = 1; i <= std::size(order); ++i) {
        ASSERT_TRUE(sendKey(WM_KEYDOWN, VK_TAB));
        EXPECT_EQ(GetFocus(), order[i % std::size(order)]) << i;
    }
    // The box has the focus at this point, so the first Shift+Tab wraps backwards to the action
    // button at index 6, and the last returns to the box.
    for (std::size_t i = std::size(order); i-- > 0;) {
        ASSERT_TRUE(sendKey(WM_KEYDOWN, VK_TAB, {VK_SHIFT}));
        EXPECT_EQ(GetFocus(), order[i]) << i;
    }
    // Without a link the action button is hidden and skipped.
    replaceText(L"plain words");
    EXPECT_FALSE(shown(actionButton));
    SetFocus(savePngButton);
    sendKey(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), contentEdit);
    // Tab into the box selects its text, as a dialog does.
    DWORD start = 1, end = 0;
    SendMessageW(contentEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The whole of "plain words", 11 characters.
    EXPECT_EQ(end, 11u);
}

TEST_F(MainWindowKeyboardTest, CtrlTabTypesATabAndEnterPressesTheFocusedButton) {
    replaceText(L"a");
    SendMessageW(contentEdit, EM_SETSEL, 1, 1);
    EXPECT_TRUE(sendKey(WM_KEYDOWN, VK_TAB, {VK_CONTROL}));
    EXPECT_EQ(windowText(contentEdit), L"a\t");
    EXPECT_EQ(GetFocus(), contentEdit);
    EXPECT_EQ(currentSymbol.modules, symbolFor(L"a\t").modules);
    // Enter in the box is the box's own: a new line.
    EXPECT_FALSE(sendKey(WM_KEYDOWN, VK_RETURN));

    SetFocus(copyTextButton);
    EXPECT_TRUE(sendKey(WM_KEYDOWN, VK_RETURN));
    EXPECT_EQ(statusState, TextCopied);
}

TEST_F(MainWindowKeyboardTest, AccessKeysInEveryLanguage) {
    for (int index : {2, 1, 3}) {
        SendMessageW(languageCombo, CB_SETCURSEL, index, 0);
        command(IDC_LANGUAGE, CBN_SELCHANGE);
        SCOPED_TRACE(apptest::toUtf8(entry(0)));
        replaceText(L"some text");
        statusState = Ready;
        updateStatusText();
        // Puts the focus on a control other than the box, so that the access key visibly moves it.
        SetFocus(languageCombo);
        // Alt with the caption's key goes to the box; with Copy Text's key it copies.
        EXPECT_TRUE(sendKey(WM_SYSCHAR, accessKeyOf(label(ui::ContentCaptionLabel).c_str())));
        EXPECT_EQ(GetFocus(), contentEdit);
        const wchar_t copyKey = accessKeyOf(label(ui::CopyTextButtonLabel).c_str());
        ASSERT_NE(copyKey, 0);
        // Sent in lower case, as typed without Shift: the match must not depend on the case in
        // which the label shows the letter.
        EXPECT_TRUE(sendKey(WM_SYSCHAR, static_cast<WPARAM>(towlower(copyKey))));
        EXPECT_EQ(statusState, TextCopied);
        // A letter that is no access key is left to the system.
        EXPECT_FALSE(sendKey(WM_SYSCHAR, L'9'));
    }
}

TEST_F(MainWindowTest, EveryButtonHasATooltipInTheCurrentLanguage) {
    ASSERT_NE(tooltipWindow, nullptr);
    const auto tipOf = [](HWND control) {
        wchar_t text[256] = {};
        TOOLINFOW tool{};
        // The structure size without its last, later field, which older common controls accept as
        // well. The tooltip control finds the tool by hwnd and uId together, and here uId is the
        // control's own handle.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = mainWindow;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text;
        SendMessageW(tooltipWindow, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    for (int index : {2, 1, 3}) {
        SendMessageW(languageCombo, CB_SETCURSEL, index, 0);
        command(IDC_LANGUAGE, CBN_SELCHANGE);
        EXPECT_EQ(tipOf(scanButton), label(ui::ScanTip));
        EXPECT_EQ(tipOf(copyTextButton), label(ui::CopyTextTip));
        EXPECT_EQ(tipOf(copyImageButton), label(ui::CopyImageTip));
        EXPECT_EQ(tipOf(savePngButton), label(ui::SavePngTip));
        EXPECT_EQ(tipOf(actionButton), label(ui::OpenLinkTip));
    }
}

// The window at another DPI, as WM_DPICHANGED brings it when the window moves to another monitor.
class MainWindowDpiTest : public MainWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowDpiTest, EveryControlFitsInsideAndEveryLabelShowsItsWholeText) {
    const int dpi = GetParam();
    // WM_DPICHANGED brings the rectangle that the system suggests for the new monitor. At 192 DPI
    // it is 685 * 192 / 96 = 1370 wide and 680 high, with the top left corner at (40, 30).
    RECT suggested{40, 30, 40 + 685 * dpi / 96, 30 + 340 * dpi / 96};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.right - outer.left, scaledLength(685, dpi));
    EXPECT_EQ(outer.bottom - outer.top, scaledLength(340, dpi));
    LOGFONTW font{};
    GetObjectW(interfaceFont, sizeof font, &font);
    EXPECT_EQ(font.lfHeight, scaledLength(18, dpi));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(scanButton, WM_GETFONT, 0, 0)), interfaceFont);

    RECT client;
    GetClientRect(window, &client);
    const auto rectOf = [&](HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    HDC dc = GetDC(window);
    // Text must be measured in the font the controls use; a new device context starts with the
    // system font and would give other widths.
    HGDIOBJ previous = SelectObject(dc, interfaceFont);
    const auto textWidth = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    for (int index : {2, 1, 3}) {
        SendMessageW(languageCombo, CB_SETCURSEL, index, 0);
        command(IDC_LANGUAGE, CBN_SELCHANGE);
        // The first two texts bring up the action button, which shortens the status line; the
        // third has no button and leaves the line its full width. Each is combined with each
        // language and with status messages of different length.
        for (const wchar_t* text : {L"https://example.com/", L"WIFI:T:WPA;S:HomeNet;P:secret123;;", L"plain"}) {
            replaceText(text);
            for (StatusState state : {Ready, ImageCopied, ScanFailed, TextTooLong, PngSaved}) {
                statusState = state;
                updateStatusText();
                SCOPED_TRACE(apptest::toUtf8(entry(0) + L" / " + text + L" / " + windowText(statusLabel)));
                std::vector<HWND> controls{contentLabel, languageCombo, contentEdit, scanButton,
                                           copyTextButton, copyImageButton, savePngButton, statusLabel};
                if (shown(actionButton)) controls.push_back(actionButton);
                for (HWND control : controls) {
                    const RECT r = rectOf(control);
                    EXPECT_GE(r.left, 0);
                    EXPECT_GE(r.top, 0);
                    EXPECT_LE(r.right, client.right);
                    // For the combo box the height of the closed field is taken as 30 scaled
                    // pixels below its top, in place of its own bottom edge.
                    EXPECT_LE(control == languageCombo ? r.top + 30 * dpi / 96 : r.bottom, client.bottom);
                }
                // One line each: caption and buttons; the buttons keep a border and some air.
                const RECT caption = rectOf(contentLabel);
                EXPECT_LE(textWidth(withoutAccessKeyMark(windowText(contentLabel).c_str())), caption.right - caption.left);
                EXPECT_LE(caption.right, rectOf(languageCombo).left);
                for (HWND button : controls) {
                    if (button == contentLabel || button == languageCombo || button == contentEdit || button == statusLabel)
                        continue;
                    const RECT b = rectOf(button);
                    // At least 8 scaled pixels of the button's width must remain beside its text.
                    // The access key mark is removed first, since it is not drawn as a character.
                    EXPECT_LE(textWidth(withoutAccessKeyMark(windowText(button).c_str())),
                              b.right - b.left - scaledLength(8, dpi))
                        << apptest::toUtf8(windowText(button));
                }
                // The status line may wrap, but shows every line of its text.
                const RECT status = rectOf(statusLabel);
                // DT_CALCRECT draws nothing: it wraps the text at the given width and sets the
                // height needed. A single word wider than the line makes the rectangle wider
                // instead, which is why the right edge is checked too.
                RECT needed{0, 0, status.right - status.left, 0};
                const std::wstring statusShown = windowText(statusLabel);
                DrawTextW(dc, statusShown.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
                EXPECT_LE(needed.bottom, status.bottom - status.top);
                EXPECT_LE(needed.right, status.right - status.left);
                if (shown(actionButton)) {
                    EXPECT_LE(status.right, rectOf(actionButton).left);
                }
            }
        }
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);

    // The preview scales with whole pixels per module: the first module of a side-21 symbol.
    replaceText(textWithSide(21));
    const PixelRect box = scaledRect(previewBox, dpi);
    const PreviewGeometry g = previewGeometry(21, box);
    // For side 21 at 192 DPI the box is 480 wide: 480 * 220 / 240 = 440, and 440 / 25 gives 17
    // whole pixels per module. The next check asks for at least the 8 of 96 DPI scaled up, here
    // 16.
    EXPECT_EQ(g.moduleSize, box.width() * 220 / 240 / 25);
    EXPECT_GE(g.moduleSize, 8 * dpi / 96);
    // Drawn there: the grey frame on the scaled box, the dark corner module filling m by m pixels.
    const int width = client.right, height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    drawPreview(memory);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // Reads straight from the DIB section, so the lambda may be used until the bitmap is deleted
    // below.
    const auto at = [&](int x, int y) { return p[y * width + x] & 0xFFFFFFu; };
    // Sampled 5 pixels away from the corners, on the left and right edges of the frame. The right
    // edge of a PixelRect lies outside it, hence the - 1.
    EXPECT_EQ(at(box.left, box.top + 5), gray);
    EXPECT_EQ(at(box.right - 1, box.bottom - 5), gray);
    const PixelRect first = previewModuleRect(g, 0, 0);
    EXPECT_EQ(at(first.left, first.top), black);
    EXPECT_EQ(at(first.right - 1, first.bottom - 1), black);
    // The pixel just left of the first module belongs to the quiet zone, which shows that the
    // module starts exactly there.
    EXPECT_EQ(at(first.left - 1, first.top), white);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowDpiTest, ::testing::Values(96, 120, 144, 192),
                         [](const auto& info) { return "dpi" + std::to_string(info.param); });

// The question and the browser, replaced for the test: what was asked, and what was opened.
std::vector<std::wstring> asked;
std::vector<std::wstring> opened;
// Returned by recordQuestion in place of a user's choice. It keeps its value between tests, so a
// test sets it before the command that asks.
int answer = IDNO;
int WINAPI recordQuestion(HWND, LPCWSTR text, LPCWSTR, UINT) {
    asked.push_back(text);
    return answer;
}
HINSTANCE WINAPI recordOpen(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
    opened.push_back(std::wstring(verb) + L" " + file);
    // ShellExecuteW reports success with a value above 32, so 33 stands for a link that was
    // opened.
    return reinterpret_cast<HINSTANCE>(33);
}

class MainWindowActionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        asked.clear();
        opened.clear();
        // askUser and openWithShell are the pointers through which the application asks and opens.
        // With the recorders in place no dialog blocks the test and no browser starts; TearDown
        // puts the real functions back for the tests that follow.
        askUser = recordQuestion;
        openWithShell = recordOpen;
    }
    void TearDown() override {
        askUser = MessageBoxW;
        openWithShell = ShellExecuteW;
        MainWindowTest::TearDown();
    }
};

TEST_F(MainWindowActionTest, ALinkIsOpenedOnlyAfterTheQuestionIsAnsweredYes) {
    // The spaces and the line break around the link must not take part: neither the question nor
    // the address passed to the shell contains them.
    replaceText(L"  https://example.org/a?b=1\r\n");
    ASSERT_TRUE(shown(actionButton));
    EXPECT_EQ(windowText(actionButton), label(ui::OpenLinkButton));
    answer = IDNO;
    command(IDC_ACTION);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"Open this link in your default browser?\n\nhttps://example.org/a?b=1\n\nSite: example.org");
    // Answering no must leave the shell untouched. The same command with yes then asks a second
    // time, as one consent does not carry over to the next click.
    EXPECT_TRUE(opened.empty());
    answer = IDYES;
    command(IDC_ACTION);
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], L"open https://example.org/a?b=1");

    // Text that is no single web link offers nothing, and the command then does nothing.
    for (const wchar_t* text : {L"javascript:alert(1)", L"file:///C:/Windows/", L"see https://example.org/ here"}) {
        SCOPED_TRACE(apptest::toUtf8(text));
        replaceText(text);
        EXPECT_FALSE(shown(actionButton));
        // The command is sent although the button is hidden, so the window itself has to refuse
        // it; the counts stay at two questions and one opened link.
        command(IDC_ACTION);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(opened.size(), 1u);
    }
}

TEST_F(MainWindowActionTest, AWifiCodeNamesItsNetworkAndTheButtonCopiesThePassword) {
    replaceText(L"WIFI:T:WPA;S:Home\\;Net & Co;P:se\\:cret;;");
    // In the code's text a backslash escapes the semicolon, so the name is "Home;Net & Co". The
    // ampersand is doubled for the label, because a static control would take a single one as an
    // access key mark.
    EXPECT_EQ(windowText(statusLabel), L"\U0001F4F6 Wi-Fi network \u201CHome;Net && Co\u201D, security: WPA");
    ASSERT_TRUE(shown(actionButton));
    EXPECT_EQ(windowText(actionButton), label(ui::CopyPasswordButton));
    command(IDC_ACTION);
    std::size_t bytes = 0;
    std::wstring onClipboard;
    ASSERT_TRUE(apptest::clipboardText(bytes, onClipboard));
    // The password without its escape has 7 characters, and with the terminator the block has 8.
    EXPECT_EQ(onClipboard, std::wstring(L"se:cret", 8));
    EXPECT_EQ(statusState, PasswordCopied);
    EXPECT_EQ(windowText(statusLabel), label(ui::StatusPasswordCopied));
    EXPECT_TRUE(asked.empty());

    // An open network has no password: its security is named and there is no button.
    replaceText(L"WIFI:S:Cafe;T:nopass;H:true;;");
    // Set by hand so that the label describes the new network and not the password copied before.
    // In this code T:nopass gives the open network and H:true adds the remark about a hidden one.
    statusState = Ready;
    updateStatusText();
    EXPECT_EQ(windowText(statusLabel),
              L"\U0001F4F6 Wi-Fi network \u201CCafe\u201D, security: none (open network) (hidden network)");
    EXPECT_FALSE(shown(actionButton));
}

}  // namespace
