/*
 * Gives the app tests their view of the outside world: window text, bitmap and PNG pixels, the
 * clipboard, files, and shell commands run on the host under Wine. Both pixel readers clear the
 * top byte, so it plays no part in comparisons. makeScratchFolder prepares a folder that
 * runHostCommand can work in, and that function learns the command's exit status by polling a file
 * there with readFileBytes.
 */
#include "tests/app/app_test_support.h"

#include <wincodec.h>

#include <cstring>

#include "app/decode_region.h"
#include "platform/utf16.h"

namespace apptest {

std::wstring windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // GetWindowTextLengthW may report more than the text holds, so the copied count sets the final
    // size and drops the terminator.
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::string toUtf8(const std::wstring& text) { return platform::utf8FromUtf16(text); }

std::wstring fromUtf8(const std::string& text) { return platform::utf16FromUtf8(text); }

std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> pixels;
    if (!tesmo::bitmapPixels(bitmap, width, height, bytes)) return pixels;
    pixels.resize(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), bytes.size());
    for (auto& p : pixels) p &= 0xFFFFFFu;
    return pixels;
}

bool readPng(const std::wstring& path, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    // Each step runs only while hr is a success, so the first failure falls through to the release
    // loop. COM must already be initialised on this thread.
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    GUID container{};
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetContainerFormat(&container);
    // The decoder is chosen by content, so another image format under a .png name can get this far
    // and fails here.
    if (SUCCEEDED(hr) && container != GUID_ContainerFormatPng) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    UINT w = 0, h = 0;
    if (SUCCEEDED(hr)) hr = converter->GetSize(&w, &h);
    if (SUCCEEDED(hr)) {
        pixels.assign(static_cast<std::size_t>(w) * h, 0);
        // 32 bits per pixel make a row of w * 4 bytes with no padding.
        hr = converter->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(pixels.data()));
    }
    for (auto& p : pixels) p &= 0xFFFFFFu;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    for (IUnknown* object : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                             static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(factory)})
        if (object) object->Release();
    return SUCCEEDED(hr);
}

int runHostCommand(const std::string& command, const ScratchFolder& folder) {
    // Wine starts a Unix program without a process handle to wait on, so the command leaves its
    // exit status in a file, renamed into place once complete.
    static int serial = 0;
    const std::string status = "status-" + std::to_string(++serial);
    const std::wstring statusPath = folder.windowsPath + fromUtf8(status);
    // A status left by an earlier run would end the wait at once, since serial restarts with the
    // process.
    DeleteFileW(statusPath.c_str());
    // The subshell keeps an exit in the command from ending the script before its status is
    // written, and mv shows the poller a complete file only.
    const std::string script = "cd '" + folder.hostPath + "' && (" + command + "); echo $? > " + status + ".part && mv " +
                               status + ".part " + status;
    // CreateProcessW may write to the command line, so it gets a mutable buffer.
    std::wstring line = L"/bin/sh -c \"" + fromUtf8(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    for (int waited = 0; waited < 60000; waited += 50) {
        // Empty means not there yet; 1200 polls of 50 ms give up after about a minute.
        const std::string text = readFileBytes(statusPath);
        if (!text.empty()) {
            DeleteFileW(statusPath.c_str());
            return std::stoi(text);
        }
        Sleep(50);
    }
    return -1;
}

ScratchFolder makeScratchFolder(const std::string& name) {
    ScratchFolder folder;
    folder.hostPath = std::string(TESMO_TEST_OUTPUT_DIR) + "/" + name + "/";
    std::wstring path = L"Z:" + fromUtf8(folder.hostPath);
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    folder.windowsPath = path;
    // CreateDirectoryW makes one level only, so the parent comes first; a folder that exists
    // already is no obstacle.
    CreateDirectoryW((L"Z:" + fromUtf8(std::string(TESMO_TEST_OUTPUT_DIR))).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
    for (const auto& file : filesIn(path)) {
        // DeleteFileW refuses read-only files, so the attribute goes first. Subfolders stay.
        SetFileAttributesW((path + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((path + file).c_str());
    }
    return folder;
}

// The folder must end in a separator, as the wildcard is appended directly. Names of subfolders
// are included.
std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

bool writeFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// A missing, locked or empty file gives an empty string, which runHostCommand reads as not
// finished.
std::string readFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n) bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

bool clipboardText(std::size_t& bytes, std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    bool found = false;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        bytes = GlobalSize(block);
        if (const auto* data = static_cast<const wchar_t*>(GlobalLock(block))) {
            // Takes the whole block, terminator and any slack included: 12 bytes give 6
            // characters. The clipboard keeps ownership, so the block is unlocked but not freed.
            text.assign(data, bytes / sizeof(wchar_t));
            GlobalUnlock(block);
            found = true;
        }
    }
    CloseClipboard();
    return found;
}

}  // namespace apptest
