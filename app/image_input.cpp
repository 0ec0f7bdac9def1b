#include "app/image_input.h"

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/decode_region.h"
#include "app/main_window.h"

namespace tesmo {

namespace {

// Larger images are refused rather than allocated: 40 megapixels is 160 MB of pixels.
constexpr std::uint64_t maxPixels = 40'000'000;

// 32-bit blue, green, red, unused pixels, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

bool sizeAcceptable(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= maxPixels;
}

// The first frame of a decoder, laid over white so that a transparent background reads as
// the light quiet zone it stands for.
bool readFrame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, Image& image) {
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    HRESULT hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    UINT width = 0, height = 0;
    if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
    if (SUCCEEDED(hr) && !sizeAcceptable(width, height)) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
        hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.pixels.size()), image.pixels.data());
    }
    if (converter) converter->Release();
    if (frame) frame->Release();
    if (FAILED(hr)) return false;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned alpha = image.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * alpha + 255 * (255 - alpha)) / 255);
    }
    return true;
}

IWICImagingFactory* createFactory() {
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

// Any format the system has a codec for: PNG, JPEG, BMP, GIF, TIFF, and WebP where installed.
bool readImageFile(const wchar_t* path, Image& image) {
    IWICImagingFactory* factory = createFactory();
    if (!factory) return false;
    IWICBitmapDecoder* decoder = nullptr;
    bool read = SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                             WICDecodeMetadataCacheOnDemand, &decoder)) &&
                readFrame(factory, decoder, image);
    if (decoder) decoder->Release();
    factory->Release();
    return read;
}

// An encoded image in memory, as the clipboard's "PNG" format holds it.
bool readImageBytes(const void* bytes, std::size_t size, Image& image) {
    if (size == 0 || size > 0xFFFFFFFFu) return false;
    IWICImagingFactory* factory = createFactory();
    if (!factory) return false;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<DWORD>(size));
    if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    const bool read = SUCCEEDED(hr) && readFrame(factory, decoder, image);
    if (decoder) decoder->Release();
    if (stream) stream->Release();
    factory->Release();
    return read;
}

// A bitmap of any depth through GDI, which converts it to 32 bits.
bool readBitmap(HBITMAP bitmap, Image& image) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info) || !sizeAcceptable(static_cast<std::uint64_t>(info.bmWidth),
                                                                   static_cast<std::uint64_t>(info.bmHeight)))
        return false;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = image.width;
    request.bmiHeader.biHeight = -image.height;  // rows top first
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(image.height), image.pixels.data(), &request,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == image.height;
}

UINT pngFormat() {
    static const UINT format = RegisterClipboardFormatW(L"PNG");
    return format;
}

bool clipboardHasImage() {
    return IsClipboardFormatAvailable(CF_DIBV5) || IsClipboardFormatAvailable(CF_DIB) ||
           IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(pngFormat());
}

// The system turns CF_DIB and CF_DIBV5 into CF_BITMAP on request; browsers and Wine's bridge to
// the X clipboard may offer only "PNG".
bool readClipboardImage(Image& image) {
    if (!OpenClipboard(mainWindow)) return false;
    bool read = false;
    if (IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB) ||
        IsClipboardFormatAvailable(CF_DIBV5)) {
        if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) read = readBitmap(static_cast<HBITMAP>(bitmap), image);
    }
    if (!read && IsClipboardFormatAvailable(pngFormat())) {
        if (HANDLE block = GetClipboardData(pngFormat())) {
            if (const void* bytes = GlobalLock(block)) {
                read = readImageBytes(bytes, GlobalSize(block), image);
                GlobalUnlock(block);
            }
        }
    }
    CloseClipboard();
    return read;
}

void takeImage(const Image& image) {
    std::wstring text;
    AbsentParts absent;
    const bool decoded = decodeImage(image.pixels.data(), image.width, image.height, text, &absent);
    takeDecodedText(decoded, std::move(text), NoCodeInImage, absent);
}

void report(StatusState state) {
    statusState = state;
    updateStatusText();
}

}  // namespace

void pasteCommand() {
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT)) {
        if (GetFocus() == contentEdit) SendMessageW(contentEdit, WM_PASTE, 0, 0);
        return;
    }
    Image image;
    if (!clipboardHasImage()) {
        report(NoImage);
    } else if (!readClipboardImage(image)) {
        report(NoImage);
    } else {
        takeImage(image);
    }
}

void dropFiles(HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
    const bool named = length > 0 && DragQueryFileW(drop, 0, path.data(), length + 1) == length;
    DragFinish(drop);
    Image image;
    if (!named || !readImageFile(path.c_str(), image)) {
        report(UnreadableFile);
        return;
    }
    takeImage(image);
}

}  // namespace tesmo
