/*
 * Builds the main window and handles its messages, keys, layout, and changes of language and DPI.
 * New text in the box goes through regenerateSymbol, which encodes and classifies it, sets the
 * action button and the status, and asks for a repaint of the preview. updateStatusText ends in
 * layoutControls, so a new status also checks the layout. The handles, the texts and the symbol
 * are shared variables that onCreate and these functions keep in step; several functions return at
 * once while the handle they need is null.
 */
#include "app/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>
#include <string>

#include "app/app_state.h"
#include "app/export.h"
#include "app/image_input.h"
#include "app/language.h"
#include "app/preview.h"
#include "app/resource_ids.h"
#include "app/scanned_text.h"
#include "app/screen_scan.h"
#include "app/symbol_geometry.h"
#include "platform/utf16.h"

namespace tesmo {

// Called through pointers, which can be set to other functions of the same signature.
AskFunction askUser = MessageBoxW;
OpenFunction openWithShell = ShellExecuteW;

namespace {

constexpr DWORD styleA = WS_CHILD | WS_VISIBLE;
constexpr DWORD styleB = styleA | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD styleC = styleA | WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
// No sizing border and no maximise box: the window's size follows from the DPI, not from the user.
constexpr DWORD mainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The focus before the window was deactivated, given back when it is active again.
HWND lastFocus = nullptr;
// Set while a scan's text goes into the box: its change notification is not an edit by the user.
bool replacingText = false;

HWND createControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                   int height, int id) {
    // For a child window the menu argument carries the control's identifier, which comes back in
    // the low word of WM_COMMAND's wParam. mainWindow has to be set by now, as it is the parent.
    return CreateWindowExW(0, className, text, style, x, y, width, height, mainWindow,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

HFONT createInterfaceFont(int dpi) {
    // A positive height asks for the height of the character cell, not of the letters alone.
    return CreateFontW(scaledLength(18, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS | DEFAULT_PITCH,
                       L"Segoe UI");
}

// GetDpiForWindow exists from Windows 10 1607 on; before, every monitor has the system's DPI.
int dpiOfWindow(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up once, at run time: a direct import would keep the program from starting on a
    // Windows without the function.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // A result of 0 means the window was not valid, and the screen's value is used instead.
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : baseDpi;
}

std::wstring windowTextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // Room for the terminating zero, which the resize removes again; a window without text gives
    // an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Text extents in the interface font, with access-key marks as the controls draw them.
class TextMeasure {
public:
    TextMeasure() : dc_(GetDC(mainWindow)), previous_(SelectObject(dc_, interfaceFont)) {}
    ~TextMeasure() {
        // The font leaves the context here, so applyDpi can delete it later.
        SelectObject(dc_, previous_);
        ReleaseDC(mainWindow, dc_);
    }
    int width(const std::wstring& text, UINT flags = 0) const {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and only sets the rectangle. Unless flags holds DT_NOPREFIX,
        // an & that marks an access key takes no width.
        DrawTextW(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
        return r.right - r.left;
    }
    int wrappedHeight(const std::wstring& text, int width) const {
        RECT r{0, 0, width, 0};
        // The width is given, and the rectangle grows downwards with each line that the word
        // breaks add.
        DrawTextW(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
        return r.bottom - r.top;
    }

private:
    // Must stay declared before previous_, whose initialiser selects the font into it; members are
    // initialised in the order of their declaration.
    HDC dc_;
    HGDIOBJ previous_;
};

// Shown by its own style, whether or not the window itself is on screen yet.
bool actionShown() {
    return actionButton && (GetWindowLongW(actionButton, GWL_STYLE) & WS_VISIBLE);
}

// Moves a control only when its place changes: every edit lays the window out again.
bool place(HWND control, const PixelRect& r) {
    if (!control) return false;
    RECT now;
    GetWindowRect(control, &now);
    // From screen coordinates to the main window's client coordinates, in which the layout gives
    // its rectangles.
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&now), 2);
    // A combo box reports its closed height, so its dropped-down height is always set again.
    const bool same = now.left == r.left && now.top == r.top && now.right == r.right &&
                      (control == languageCombo || now.bottom == r.bottom);
    if (same) return false;
    MoveWindow(control, r.left, r.top, r.width(), r.height(), TRUE);
    return true;
}

// What the layout depends on; every edit asks for a layout, but few change any of it.
std::wstring lastLayoutKey;

// Positions every control for currentDpi and the texts they hold now.
void layoutControls() {
    // Until onCreate has made the status label there is nothing to lay out.
    if (!statusLabel) return;
    // The language list's items are left out, as they are the same in every interface language.
    // Anything else that comes to affect the positions has to join this key, or a change of it
    // would move nothing.
    const std::wstring key = std::to_wstring(currentDpi) + L'\n' + windowTextOf(contentLabel) + L'\n' +
                             (actionShown() ? windowTextOf(actionButton) : L"") + L'\n' + windowTextOf(statusLabel);
    if (key == lastLayoutKey) return;
    lastLayoutKey = key;
    const TextMeasure measure;
    LayoutNeeds needs;
    // One pixel each side, as a static control draws its text from its very edge.
    needs.captionText = measure.width(windowTextOf(contentLabel)) + scaledLength(2, currentDpi);
    int widestItem = 0;
    const auto items = static_cast<int>(SendMessageW(languageCombo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < items; ++i) {
        wchar_t item[64] = {};
        // item has room for 63 characters and the zero; a longer entry is measured as empty.
        if (SendMessageW(languageCombo, CB_GETLBTEXTLEN, i, 0) < 64)
            SendMessageW(languageCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        widestItem = std::max(widestItem, measure.width(item, DT_NOPREFIX));
    }
    // Beside the text, room for the drop-down arrow, taken to be as wide as a scroll bar, and a
    // margin.
    needs.languageMinimum = widestItem + GetSystemMetrics(SM_CXVSCROLL) + scaledLength(12, currentDpi);
    if (actionShown()) needs.actionText = std::max(1, measure.width(windowTextOf(actionButton)));

    MainLayout layout = mainLayout(currentDpi, needs);
    // A status text too long for one line wraps, and the line grows to show all of it.
    const int statusHeight = measure.wrappedHeight(windowTextOf(statusLabel), layout.status.width());
    layout.status.bottom = std::max(layout.status.bottom, layout.status.top + statusHeight);

    bool moved = false;
    // place stands before the || in the loop, so the short circuit cannot skip a control once
    // another has moved.
    for (const auto& [control, rect] : {std::pair{contentLabel, layout.caption}, std::pair{languageCombo, layout.language},
                                        std::pair{contentEdit, layout.edit}, std::pair{scanButton, layout.scan},
                                        std::pair{copyTextButton, layout.copyText},
                                        std::pair{copyImageButton, layout.copyImage},
                                        std::pair{savePngButton, layout.savePng}, std::pair{statusLabel, layout.status}})
        moved = place(control, rect) || moved;
    if (layout.actionShown) moved = place(actionButton, layout.action) || moved;
    // What a control left behind when it moved or shrank is the window's background again.
    if (moved) InvalidateRect(mainWindow, nullptr, TRUE);
}

void addTooltip(HWND control, const wchar_t* text) {
    TOOLINFOW tool{};
    // The V2 size leaves out the structure's last field; common controls before version 6 would
    // refuse the tool with the full size.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tooltip follow the
    // control's mouse messages itself, so the message loop need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = mainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tooltipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void setTooltip(HWND control, const wchar_t* text) {
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    // hwnd and uId together name the tool, so both have to be the values addTooltip used.
    tool.hwnd = mainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tooltipWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void createTooltips() {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    tooltipWindow = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow,
                                    nullptr, nullptr, nullptr);
    // The window works without tooltips; setTooltip then sends to a null handle, which changes
    // nothing.
    if (!tooltipWindow) return;
    const UiText& text = *currentUiText;
    addTooltip(scanButton, text[ui::ScanTip]);
    addTooltip(copyTextButton, text[ui::CopyTextTip]);
    addTooltip(copyImageButton, text[ui::CopyImageTip]);
    addTooltip(savePngButton, text[ui::SavePngTip]);
    // Only a first text: updateActionButton sets the tip that fits what the box holds.
    addTooltip(actionButton, text[ui::OpenLinkTip]);
}

// The action button for what the box holds: a link to open, a Wi-Fi password to copy, or none.
void updateActionButton() {
    if (!actionButton) return;
    const UiText& text = *currentUiText;
    const bool link = currentScanned.kind == ScannedText::Kind::Link;
    // The code of a network without a password offers nothing to copy, so it shows no button.
    const bool password = currentScanned.kind == ScannedText::Kind::Wifi && !currentScanned.wifi.password.empty();
    if (link || password) {
        SetWindowTextW(actionButton, text[link ? ui::OpenLinkButton : ui::CopyPasswordButton]);
        setTooltip(actionButton, text[link ? ui::OpenLinkTip : ui::CopyPasswordTip]);
    }
    const bool shown = link || password;
    // A hidden control that kept the focus would go on receiving the keys, so the box takes the
    // focus first.
    if (!shown && GetFocus() == actionButton) focusContentEdit();
    // SW_SHOWNA shows the button without activating it, so typing goes on undisturbed. Both
    // callers go on to updateStatusText, which gives the button its place.
    ShowWindow(actionButton, shown ? SW_SHOWNA : SW_HIDE);
}

void actionCommand() {
    if (currentScanned.kind == ScannedText::Kind::Link) {
        // Nothing is opened without the question; No is the default answer.
        const std::wstring question = openLinkQuestion(currentScanned);
        if (askUser(mainWindow, question.c_str(), (*currentUiText)[ui::OpenLinkTitle],
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            openWithShell(mainWindow, L"open", currentScanned.link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (currentScanned.kind == ScannedText::Kind::Wifi && !currentScanned.wifi.password.empty()) {
        copyTextToClipboard(mainWindow, currentScanned.wifi.password);
        statusState = PasswordCopied;
        updateStatusText();
    }
}

void onCreate(HWND window) {
    // CreateWindowExW has not returned while WM_CREATE runs, so the shared handle is set here;
    // createControl needs it.
    mainWindow = window;
    lastLayoutKey.clear();
    // Everything starts at the base DPI, and the positions below are first values that the layout
    // replaces.
    currentDpi = baseDpi;
    const UiText& text = *currentUiText;
    interfaceFont = createInterfaceFont(currentDpi);

    contentLabel = createControl(L"STATIC", text[ui::ContentCaptionLabel], styleA, 15, 16, 250, 22, 0);
    languageCombo = createControl(L"COMBOBOX", L"", styleB, 275, 13, 120, 140, IDC_LANGUAGE);
    // The order has to match languageForListIndex: 0 automatic, 1 Chinese, 2 English, 3
    // Indonesian.
    for (const wchar_t* item : {L"Auto (\u81EA\u52A8)", L"\u7B80\u4F53\u4E2D\u6587", L"English", L"Indonesia"})
        SendMessageW(languageCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(languageCombo, CB_SETCURSEL, 0, 0);
    contentEdit = createControl(L"EDIT", text[ui::InitialContent], styleC, 15, 45, 380, 125, IDC_CONTENT_EDIT);
    scanButton = createControl(L"BUTTON", text[ui::ScanButtonLabel], styleA, 15, 180, 240, 32, IDC_SCAN);
    copyTextButton = createControl(L"BUTTON", text[ui::CopyTextButtonLabel], styleA, 263, 180, 132, 32, IDC_COPY_TEXT);
    copyImageButton = createControl(L"BUTTON", text[ui::CopyImageButtonLabel], styleA, 15, 220, 185, 32, IDC_COPY_IMAGE);
    savePngButton = createControl(L"BUTTON", text[ui::SavePngButtonLabel], styleA, 210, 220, 185, 32, IDC_SAVE_PNG);
    statusLabel = createControl(L"STATIC", text[ui::StatusReady], styleA, 15, 265, 635, 22, 0);
    // Hidden until the box holds something to act on; placed by the layout.
    actionButton = createControl(L"BUTTON", L"", WS_CHILD, 0, 0, 0, 0, IDC_ACTION);
    // Before the status line in the child order, so the status line stays the last child.
    SetWindowPos(actionButton, savePngButton, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // A new control draws in the system font until it is given another.
    for (HWND control : {contentLabel, languageCombo, contentEdit, scanButton, copyTextButton, copyImageButton,
                         savePngButton, statusLabel, actionButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(interfaceFont), TRUE);
    createTooltips();

    // Without MOD_NOREPEAT, as the hotkey always was; if another program holds it, only the button scans.
    RegisterHotKey(mainWindow, HOTKEY_SCAN, MOD_CONTROL | MOD_SHIFT, 0x51);
    // From here on Windows sends WM_DROPFILES for files dropped on the window.
    DragAcceptFiles(mainWindow, TRUE);
    // Encodes the example text, so there is a symbol from the start. The controls have to exist by
    // now, because this also sets the action button, the status and the layout.
    regenerateSymbol();

    // The monitor's DPI is known only once the window exists.
    applyDpi(dpiOfWindow(window));
    // Typing at start replaces the example address.
    SendMessageW(contentEdit, EM_SETSEL, 0, -1);
    // Names the control that onActivate gives the focus to when the window first becomes active.
    lastFocus = contentEdit;
}

void onDestroy() {
    UnregisterHotKey(mainWindow, HOTKEY_SCAN);
    // Makes GetMessageW return 0, which ends the message loop in runApplication.
    PostQuitMessage(0);
    // The controls go with the window; nothing draws with the font after this.
    if (tooltipWindow) DestroyWindow(tooltipWindow);
    tooltipWindow = nullptr;
    DeleteObject(interfaceFont);
    interfaceFont = nullptr;
    lastFocus = nullptr;
}

void onPaint(HWND window) {
    PAINTSTRUCT paint;
    // BeginPaint clears the update region; without it WM_PAINT would come again without end.
    HDC dc = BeginPaint(window, &paint);
    drawPreview(dc);
    EndPaint(window, &paint);
}

void onCommand(int id, int code) {
    switch (id) {
    case IDC_CONTENT_EDIT:
        // takeDecodedText also causes EN_CHANGE. Without the flag, its text would be encoded twice
        // and its status treated as if the user had typed.
        if (code == EN_CHANGE && !replacingText) {
            // The state is set first, because regenerateSymbol passes it on to
            // statusAfterEncoding.
            statusState = statusAfterEdit(statusState);
            regenerateSymbol();
        }
        break;
    case IDC_SCAN: startScreenScan(); break;
    case IDC_COPY_TEXT: copyTextCommand(); break;
    case IDC_COPY_IMAGE: copyImageCommand(); break;
    // The accelerators carry the buttons' identifiers, so Ctrl+S and a click on the button both
    // arrive here.
    case IDC_SAVE_PNG: savePngCommand(); break;
    case IDC_PASTE: pasteCommand(); break;
    case IDC_ACTION: actionCommand(); break;
    case IDC_LANGUAGE:
        // The list also notifies when it opens, closes or gets the focus; only a new selection
        // changes the language.
        if (code == CBN_SELCHANGE) applyLanguage();
        break;
    default: break;
    }
}

void onHotKey(WPARAM id) {
    if (id == HOTKEY_SCAN) startScreenScan();
}

void onActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // A focus that is not on a child window leaves the earlier value in place.
        if (focus && IsChild(mainWindow, focus)) lastFocus = focus;
        return;
    }
    // The visibility matters for the action button, which a change of text may have hidden while
    // the window was inactive.
    if (lastFocus && IsWindow(lastFocus) && IsWindowVisible(lastFocus))
        SetFocus(lastFocus);
    else
        focusContentEdit();
}

LRESULT onControlColour(HWND window, HDC dc, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (control != contentLabel && control != statusLabel)
        return DefWindowProcW(window, message, wParam, lParam);
    // The labels on the window's own background rather than the dialog grey.
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // The system owns this brush, so nobody has to delete it.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// The controls that Tab visits, in visual order.
std::vector<HWND> tabOrder() {
    std::vector<HWND> order{contentEdit, languageCombo, scanButton, copyTextButton, copyImageButton, savePngButton};
    if (actionShown()) order.push_back(actionButton);
    return order;
}

void moveFocus(bool backwards) {
    const std::vector<HWND> order = tabOrder();
    HWND focus = GetFocus();
    // The size of the list stands for a focus that is on none of its controls; Tab then starts at
    // the first and Shift+Tab at the last.
    std::size_t at = order.size();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (focus == order[i] || IsChild(order[i], focus)) at = i;
    // Going back adds size - 1, since subtracting 1 from an unsigned 0 would wrap to a huge
    // number. With 6 controls, position 3 leads to (3 + 5) % 6 = 2 and position 0 to 5.
    std::size_t next;
    if (at == order.size())
        next = backwards ? order.size() - 1 : 0;
    else
        next = (at + (backwards ? order.size() - 1 : 1)) % order.size();
    SetFocus(order[next]);
    // All text is selected, as Tab into a text field does in a dialog, so typing replaces it.
    if (order[next] == contentEdit) SendMessageW(contentEdit, EM_SETSEL, 0, -1);
}

bool isButton(HWND control) {
    return control && (control == scanButton || control == copyTextButton || control == copyImageButton ||
                       control == savePngButton || control == actionButton);
}

void press(HWND button) {
    // The same message that the button sends for a click, so keys and mouse run the same branch of
    // onCommand.
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool onAccessKey(wchar_t typed) {
    // Letters a to z become capitals before the comparison, so 's' and 'S' count as one key; other
    // characters stay as typed.
    const wchar_t key = typed >= L'a' && typed <= L'z' ? static_cast<wchar_t>(typed - L'a' + L'A') : typed;
    if (key == 0) return false;
    // The caption does nothing itself, so its key leads to the box it labels.
    if (accessKeyOf(windowTextOf(contentLabel).c_str()) == key) {
        focusContentEdit();
        SendMessageW(contentEdit, EM_SETSEL, 0, -1);
        return true;
    }
    for (HWND button : {scanButton, copyTextButton, copyImageButton, savePngButton, actionButton}) {
        // The button's own style is tested, so the action button does not answer to its key while
        // it is hidden.
        if (!button || !(GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) || accessKeyOf(windowTextOf(button).c_str()) != key) continue;
        press(button);
        return true;
    }
    // The key goes on to Windows, which uses Alt with Space for the window's menu.
    return false;
}

}  // namespace

void registerWindowClasses(HINSTANCE instance) {
    WNDCLASSEXW mainClass{};
    mainClass.cbSize = sizeof(mainClass);
    mainClass.lpfnWndProc = mainWindowProc;
    mainClass.hInstance = instance;
    // The icon's own image at each size, not one scaled: large for Alt+Tab, small for the caption.
    mainClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TESMO), IMAGE_ICON,
        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    mainClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TESMO), IMAGE_ICON,
        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    mainClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A window class accepts the index of a system colour plus 1 in place of a brush.
    mainClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    mainClass.lpszClassName = mainClassName;
    RegisterClassExW(&mainClass);

    // It has no background brush, so Windows does not erase the overlay before it is painted.
    WNDCLASSW overlayClass{};
    overlayClass.lpfnWndProc = overlayWindowProc;
    overlayClass.hInstance = instance;
    overlayClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    overlayClass.lpszClassName = overlayClassName;
    RegisterClassW(&overlayClass);
}

HWND createMainWindow(HINSTANCE instance) {
    // The size is a first value that applyDpi corrects during WM_CREATE. The title comes from
    // currentUiText, so the language has to be chosen before this call.
    return CreateWindowExW(WS_EX_TOPMOST, mainClassName, (*currentUiText)[ui::Title], mainStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, 685, 340, nullptr, nullptr, instance, nullptr);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: onCreate(window); return 0;
    case WM_DESTROY: onDestroy(); return 0;
    case WM_PAINT: onPaint(window); return 0;
    case WM_COMMAND: onCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_HOTKEY: onHotKey(wParam); return 0;
    case WM_DROPFILES: dropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_ACTIVATE: onActivate(wParam); return 0;
    // The window itself takes no typing, so it passes the focus on to the box.
    case WM_SETFOCUS: focusContentEdit(); return 0;
    case WM_CTLCOLORSTATIC:
        return onControlColour(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message,
                               wParam, lParam);
    case WM_GETMINMAXINFO: {
        // At a high DPI the window may be wider than the screen the system assumed for it.
        auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
        // This message can arrive before WM_CREATE, so the code relies on currentDpi, which has a
        // value from the start, and on no window handle.
        const MainLayout layout = mainLayout(currentDpi, {});
        limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, layout.windowWidth);
        limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, layout.windowHeight);
        return 0;
    }
    // Both words of wParam hold the new DPI, and lParam points to the rectangle that Windows
    // suggests.
    case WM_DPICHANGED: applyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam)); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void regenerateSymbol() {
    if (!contentEdit) return;
    const int length = GetWindowTextLengthW(contentEdit);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(contentEdit, text.data(), length + 1);

    // The length leaves out the terminating zero, which would otherwise be encoded as part of the
    // text.
    const std::string bytes = platform::utf8FromUtf16(std::wstring_view(text.data(), static_cast<std::size_t>(length)));

    // After a failure symbolValid is false, and the image commands then find nothing to export.
    symbolValid = qr::encodeText(currentSymbol, bytes);
    // Has to come before the next calls, as the action button and the status text both read
    // currentScanned.
    currentScanned = classifyText(std::wstring_view(text.data(), static_cast<std::size_t>(length)));
    updateActionButton();
    statusState = statusAfterEncoding(statusState, symbolValid);
    updateStatusText();
    // The background is not erased first, which would make the preview flicker while the user
    // types.
    InvalidateRect(mainWindow, nullptr, FALSE);
}

void takeDecodedText(bool decoded, std::wstring text, StatusState failure, const AbsentParts& absent) {
    // An empty text is treated as a failure, so it cannot clear the box.
    if (decoded && !text.empty()) {
        text = textForDisplay(std::move(text));
        // Replaced as an edit, so Ctrl+Z brings the previous text back; a long message may need
        // more than the box's default limit.
        const auto limit = static_cast<std::size_t>(SendMessageW(contentEdit, EM_GETLIMITTEXT, 0, 0));
        if (text.size() > limit) SendMessageW(contentEdit, EM_SETLIMITTEXT, text.size(), 0);
        // EN_CHANGE arrives while SendMessageW is still running, so the flag has to be set around
        // the call and can be cleared right after it.
        replacingText = true;
        SendMessageW(contentEdit, EM_SETSEL, 0, -1);
        SendMessageW(contentEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        replacingText = false;
        copyTextToClipboard(mainWindow, text);
        // The state and the missing parts are set before regenerateSymbol, because that ends by
        // building the status text from them.
        statusState = absent.positions.empty() ? ScanDecoded : ScanPartsMissing;
        statusAbsentParts = absent;
        regenerateSymbol();
    } else {
        // The box, the symbol and the clipboard keep what they held.
        statusState = failure;
        updateStatusText();
    }
}

void updateStatusText() {
    if (!statusLabel) return;
    const std::wstring text = statusText(statusState, *currentUiText, statusAbsentParts, currentScanned);
    // A network's name may hold '&', which the label would take for an access key.
    SetWindowTextW(statusLabel, escapedForLabel(text).c_str());
    // A longer status may need more lines, and the caption or the action button may have changed,
    // so the layout is checked after each new text.
    layoutControls();
}

void focusContentEdit() {
    if (!contentEdit) return;
    SetFocus(contentEdit);
    // Remembered too, so the next activation comes back to the box.
    lastFocus = contentEdit;
}

// Does for this window what IsDialogMessage does for a dialog: Tab moves the focus, Enter presses
// the focused button, and Alt with a character looks for an access key. True means the key is used
// up, and runApplication then neither translates nor dispatches it.
bool handleDialogKey(const MSG& message) {
    if (!mainWindow || !message.hwnd || (message.hwnd != mainWindow && !IsChild(mainWindow, message.hwnd)))
        return false;
    // GetKeyState sets the high bit for a key that is down, which makes the result negative.
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
        if (control) {
            if (GetFocus() != contentEdit) return false;
            // Tab itself moves the focus, so Ctrl+Tab is the way to type a tab in the box; TRUE
            // lets it be undone.
            SendMessageW(contentEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
            return true;
        }
        moveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    // Enter in the box is not taken, so it starts a new line there.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && isButton(GetFocus())) {
        press(GetFocus());
        return true;
    }
    if (message.message == WM_SYSCHAR) return onAccessKey(static_cast<wchar_t>(message.wParam));
    return false;
}

void relabelMainWindow() {
    // The text in the box is the user's and is not translated.
    const UiText& text = *currentUiText;
    SetWindowTextW(mainWindow, text[ui::Title]);
    SetWindowTextW(contentLabel, text[ui::ContentCaptionLabel]);
    SetWindowTextW(scanButton, text[ui::ScanButtonLabel]);
    SetWindowTextW(copyTextButton, text[ui::CopyTextButtonLabel]);
    SetWindowTextW(copyImageButton, text[ui::CopyImageButtonLabel]);
    SetWindowTextW(savePngButton, text[ui::SavePngButtonLabel]);
    setTooltip(scanButton, text[ui::ScanTip]);
    setTooltip(copyTextButton, text[ui::CopyTextTip]);
    setTooltip(copyImageButton, text[ui::CopyImageTip]);
    setTooltip(savePngButton, text[ui::SavePngTip]);
    // The button gets its new label before the status is updated, so the layout at the end of
    // updateStatusText measures both in the new language.
    updateActionButton();
    updateStatusText();
}

void applyDpi(int dpi, const RECT* suggested) {
    if (!mainWindow || dpi <= 0) return;
    if (dpi != currentDpi || !interfaceFont) {
        currentDpi = dpi;
        HFONT font = createInterfaceFont(dpi);
        for (HWND control : {contentLabel, languageCombo, contentEdit, scanButton, copyTextButton,
                             copyImageButton, savePngButton, statusLabel, actionButton, tooltipWindow})
            if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // Controls draw with the font they were given but do not own it, so the old one is deleted
        // only after all have the new one.
        if (interfaceFont) DeleteObject(interfaceFont);
        interfaceFont = font;
        lastLayoutKey.clear();
    }
    // The window's size is asked for without any text needs, as for WM_GETMINMAXINFO, so the limit
    // there allows the size set here.
    const MainLayout layout = mainLayout(currentDpi, {});
    RECT window;
    GetWindowRect(mainWindow, &window);
    // Only the position is taken from the suggestion; the size is the layout's own.
    const int x = suggested ? suggested->left : window.left;
    const int y = suggested ? suggested->top : window.top;
    if (suggested || window.right - window.left != layout.windowWidth || window.bottom - window.top != layout.windowHeight)
        SetWindowPos(mainWindow, nullptr, x, y, layout.windowWidth, layout.windowHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    layoutControls();
}

std::wstring openLinkQuestion(const ScannedText& link) {
    // Takes the host as well as the full link, so the question can name where the link leads.
    return fillFields((*currentUiText)[ui::OpenLinkQuestion], {link.link, link.host});
}

}  // namespace tesmo
