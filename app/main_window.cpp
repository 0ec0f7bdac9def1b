#include "app/main_window.h"

#include <string>

#include "app/app_state.h"
#include "app/export.h"
#include "app/image_input.h"
#include "app/language.h"
#include "app/preview.h"
#include "app/resource_ids.h"
#include "app/screen_scan.h"
#include "platform/utf16.h"

namespace tesmo {

namespace {

constexpr DWORD styleA = WS_CHILD | WS_VISIBLE;
constexpr DWORD styleB = styleA | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD styleC = styleA | WS_BORDER | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr DWORD mainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

HWND createControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                   int height, int id) {
    return CreateWindowExW(0, className, text, style, x, y, width, height, mainWindow,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

HFONT createInterfaceFont() {
    return CreateFontW(18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS | DEFAULT_PITCH, L"Segoe UI");
}

void onCreate(HWND window) {
    mainWindow = window;
    const UiText& text = *currentUiText;
    interfaceFont = createInterfaceFont();

    contentLabel = createControl(L"STATIC", text[ui::ContentCaption], styleA, 15, 16, 250, 22, 0);
    languageCombo = createControl(L"COMBOBOX", L"", styleB, 275, 13, 120, 140, IDC_LANGUAGE);
    for (const wchar_t* item : {L"Auto (\u81EA\u52A8)", L"\u7B80\u4F53\u4E2D\u6587", L"English", L"Indonesia"})
        SendMessageW(languageCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(languageCombo, CB_SETCURSEL, 0, 0);
    contentEdit = createControl(L"EDIT", text[ui::InitialContent], styleC, 15, 45, 380, 125, IDC_CONTENT_EDIT);
    scanButton = createControl(L"BUTTON", text[ui::ScanButton], styleA, 15, 180, 240, 32, IDC_SCAN);
    copyTextButton = createControl(L"BUTTON", text[ui::CopyTextButton], styleA, 263, 180, 132, 32, IDC_COPY_TEXT);
    copyImageButton = createControl(L"BUTTON", text[ui::CopyImageButton], styleA, 15, 220, 185, 32, IDC_COPY_IMAGE);
    savePngButton = createControl(L"BUTTON", text[ui::SavePngButton], styleA, 210, 220, 185, 32, IDC_SAVE_PNG);
    statusLabel = createControl(L"STATIC", text[ui::StatusReady], styleA, 15, 265, 635, 22, 0);

    for (HWND control : {contentLabel, languageCombo, contentEdit, scanButton, copyTextButton, copyImageButton,
                         savePngButton, statusLabel})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(interfaceFont), TRUE);

    // Without MOD_NOREPEAT, as the hotkey always was; if another program holds it, only the button scans.
    RegisterHotKey(mainWindow, HOTKEY_SCAN, MOD_CONTROL | MOD_SHIFT, 0x51);
    DragAcceptFiles(mainWindow, TRUE);
    regenerateSymbol();
}

void onDestroy() {
    UnregisterHotKey(mainWindow, HOTKEY_SCAN);
    PostQuitMessage(0);
    // The controls go with the window; nothing draws with the font after this.
    DeleteObject(interfaceFont);
    interfaceFont = nullptr;
}

void onPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    drawPreview(dc);
    EndPaint(window, &paint);
}

void onCommand(int id, int code) {
    switch (id) {
    case IDC_CONTENT_EDIT:
        if (code == EN_CHANGE) {
            statusState = statusAfterEdit(statusState);
            regenerateSymbol();
        }
        break;
    case IDC_SCAN: startScreenScan(); break;
    case IDC_COPY_TEXT: copyTextCommand(); break;
    case IDC_COPY_IMAGE: copyImageCommand(); break;
    case IDC_SAVE_PNG: savePngCommand(); break;
    case IDC_PASTE: pasteCommand(); break;
    case IDC_LANGUAGE:
        if (code == CBN_SELCHANGE) applyLanguage();
        break;
    default: break;
    }
}

void onHotKey(WPARAM id) {
    if (id == HOTKEY_SCAN) startScreenScan();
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
    mainClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    mainClass.lpszClassName = mainClassName;
    RegisterClassExW(&mainClass);

    WNDCLASSW overlayClass{};
    overlayClass.lpfnWndProc = overlayWindowProc;
    overlayClass.hInstance = instance;
    overlayClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    overlayClass.lpszClassName = overlayClassName;
    RegisterClassW(&overlayClass);
}

HWND createMainWindow(HINSTANCE instance) {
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
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void regenerateSymbol() {
    if (!contentEdit) return;
    const int length = GetWindowTextLengthW(contentEdit);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(contentEdit, text.data(), length + 1);

    const std::string bytes = platform::utf8FromUtf16(std::wstring_view(text.data(), static_cast<std::size_t>(length)));

    symbolValid = qr::encodeText(currentSymbol, bytes);
    statusState = statusAfterEncoding(statusState, symbolValid);
    updateStatusText();
    InvalidateRect(mainWindow, nullptr, FALSE);
}

void takeDecodedText(bool decoded, std::wstring text, StatusState failure, const AbsentParts& absent) {
    if (decoded && !text.empty()) {
        text = textForDisplay(std::move(text));
        SetWindowTextW(contentEdit, text.c_str());
        copyTextToClipboard(mainWindow, text);
        // A multi-line edit box does not report WM_SETTEXT as a change, so encode explicitly.
        statusState = absent.positions.empty() ? ScanDecoded : ScanPartsMissing;
        statusAbsentParts = absent;
        regenerateSymbol();
    } else {
        statusState = failure;
        updateStatusText();
    }
}

void updateStatusText() {
    if (!statusLabel) return;
    SetWindowTextW(statusLabel, statusText(statusState, *currentUiText, statusAbsentParts).c_str());
}

}  // namespace tesmo
