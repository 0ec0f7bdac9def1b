// Looks at a running tesmo from outside, for the end-to-end scan test:
//   scan_probe edit        the text box's text, UTF-8
//   scan_probe status      the interface text entry the status line shows (-1 if none)
//   scan_probe shown       1 if the main window is visible, else 0
//   scan_probe overlay     1 if a scan overlay exists and is visible, else 0
//   scan_probe scanbutton  the screen centre "x y" of the scan button
//   scan_probe preview     the screen position "x y" of the preview box's top-left corner
//   scan_probe button ID   the screen centre "x y" of the control with that id, if it is shown
//   scan_probe size        the main window's outer size "width height"
//   scan_probe focus       1 if the text box has the keyboard focus, else 0
//   scan_probe close       asks the main window to close
// Exit status 2 when tesmo's window is not found.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/app_state.h"
#include "app/ui_text.h"

namespace {

// WM_GETTEXT crosses processes; GetWindowTextW would not ask another process's control.
std::wstring textOf(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void print(const std::wstring& text) {
    std::string bytes;
    if (!text.empty()) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
        bytes.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                            nullptr);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// The status label is the STATIC control at y 265 of the client area.
HWND statusLabelOf(HWND main) {
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        if (r.top == 265) return child;
    }
    return nullptr;
}

int statusEntry(const std::wstring& text) {
    for (const tesmo::UiText* table : {&tesmo::englishUiText, &tesmo::chineseUiText, &tesmo::indonesianUiText})
        for (std::size_t n = tesmo::ui::StatusReady; n < tesmo::ui::TextCount; ++n)
            if (n != tesmo::ui::SaveDialogTitle && n != tesmo::ui::OverlayHint && text == (*table)[n])
                return static_cast<int>(n);
    return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"button") {
        HWND main = FindWindowW(tesmo::mainClassName, nullptr);
        HWND control = main ? GetDlgItem(main, static_cast<int>(std::wcstol(argv[2], nullptr, 10))) : nullptr;
        RECT r;
        if (!control || !IsWindowVisible(control) || !GetWindowRect(control, &r)) return 2;
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    if (argc != 2) return 1;
    const std::wstring what = argv[1];
    HWND main = FindWindowW(tesmo::mainClassName, nullptr);
    if (what == L"overlay") {
        HWND overlay = FindWindowW(tesmo::overlayClassName, nullptr);
        std::printf("%d", overlay && IsWindowVisible(overlay) ? 1 : 0);
        return 0;
    }
    if (!main) return 2;
    if (what == L"edit") {
        print(textOf(GetDlgItem(main, tesmo::IDC_CONTENT_EDIT)));
    } else if (what == L"status") {
        std::printf("%d", statusEntry(textOf(statusLabelOf(main))));
    } else if (what == L"shown") {
        std::printf("%d", IsWindowVisible(main) ? 1 : 0);
    } else if (what == L"scanbutton") {
        RECT r;
        GetWindowRect(GetDlgItem(main, tesmo::IDC_SCAN), &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    } else if (what == L"preview") {
        POINT corner{415, 15};
        ClientToScreen(main, &corner);
        std::printf("%ld %ld\n", corner.x, corner.y);
    } else if (what == L"size") {
        RECT r;
        GetWindowRect(main, &r);
        std::printf("%ld %ld\n", r.right - r.left, r.bottom - r.top);
    } else if (what == L"focus") {
        // The focus belongs to the window's thread: ask it through that thread's input state.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info);
        std::printf("%d", info.hwndFocus == GetDlgItem(main, tesmo::IDC_CONTENT_EDIT) ? 1 : 0);
    } else if (what == L"close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
    } else {
        return 1;
    }
    return 0;
}
