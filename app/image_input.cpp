/*
 * Gets an image from the clipboard or a dropped file and has the QR code in it decoded. Each
 * source is brought to the same 32-bit pixel image, through GDI for clipboard bitmaps and through
 * the platform's decoder for files and PNG data. takeImage then passes the result to
 * takeDecodedText, which fills the box or shows that no code was found. Input that yields no image
 * changes only the status.
 */
#include "app/image_input.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/decode_region.h"
#include "app/export.h"
#include "app/main_window.h"
#include "platform/image_reader.h"

namespace tesmo {

namespace {

using platform::BgrxImage;

// The reason is dropped, as the status line has its own messages.
bool sizeAcceptable(std::uint64_t width, std::uint64_t height) {
    std::string reason;
    return platform::checkImageSize(width, height, reason);
}

// Any format the system has a codec for: PNG, JPEG, BMP, GIF, TIFF, and WebP where installed.
bool readImageFile(const wchar_t* path, BgrxImage& image) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::string bytes;
    // An empty file is refused, and so is one above 0x7FFFFFFF bytes, so the size fits the DWORD
    // that ReadFile takes.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= 0x7FFFFFFF;
    if (read) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure, so the decoder is not given a file whose end is only
        // zeros.
        read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    std::string reason;
    return read && platform::decodeImage(bytes, "image", image, reason);
}

// An encoded image in memory, as the clipboard's "PNG" format holds it.
bool readImageBytes(const void* bytes, std::size_t size, BgrxImage& image) {
    if (size == 0) return false;
    std::string reason;
    return platform::decodeImage(std::string_view(static_cast<const char*>(bytes), size), "PNG", image, reason);
}

// A bitmap of any depth through GDI, which converts it to 32 bits.
bool readBitmap(HBITMAP bitmap, BgrxImage& image) {
    BITMAP info{};
    // The size is checked before bitmapPixels allocates four bytes for each pixel.
    if (!GetObjectW(bitmap, sizeof info, &info) || !sizeAcceptable(static_cast<std::uint64_t>(info.bmWidth),
                                                                   static_cast<std::uint64_t>(info.bmHeight)))
        return false;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    return bitmapPixels(bitmap, image.width, image.height, image.pixels);
}

bool clipboardHasImage() {
    // These questions need no open clipboard, so they can be asked before readClipboardImage opens
    // it.
    return IsClipboardFormatAvailable(CF_DIBV5) || IsClipboardFormatAvailable(CF_DIB) ||
           IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(pngClipboardFormat());
}

// The system turns CF_DIB and CF_DIBV5 into CF_BITMAP on request; browsers and Wine's bridge to
// the X clipboard may offer only "PNG".
bool readClipboardImage(BgrxImage& image) {
    // From here each path has to reach CloseClipboard, or other programs could not use the
    // clipboard.
    if (!OpenClipboard(mainWindow)) return false;
    bool read = false;
    if (IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB) ||
        IsClipboardFormatAvailable(CF_DIBV5)) {
        // The handle stays the clipboard's: it is read while the clipboard is open and not
        // deleted.
        if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) read = readBitmap(static_cast<HBITMAP>(bitmap), image);
    }
    // Tried also when a bitmap was offered but could not be read.
    if (!read && IsClipboardFormatAvailable(pngClipboardFormat())) {
        if (HANDLE block = GetClipboardData(pngClipboardFormat())) {
            if (const void* bytes = GlobalLock(block)) {
                // GlobalSize may be more than was asked for at allocation, so bytes can follow the
                // end of the PNG data.
                read = readImageBytes(bytes, GlobalSize(block), image);
                GlobalUnlock(block);
            }
        }
    }
    CloseClipboard();
    return read;
}

void takeImage(const BgrxImage& image) {
    std::wstring text;
    AbsentParts absent;
    // A failure goes on to takeDecodedText as well, which then shows NoCodeInImage and leaves the
    // box alone.
    const bool decoded = decodeImage(image.pixels.data(), image.width, image.height, text, &absent);
    takeDecodedText(decoded, std::move(text), NoCodeInImage, absent);
}

void report(StatusState state) {
    statusState = state;
    updateStatusText();
}

}  // namespace

void pasteCommand() {
    // Text is asked for first, so a clipboard that holds both text and an image pastes as text.
    // The accelerator has taken Ctrl+V away from the box, so the paste is sent to it as a message.
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT)) {
        if (GetFocus() == contentEdit) SendMessageW(contentEdit, WM_PASTE, 0, 0);
        return;
    }
    BgrxImage image;
    if (!clipboardHasImage()) {
        report(NoImage);
    } else if (!readClipboardImage(image)) {
        report(NoImage);
    } else {
        takeImage(image);
    }
}

void dropFiles(HDROP drop) {
    // Without a buffer the call returns the path's length without its zero; a length of 0 ends as
    // an unreadable file.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
    const bool named = length > 0 && DragQueryFileW(drop, 0, path.data(), length + 1) == length;
    // The path has been copied, so the handle can go before the file is read, whichever way the
    // function ends.
    DragFinish(drop);
    BgrxImage image;
    if (!named || !readImageFile(path.c_str(), image)) {
        report(UnreadableFile);
        return;
    }
    takeImage(image);
}

}  // namespace tesmo
