/*
 * Turns imaging status codes into readable text and creates the imaging factory, whose failure
 * message is composed from that text.
 */
#include "platform/wic.h"

#include <cstdio>

namespace platform::wic {

std::string hex(HRESULT result) {
    // The prefix, eight digits and the terminator take 11 of the 16 characters.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

std::string describe(HRESULT result) {
    switch (static_cast<unsigned long>(result)) {
    case static_cast<unsigned long>(WINCODEC_ERR_COMPONENTNOTFOUND):
    case static_cast<unsigned long>(WINCODEC_ERR_UNKNOWNIMAGEFORMAT): return "the imaging component cannot decode it";
    case static_cast<unsigned long>(E_OUTOFMEMORY): return "out of memory";
    }
    return "file is truncated or damaged (" + hex(result) + ")";
}

bool createFactory(ComPointer<IWICImagingFactory>& factory, std::string& error) {
    // COM must already be running on this thread, and factory must come in empty, because put()
    // exposes the raw pointer without releasing what it holds.
    const HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()));
    if (FAILED(result)) error = "the imaging component is not available (" + describe(result) + ")";
    return SUCCEEDED(result);
}

}  // namespace platform::wic
