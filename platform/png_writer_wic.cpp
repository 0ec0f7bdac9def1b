/*
 * Encodes a 1-bit bitmap as PNG through the imaging component, into a memory stream whose bytes
 * are then copied to the caller's string. Each step runs only if those before it succeeded, so
 * result holds the first failure when it is finally tested. The output string is assigned last and
 * stays untouched on failure.
 */
#include "platform/png_writer.h"
#include "platform/wic.h"

namespace platform {

using wic::ComPointer;

bool encodePng(const PackedBitmap& bitmap, std::string& png, std::string& error) {
    // Declared first, so it is destroyed after all the pointers below.
    wic::ComScope com;
    ComPointer<IWICImagingFactory> factory;
    if (!wic::createFactory(factory, error)) return false;

    ComPointer<IStream> memory;
    ComPointer<IWICBitmapEncoder> encoder;
    ComPointer<IWICBitmapFrameEncode> frame;
    ComPointer<IPropertyBag2> properties;
    // TRUE makes the stream own its memory block, so the block is not freed here and must be
    // copied before the stream goes.
    HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, memory.put());
    if (SUCCEEDED(result)) result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(result)) result = encoder->Initialize(memory.p, WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.put(), properties.put());
    if (SUCCEEDED(result)) result = frame->Initialize(properties.p);
    if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(bitmap.width), static_cast<UINT>(bitmap.height));
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormatBlackWhite;
    // The call writes back the format the encoder will really take, which may differ from the one
    // asked for; the branches below depend on it.
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&pixelFormat);
    if (SUCCEEDED(result)) {
        if (IsEqualGUID(pixelFormat, GUID_WICPixelFormatBlackWhite)) {
            result = frame->WritePixels(static_cast<UINT>(bitmap.height), static_cast<UINT>(bitmap.stride),
                                        static_cast<UINT>(bitmap.bits.size()), const_cast<BYTE*>(bitmap.bits.data()));
        } else if (IsEqualGUID(pixelFormat, GUID_WICPixelFormat8bppGray)) {
            // An encoder without 1-bit support gets the same picture one byte a pixel.
            std::vector<BYTE> grey(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
            // The most significant bit is the leftmost pixel: x = 10 reads byte 1 of the row with
            // mask 0x20. Grey rows have no padding, so their stride is the width.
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
    // The frame must be committed before the encoder, which completes the file in the stream.
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();

    STATSTG status{};
    // The length comes from the stream, as the memory block may be larger than what was written.
    if (SUCCEEDED(result)) result = memory->Stat(&status, STATFLAG_NONAME);
    HGLOBAL global = nullptr;
    if (SUCCEEDED(result)) result = GetHGlobalFromStream(memory.p, &global);
    if (FAILED(result)) {
        error = "cannot make the PNG (" + wic::hex(result) + ")";
        return false;
    }
    const void* data = GlobalLock(global);
    png.assign(static_cast<const char*>(data), static_cast<std::size_t>(status.cbSize.QuadPart));
    GlobalUnlock(global);
    return true;
}

}  // namespace platform
