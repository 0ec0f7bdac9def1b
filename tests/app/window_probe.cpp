// Looks at a running tesmo from outside, for the end-to-end test of the main window:
//   window_probe title        the main window's title, UTF-8
//   window_probe edit         the text box's text
//   window_probe status       the status line's text
//   window_probe client       the screen position "x y" of the client area's top-left corner
//   window_probe button ID    the screen centre "x y" of the control with that id
//   window_probe close        asks the main window to close
//   window_probe version EXE  the version resource of a program, as Windows reads it:
//                             "FILEVERSION PRODUCTVERSION FileVersion ProductVersion"
// Texts are read with WM_GETTEXT, which asks the other process's window itself.
// Exit status 2 when no tesmo window exists (or EXE has no version resource).
#include <windows.h>
#include <winver.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

namespace {

std::wstring textOf(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void print(const std::wstring& text) {
    if (text.empty()) return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// The status line is the last of the main window's children.
HWND lastChild(HWND main) {
    HWND child = GetWindow(main, GW_CHILD);
    return child ? GetWindow(child, GW_HWNDLAST) : nullptr;
}

// A string of the US English, Unicode block that tesmo.rc writes.
std::wstring versionString(const void* block, const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, path.c_str(), &value, &length) || length == 0) return L"-";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

int printVersion(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return 2;
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(file, 0, size, block.data())) return 2;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return 2;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    for (const auto& [ms, ls] : {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
                                std::pair{fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
        std::printf("%u.%u.%u.%u ", static_cast<unsigned>(HIWORD(ms)), static_cast<unsigned>(LOWORD(ms)),
                    static_cast<unsigned>(HIWORD(ls)), static_cast<unsigned>(LOWORD(ls)));
    }
    std::fflush(stdout);
    print(versionString(block.data(), L"FileVersion") + L" " + versionString(block.data(), L"ProductVersion"));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    if (std::wstring(argv[1]) == L"version") return argc > 2 ? printVersion(argv[2]) : 1;
    HWND main = FindWindowW(L"TesmoMainClass", nullptr);
    if (!main) return 2;
    const std::wstring what = argv[1];
    if (what == L"title") {
        print(textOf(main));
    } else if (what == L"edit") {
        print(textOf(GetDlgItem(main, 101)));
    } else if (what == L"status") {
        print(textOf(lastChild(main)));
    } else if (what == L"client") {
        POINT p{0, 0};
        ClientToScreen(main, &p);
        std::printf("%ld %ld", p.x, p.y);
    } else if (what == L"button" && argc > 2) {
        RECT r;
        HWND control = GetDlgItem(main, static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
        if (!control || !GetWindowRect(control, &r)) return 1;
        std::printf("%ld %ld", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    } else if (what == L"close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
    } else {
        return 1;
    }
    return 0;
}
