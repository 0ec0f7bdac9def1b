#include "app/decode_region.h"

#include <cstdint>
#include <vector>

#include "cli/charset.h"
#include "qr/decode/decode.h"

namespace tesmo {

namespace {

// The region as 32-bit blue, green, red, unused pixels, top row first. The buffer starts zeroed,
// so a failed copy or read-back leaves an all-black image in which nothing is found.
std::vector<std::uint8_t> readRegionPixels(HBITMAP bitmap, const RECT& rect, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);

    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP region = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previousSource = SelectObject(source, bitmap);
    HGDIOBJ previousTarget = SelectObject(target, region);
    BitBlt(target, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(screen, region, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);

    SelectObject(source, previousSource);
    SelectObject(target, previousTarget);
    DeleteObject(region);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::wstring utf16FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int sourceLength = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), sourceLength, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), sourceLength, text.data(), length);
    return text;
}

}  // namespace

bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text) {
    const int width = rect.right - rect.left;
    if (width < 21) return false;
    const int height = rect.bottom - rect.top;
    if (height < 21) return false;

    const std::vector<std::uint8_t> pixels = readRegionPixels(bitmap, rect, width, height);
    const qr::GrayImage gray = qr::grayFromBgrx(pixels.data(), width, height);
    qr::DecodeResult result;
    if (!qr::decodeSymbol(gray, result, qr::TextOptions{platform::convertCharset, platform::userCharset(), {}}))
        return false;
    text = utf16FromUtf8(result.text);
    return true;
}

}  // namespace tesmo
