#include "app/decode_region.h"

#include <cmath>
#include <limits>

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

qr::TextOptions platformText() {
    return qr::TextOptions{platform::convertCharset, platform::userCharset(), {}};
}

// LOCAL JOIN, until qr/decode offers joinStructuredAppend: the segments of a complete sequence
// (every index of its count once, one parity, the parity matching the bytes) in index order,
// converted together so that a character split between two symbols survives.
bool joinSequence(const std::vector<qr::DecodeResult>& results, const qr::DecodeResult& first,
                  qr::DecodeResult& joined) {
    if (first.appendCount < 2 || first.appendCount > 16) return false;
    std::vector<const qr::DecodeResult*> parts(static_cast<std::size_t>(first.appendCount), nullptr);
    for (const qr::DecodeResult& r : results) {
        if (r.appendCount != first.appendCount || r.appendParity != first.appendParity) continue;
        if (r.appendIndex < 0 || r.appendIndex >= r.appendCount) continue;
        const qr::DecodeResult*& slot = parts[static_cast<std::size_t>(r.appendIndex)];
        if (slot && slot->bytes != r.bytes) return false;  // two different symbols claim one place
        slot = &r;
    }
    int parity = 0;
    for (const qr::DecodeResult* part : parts) {
        if (!part) return false;
        for (char c : part->bytes) parity ^= static_cast<unsigned char>(c);
        joined.segments.insert(joined.segments.end(), part->segments.begin(), part->segments.end());
    }
    if (parity != first.appendParity) return false;
    qr::convertText(joined, platformText());
    return true;
}

}  // namespace

std::vector<FoundCode> findCodes(HBITMAP bitmap, const RECT& rect) {
    std::vector<FoundCode> codes;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width < 21 || height < 21) return codes;

    const std::vector<std::uint8_t> pixels = readRegionPixels(bitmap, rect, width, height);
    const qr::GrayImage gray = qr::grayFromBgrx(pixels.data(), width, height);
    for (const qr::DecodeResult& result : qr::decodeAllSymbols(gray, platformText())) {
        FoundCode code;
        code.text = utf16FromUtf8(result.text);
        for (std::size_t i = 0; i < 4; ++i)
            code.corners[i] = POINT{rect.left + std::lround(result.corners[i].x), rect.top + std::lround(result.corners[i].y)};
        codes.push_back(std::move(code));
    }
    return codes;
}

bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text) {
    const std::vector<FoundCode> codes = findCodes(bitmap, rect);
    // The user aims at the middle of the rectangle; distances are compared squared, doubled.
    const double cx = static_cast<double>(rect.left) + rect.right;
    const double cy = static_cast<double>(rect.top) + rect.bottom;
    const FoundCode* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const FoundCode& code : codes) {
        double x = 0, y = 0;
        for (const POINT& p : code.corners) x += p.x, y += p.y;
        const double dx = x / 2 - cx, dy = y / 2 - cy;
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = &code;
    }
    if (!nearest) return false;
    text = nearest->text;
    return true;
}

bool decodeImage(const std::uint8_t* pixels, int width, int height, std::wstring& text) {
    const qr::GrayImage gray = qr::grayFromBgrx(pixels, width, height);
    const std::vector<qr::DecodeResult> results = qr::decodeAllSymbols(gray, platformText());
    if (results.empty()) return false;
    qr::DecodeResult joined;
    text = utf16FromUtf8(joinSequence(results, results.front(), joined) ? joined.text : results.front().text);
    return true;
}

}  // namespace tesmo
