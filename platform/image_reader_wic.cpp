#include <algorithm>

#include "platform/image_reader.h"
#include "platform/jpeg_check.h"
#include "platform/wic.h"

namespace platform {

using wic::ComPointer;

bool decodeImage(std::string_view bytes, const char* format, BgrxImage& image, std::string& error) {
    if (bytes.size() > 0xFFFFFFFFu) {
        error = "file too large";
        return false;
    }
    // The imaging component has no scan limit, no memory cap and paints damaged data grey:
    // a JPEG meets the limits of the other readers before it is handed over.
    const bool jpeg = bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff";
    if (jpeg && !checkJpegFile(bytes, error)) return false;
    wic::ComScope com;
    ComPointer<IWICImagingFactory> factory;
    if (!wic::createFactory(factory, error)) return false;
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
        error = prefix + wic::describe(result);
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
        error = prefix + wic::describe(result);
        return false;
    }
    BgrxImage decoded;
    rows.finish(decoded);
    compositeOnWhite(decoded.pixels);
    image = std::move(decoded);
    return true;
}

}  // namespace platform
