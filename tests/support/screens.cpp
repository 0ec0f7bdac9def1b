#include "tests/support/screens.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "qr/encode/encode.h"

namespace qrtest {

qr::GrayImage blank(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value)};
}

void fill(qr::GrayImage& g, int x0, int y0, int w, int h, std::uint8_t value) {
    for (int y = std::max(0, y0); y < std::min(g.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(g.width, x0 + w); ++x)
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] = value;
}

bool drawSymbol(qr::GrayImage& g, const std::string& text, int x0, int y0, int scale, bool mirrored) {
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) return false;
    const int n = symbol.side;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (symbol.modules[static_cast<std::size_t>(r * n + c)])
                fill(g, x0 + (mirrored ? n - 1 - c : c) * scale, y0 + r * scale, scale, scale, 0);
    // Mirrored symbols read too; a dark band over the data (not the finders) keeps these unreadable.
    if (mirrored) fill(g, x0, y0 + 9 * scale, (n - 9) * scale, (n - 9) * scale, 0);
    return true;
}

void drawFinder(qr::GrayImage& g, int x0, int y0, int module) {
    fill(g, x0, y0, 7 * module, 7 * module, 0);
    fill(g, x0 + module, y0 + module, 5 * module, 5 * module, 255);
    fill(g, x0 + 2 * module, y0 + 2 * module, 3 * module, 3 * module, 0);
}

std::string pageItemText(int i) { return "https://example.com/item/" + std::to_string(1000 + i); }

qr::GrayImage pageOfCodes(bool mirrored) {
    qr::GrayImage g = blank(1920, 1080);
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 12; ++col)
            if (!drawSymbol(g, pageItemText(row * 12 + col), 20 + col * 158, 20 + row * 150, 4, mirrored)) std::abort();
    return g;
}

qr::GrayImage finderGrid() {
    qr::GrayImage g = blank(1920, 1080);
    for (int y = 10; y + 28 <= 1080; y += 40)
        for (int x = 10; x + 28 <= 1920; x += 40) drawFinder(g, x, y, 4);
    return g;
}

}  // namespace qrtest
