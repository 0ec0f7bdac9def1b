/*
 * Turns a screen bitmap or a block of pixels into the texts of the QR codes in it. The pixels
 * become a grey image, the decoder runs over it, and foundCodes converts the results to UTF-16 and
 * moves their corners by the origin of the searched area. For a bitmap, the rectangle is first
 * copied into a bitmap of its own and read back from there. decodeRegion and decodeImage then pick
 * one code from the list, the one nearest the centre or the first.
 */
#include "app/decode_region.h"

#include <cmath>
#include <limits>

#include "platform/charset.h"
#include "platform/utf16.h"
#include "qr/decode/decode.h"

namespace tesmo {

namespace {

// The region as 32-bit blue, green, red, unused pixels, top row first. The buffer starts zeroed,
// so a failed copy or read-back leaves an all-black image in which nothing is found.
std::vector<std::uint8_t> readRegionPixels(HBITMAP bitmap, const RECT& rect, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP region = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previousSource = SelectObject(source, bitmap);
    HGDIOBJ previousTarget = SelectObject(target, region);
    BitBlt(target, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
    // The old bitmaps go back before the contexts are deleted, and region must be out of target
    // before it is read, since GetDIBits requires a bitmap that is not selected into a context.
    SelectObject(source, previousSource);
    SelectObject(target, previousTarget);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);

    std::vector<std::uint8_t> pixels;
    bitmapPixels(region, width, height, pixels);
    DeleteObject(region);
    return pixels;
}

// Used for decoding and for joining parts alike, so both read bytes by the same rules.
qr::TextOptions platformText() {
    return qr::TextOptions{platform::convertCharset, platform::userCharset(), {}};
}

// The codes of one decoder run, each part of a structured-append message standing for all of the
// message that the image holds.
std::vector<FoundCode> foundCodes(const std::vector<qr::DecodeResult>& results, POINT origin) {
    // The join works on a copy: results still gives each symbol its own corners, and joined serves
    // only for the message texts.
    std::vector<qr::DecodeResult> joined = results;
    const std::vector<qr::MissingParts> gaps = qr::joinStructuredAppend(joined, platformText());
    std::vector<FoundCode> codes;
    for (const qr::DecodeResult& result : results) {
        FoundCode code;
        code.text = platform::utf16FromUtf8(result.text);
        // The decoder's corners are relative to the searched area; with an origin of 200, a corner
        // at 10.6 rounds to 11 and becomes 211.
        for (std::size_t i = 0; i < 4; ++i)
            code.corners[i] = POINT{origin.x + std::lround(result.corners[i].x), origin.y + std::lround(result.corners[i].y)};
        // Parts are matched to their message by count and parity together, so two messages in one
        // image stay apart unless both agree.
        if (result.appendCount > 1) {
            for (const qr::DecodeResult& message : joined)
                if (message.appendCount == result.appendCount && message.appendParity == result.appendParity)
                    code.text = platform::utf16FromUtf8(message.text);
            for (const qr::MissingParts& gap : gaps)
                if (gap.count == result.appendCount && gap.parity == result.appendParity) {
                    code.absent.count = gap.count;
                    // The decoder counts positions from 0, the status from 1: missing 0 and 2 are
                    // stored as 1 and 3.
                    for (int position : gap.missing) code.absent.positions.push_back(position + 1);
                }
        }
        codes.push_back(std::move(code));
    }
    return codes;
}

}  // namespace

bool bitmapPixels(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& pixels) {
    // Rows of 32-bit pixels need no padding, so pixel (x, y) starts at byte (y * width + x) * 4.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // GetDIBits returns the number of rows it copied, so a partial read counts as a failure.
    return rows == height;
}

std::vector<FoundCode> findCodes(HBITMAP bitmap, const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Version 1 of the QR code is 21 modules a side, so a smaller area cannot hold one even at one
    // pixel a module. A rectangle whose right lies before its left has a negative width and ends
    // here too.
    if (width < 21 || height < 21) return {};

    const std::vector<std::uint8_t> pixels = readRegionPixels(bitmap, rect, width, height);
    const qr::GrayImage gray = qr::grayFromBgrx(pixels.data(), width, height);
    return foundCodes(qr::decodeAllSymbols(gray, platformText()), POINT{rect.left, rect.top});
}

std::vector<FoundCode> findCodesInPixels(const std::uint8_t* pixels, int width, int height) {
    if (width < 21 || height < 21) return {};
    const qr::GrayImage gray = qr::grayFromBgrx(pixels, width, height);
    return foundCodes(qr::decodeAllSymbols(gray, platformText()), POINT{0, 0});
}

bool decodeRegion(HBITMAP bitmap, const RECT& rect, std::wstring& text, AbsentParts* absent) {
    const std::vector<FoundCode> codes = findCodes(bitmap, rect);
    // The user aims at the middle of the rectangle; distances are compared squared, doubled.
    const double cx = static_cast<double>(rect.left) + rect.right;
    const double cy = static_cast<double>(rect.top) + rect.bottom;
    const FoundCode* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const FoundCode& code : codes) {
        // Four corners sum to four times the centre, and half of that is on the doubled scale of
        // cx and cy. For a rectangle from 100 to 300, cx is 400; corners at 190, 210, 210 and 190
        // sum to 800, so dx is 0.
        double x = 0, y = 0;
        for (const POINT& p : code.corners) x += p.x, y += p.y;
        const double dx = x / 2 - cx, dy = y / 2 - cy;
        // The strict comparison keeps the earlier code where two are equally near.
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = &code;
    }
    if (!nearest) return false;
    text = nearest->text;
    if (absent) *absent = nearest->absent;
    return true;
}

bool decodeImage(const std::uint8_t* pixels, int width, int height, std::wstring& text, AbsentParts* absent) {
    const qr::GrayImage gray = qr::grayFromBgrx(pixels, width, height);
    const std::vector<FoundCode> codes = foundCodes(qr::decodeAllSymbols(gray, platformText()), POINT{0, 0});
    if (codes.empty()) return false;
    text = codes.front().text;
    if (absent) *absent = codes.front().absent;
    return true;
}

}  // namespace tesmo
