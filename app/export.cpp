/*
 * Draws the current symbol as a black and white bitmap for the clipboard or a PNG file, and copies
 * texts to the clipboard. The image commands render first and stop silently when there is no valid
 * symbol; the bitmap they get is theirs to delete unless the clipboard has taken it. For PNG, the
 * bitmap is read back as 32-bit pixels, packed to one bit a pixel and encoded in memory. The
 * commands report by setting statusState and then calling updateStatusText, in that order.
 */
#include "app/export.h"

#include <commdlg.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/decode_region.h"
#include "app/main_window.h"
#include "app/symbol_geometry.h"
#include "platform/png_writer.h"
#include "platform/safe_write.h"

namespace tesmo {

namespace {

// The export bitmap as one bit a pixel: it holds only black and white.
bool packBitmap(HBITMAP bitmap, platform::PackedBitmap& packed) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    const int width = info.bmWidth, height = info.bmHeight;
    std::vector<std::uint8_t> pixels;
    if (!bitmapPixels(bitmap, width, height, pixels)) return false;
    packed.width = width;
    packed.height = height;
    // Rows are rounded up to whole bytes: 29 pixels take 36 / 8 = 4 bytes, and the last 3 bits
    // stay 0.
    packed.stride = (static_cast<std::size_t>(width) + 7) / 8;
    packed.bits.assign(packed.stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // A mean of 128 or more over the three colours sets the bit for white. The leftmost
            // pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the row.
            if (p[0] + p[1] + p[2] >= 3 * 128)
                packed.bits[static_cast<std::size_t>(y) * packed.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return true;
}

// The PNG file of an export bitmap, in memory.
bool pngOfBitmap(HBITMAP bitmap, std::string& png) {
    platform::PackedBitmap packed;
    std::string error;
    return packBitmap(bitmap, packed) && platform::encodePng(packed, png, error);
}

// A movable global block holding a copy of the bytes, for the clipboard; null on failure.
HGLOBAL globalCopy(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, bytes, size);
    // The clipboard needs the block unlocked when it is handed over.
    GlobalUnlock(block);
    return block;
}

std::wstring editText() {
    const int length = GetWindowTextLengthW(contentEdit);
    if (length < 1) return {};
    // One character more for the terminating zero that GetWindowTextW writes; the resize drops it
    // again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(contentEdit, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

UINT pngClipboardFormat() {
    // Registered once, on the first call. Windows gives every program that registers this name the
    // same number.
    static const UINT format = RegisterClipboardFormatW(L"PNG");
    return format;
}

HBITMAP renderSymbolBitmap(int pixelsPerModule, int& size) {
    const int side = currentSymbol.side;
    if (!symbolValid || side <= 0) return nullptr;
    const int p = pixelsPerModule;
    // Set before the bitmap exists, so size is no sign of success; the returned handle is.
    size = exportImageSide(p, side);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
    // would give a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const RECT all{0, 0, size, size};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                // Modules are stored row by row. Only the dark ones are drawn; the white fill
                // supplies the light ones and the quiet zone.
                if (!currentSymbol.modules[static_cast<std::size_t>(r * side + c)]) continue;
                const PixelRect m = exportModuleRect(p, r, c);
                const RECT module{m.left, m.top, m.right, m.bottom};
                FillRect(memory, &module, black);
            }
        // The bitmap has to leave the context before the caller reads it or gives it to the
        // clipboard.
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
    // This makes owner the clipboard's owner and frees the old contents, so it has to come before
    // SetClipboardData.
    EmptyClipboard();
    // The size is in bytes and takes in the zero: three characters need (3 + 1) * 2 = 8.
    if (HGLOBAL block = globalCopy(text.c_str(), (length + 1) * sizeof(wchar_t)))
        SetClipboardData(CF_UNICODETEXT, block);  // the clipboard owns the block now
    CloseClipboard();
}

bool saveBitmapAsPng(HBITMAP bitmap, const wchar_t* path) {
    std::string png, error;
    // The path is not touched until the encoding has succeeded.
    return pngOfBitmap(bitmap, png) && platform::writeFileSafely(std::wstring(path), png, error);
}

void copyImageCommand() {
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(exportPixelsPerModule(ExportKind::CopyImage, currentSymbol.side), size);
    if (!bitmap) return;
    // Beside the bitmap, the PNG file that Save would write, for programs that paste PNG.
    std::string png;
    int saveSize = 0;
    // Drawn a second time because each export kind has its own pixels per module. If that fails,
    // png stays empty and the bitmap goes to the clipboard alone.
    if (HBITMAP saved = renderSymbolBitmap(exportPixelsPerModule(ExportKind::SavePng, currentSymbol.side), saveSize)) {
        pngOfBitmap(saved, png);
        DeleteObject(saved);
    }
    // Both images are ready before the clipboard is opened, so it is held only briefly. Up to
    // SetClipboardData the bitmap is still this function's to delete.
    if (!OpenClipboard(mainWindow)) {
        DeleteObject(bitmap);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);  // the clipboard owns the bitmap now
    // A block that the clipboard refuses still belongs to this function and is freed.
    if (HGLOBAL block = png.empty() ? nullptr : globalCopy(png.data(), png.size()))
        if (!SetClipboardData(pngClipboardFormat(), block)) GlobalFree(block);
    CloseClipboard();
    statusState = ImageCopied;
    updateStatusText();
}

void savePngCommand() {
    int size = 0;
    HBITMAP bitmap = renderSymbolBitmap(exportPixelsPerModule(ExportKind::SavePng, currentSymbol.side), size);
    if (!bitmap) return;

    // Holds the proposed name on entry and the chosen path on return.
    wchar_t file[260] = L"qrcode.png";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    dialog.lpstrFilter = L"PNG Image (.png)\0.png\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.lpstrTitle = (*currentUiText)[ui::SaveDialogTitle];
    dialog.lpstrDefExt = L"png";
    // The dialog itself asks before an existing file is replaced and refuses a folder that does
    // not exist.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    // Cancelling and a failed write both leave the status as it was.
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
