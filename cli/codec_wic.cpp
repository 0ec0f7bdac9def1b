// PNG, JPEG, GIF, WebP, BMP and TIFF through the Windows imaging component, as the app does it. The component
// tells the formats apart itself; the size check comes before any pixel is copied out.
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/codec.h"
#include "cli/codec_formats.h"

namespace cli {
namespace {

template <class T>
struct ComPointer {
    T* p = nullptr;
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T** put() { return &p; }
};

struct ComScope {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

std::string describe(HRESULT result) {
    switch (static_cast<unsigned long>(result)) {
    case static_cast<unsigned long>(WINCODEC_ERR_COMPONENTNOTFOUND):
    case static_cast<unsigned long>(WINCODEC_ERR_UNKNOWNIMAGEFORMAT): return "the imaging component cannot decode it";
    case static_cast<unsigned long>(E_OUTOFMEMORY): return "out of memory";
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("file is truncated or damaged (") + code + ")";
}

bool createFactory(ComPointer<IWICImagingFactory>& factory, std::string& error) {
    const HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()));
    if (FAILED(result)) error = "the imaging component is not available (" + describe(result) + ")";
    return SUCCEEDED(result);
}

bool decodeWithWic(const std::string& bytes, const char* format, BgrxImage& image, std::string& error) {
    ComScope com;
    ComPointer<IWICImagingFactory> factory;
    if (!createFactory(factory, error)) return false;
    const std::string prefix = std::string("corrupt ") + format + ": ";

    ComPointer<IWICStream> stream;
    ComPointer<IWICBitmapDecoder> decoder;
    ComPointer<IWICBitmapFrameDecode> frame;
    HRESULT result = factory->CreateStream(stream.put());
    if (SUCCEEDED(result))
        result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                              static_cast<DWORD>(bytes.size()));
    if (SUCCEEDED(result))
        result = factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.put());
    UINT width = 0, height = 0;
    if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
    // The format was told by its first bytes, so for WebP, whose codec not every system has, no
    // decoder means none is installed. The built-in codecs refuse damaged data the same way.
    const bool optionalCodec = std::string_view(format) == "WebP";
    if (optionalCodec && (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)) {
        error = std::string("no imaging component on this system decodes ") + format;
        return false;
    }
    if (FAILED(result)) {
        error = prefix + describe(result);
        return false;
    }
    if (!checkImageSize(width, height, error)) return false;

    ComPointer<IWICBitmapSource> converted;
    result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.put());
    // A band at a time, so that a header promising more than the file holds stops at the
    // first band that fails instead of after allocating the whole picture.
    RowStore rows(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; SUCCEEDED(result) && y < static_cast<int>(height); y += rows.rowsPerBand()) {
        const int count = std::min(rows.rowsPerBand(), static_cast<int>(height) - y);
        const WICRect band{0, y, static_cast<INT>(width), count};
        result = converted->CopyPixels(&band, width * 4, width * 4 * static_cast<UINT>(count), rows.row(y));
    }
    if (FAILED(result)) {
        error = prefix + describe(result);
        return false;
    }
    BgrxImage decoded;
    rows.finish(decoded);
    compositeOnWhite(decoded.pixels);
    image = std::move(decoded);
    return true;
}

}  // namespace

bool decodePng(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "PNG", image, error);
}

bool decodeJpeg(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "JPEG", image, error);
}

bool decodeGif(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "GIF", image, error);
}

bool decodeWebp(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "WebP", image, error);
}

bool decodeBmp(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "BMP", image, error);
}

bool decodeTiff(const std::string& bytes, BgrxImage& image, std::string& error) {
    return decodeWithWic(bytes, "TIFF", image, error);
}

bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error) {
    ComScope com;
    ComPointer<IWICImagingFactory> factory;
    if (!createFactory(factory, error)) return false;

    ComPointer<IStream> memory;
    ComPointer<IWICBitmapEncoder> encoder;
    ComPointer<IWICBitmapFrameEncode> frame;
    ComPointer<IPropertyBag2> properties;
    HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, memory.put());
    if (SUCCEEDED(result)) result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(result)) result = encoder->Initialize(memory.p, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.put(), properties.put());
    if (SUCCEEDED(result)) result = frame->Initialize(properties.p);
    if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(bitmap.width), static_cast<UINT>(bitmap.height));
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormatBlackWhite;
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&pixelFormat);
    if (SUCCEEDED(result)) {
        if (IsEqualGUID(pixelFormat, GUID_WICPixelFormatBlackWhite)) {
            result = frame->WritePixels(static_cast<UINT>(bitmap.height), static_cast<UINT>(bitmap.stride),
                                        static_cast<UINT>(bitmap.bits.size()), const_cast<BYTE*>(bitmap.bits.data()));
        } else if (IsEqualGUID(pixelFormat, GUID_WICPixelFormat8bppGray)) {
            // An encoder without 1-bit support gets the same picture one byte a pixel.
            std::vector<BYTE> grey(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
            for (int y = 0; y < bitmap.height; ++y)
                for (int x = 0; x < bitmap.width; ++x)
                    grey[static_cast<std::size_t>(y) * bitmap.width + x] =
                        bitmap.bits[static_cast<std::size_t>(y) * bitmap.stride + x / 8] & (0x80 >> (x % 8)) ? 255 : 0;
            result = frame->WritePixels(static_cast<UINT>(bitmap.height), static_cast<UINT>(bitmap.width),
                                        static_cast<UINT>(grey.size()), grey.data());
        } else {
            result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        }
    }
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();

    STATSTG status{};
    if (SUCCEEDED(result)) result = memory->Stat(&status, STATFLAG_NONAME);
    HGLOBAL global = nullptr;
    if (SUCCEEDED(result)) result = GetHGlobalFromStream(memory.p, &global);
    if (FAILED(result)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        error = std::string("cannot make the PNG (") + code + ")";
        return false;
    }
    const void* data = GlobalLock(global);
    png.assign(static_cast<const char*>(data), static_cast<std::size_t>(status.cbSize.QuadPart));
    GlobalUnlock(global);
    return true;
}

}  // namespace cli
