#include "app/export.h"

#include <commdlg.h>
#include <wincodec.h>

#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/symbol_geometry.h"

namespace tesmo {

namespace {

template <class Interface>
void release(Interface*& object) {
    if (object) object->Release();
    object = nullptr;
}

// A new, empty file in the destination's folder, so the final move is a rename on one volume.
bool createTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
    wchar_t name[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), L"tsm", 0, name) == 0) return false;
    temporary = name;
    return true;
}

// Runs the encoder calls in order, stopping at the first failure; the last status is the outcome.
HRESULT writePngFile(IWICImagingFactory* factory, IWICBitmap* source, const wchar_t* path) {
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path, GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->WriteSource(source, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    release(frame);
    release(encoder);
    release(stream);  // closes the file
    return hr;
}

std::wstring editText() {
    const int length = GetWindowTextLengthW(contentEdit);
    if (length < 1) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(contentEdit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

HBITMAP renderSymbolBitmap(int pixelsPerModule, int& size) {
    const int side = currentSymbol.side;
    if (!symbolValid || side <= 0) return nullptr;
    const int p = pixelsPerModule;
    size = exportImageSide(p, side);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const RECT all{0, 0, size, size};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                if (!currentSymbol.modules[static_cast<std::size_t>(r * side + c)]) continue;
                const PixelRect m = exportModuleRect(p, r, c);
                const RECT module{m.left, m.top, m.right, m.bottom};
                FillRect(memory, &module, black);
            }
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

void copyTextToClipboard(HWND owner, const std::wstring& text) {
    const std::size_t length = text.size();
    if (length == 0) return;
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    const std::size_t bytes = (length + 1) * sizeof(wchar_t);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(block)) {
            std::memcpy(data, text.c_str(), bytes);
            GlobalUnlock(block);
            SetClipboardData(CF_UNICODETEXT, block);  // the clipboard owns the block now
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

bool saveBitmapAsPng(HBITMAP bitmap, const wchar_t* path) {
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return false;
    IWICBitmap* source = nullptr;
    if (FAILED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &source))) {
        release(factory);
        return false;
    }

    // The PNG goes to a temporary file first: a failure half way must not destroy the file
    // the user chose to overwrite.
    std::wstring temporary;
    bool written = false;
    if (createTemporaryBeside(path, temporary)) {
        written = SUCCEEDED(writePngFile(factory, source, temporary.c_str()));
        written = written && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);
        if (!written) DeleteFileW(temporary.c_str());
    }
    release(source);
    release(factory);
    return written;
}

void copyImageCommand() {
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(exportPixelsPerModule(ExportKind::CopyImage, currentSymbol.side), size);
    if (!bitmap) return;
    if (!OpenClipboard(mainWindow)) {
        DeleteObject(bitmap);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);  // the clipboard owns the bitmap now
    CloseClipboard();
    statusState = ImageCopied;
    updateStatusText();
}

void savePngCommand() {
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(exportPixelsPerModule(ExportKind::SavePng, currentSymbol.side), size);
    if (!bitmap) return;

    wchar_t file[260] = L"qrcode.png";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    dialog.lpstrFilter = L"PNG Image (.png)\0.png\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.lpstrTitle = (*currentUiText)[ui::SaveDialogTitle];
    dialog.lpstrDefExt = L"png";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (GetSaveFileNameW(&dialog) && saveBitmapAsPng(bitmap, file)) {
        statusState = PngSaved;
        updateStatusText();
    }
    DeleteObject(bitmap);
}

void copyTextCommand() {
    const std::wstring text = editText();
    if (text.empty()) return;
    copyTextToClipboard(mainWindow, text);
    statusState = TextCopied;
    updateStatusText();
}

}  // namespace tesmo
