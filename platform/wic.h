#pragma once
// What the reader and the writer of the Windows imaging component share: COM objects held
// and released, COM started for the call, the factory, and status codes as text.
#include <windows.h>
#include <wincodec.h>

#include <string>

namespace platform::wic {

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

// A thread where COM already runs (the app's) keeps it; the count is balanced either way.
struct ComScope {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

std::string hex(HRESULT result);
// A failed decode's status as the reason shown to the user.
std::string describe(HRESULT result);
bool createFactory(ComPointer<IWICImagingFactory>& factory, std::string& error);

}  // namespace platform::wic
