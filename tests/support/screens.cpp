/*
 * Paints grey test images into row-major byte buffers: pages of QR codes, finder-like squares, a
 * mock desktop, noise and tiled textures. The page painters start from a blank image and draw
 * through one clipping rectangle fill, so shapes may run over the edges; patterns that differ at
 * each pixel are written directly. Codes come from the project's own encoder, and only their dark
 * modules are painted, so the ground must already be light. Random content comes from seeds fixed
 * here or passed in. Where a painter cannot encode its own text, it aborts the process rather than
 * return an incomplete image.
 */
#include "tests/support/screens.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "qr/encode/encode.h"

namespace qrtest {

// Both factors are widened before the multiplication, so a large image does not overflow int.
qr::GrayImage blank(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value)};
}

// Clipping is done by the loop bounds: x0 = -3 with w = 5 paints columns 0 and 1. A width or
// height of zero or less paints nothing.
void fill(qr::GrayImage& g, int x0, int y0, int w, int h, std::uint8_t value) {
    for (int y = std::max(0, y0); y < std::min(g.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(g.width, x0 + w); ++x)
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] = value;
}

// Encoding comes first, so on false the image is untouched. No quiet zone is drawn; the caller has
// to leave light space around the symbol.
bool drawSymbol(qr::GrayImage& g, const std::string& text, int x0, int y0, int scale, bool mirrored) {
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) return false;
    const int n = symbol.side;
    // Modules are stored row by row. Mirroring sends column c to n - 1 - c, so in a symbol of 29
    // modules column 0 lands at 28.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (symbol.modules[static_cast<std::size_t>(r * n + c)])
                fill(g, x0 + (mirrored ? n - 1 - c : c) * scale, y0 + r * scale, scale, scale, 0);
    // Mirrored symbols read too; a dark band over the data (not the finders) keeps these unreadable.
    if (mirrored) fill(g, x0, y0 + 9 * scale, (n - 9) * scale, (n - 9) * scale, 0);
    return true;
}

// The squares are painted over each other, so the largest must come first. A line through the
// middle then has runs of 1:1:3:1:1, which at 4 pixels a module are 4, 4, 12, 4 and 4.
void drawFinder(qr::GrayImage& g, int x0, int y0, int module) {
    fill(g, x0, y0, 7 * module, 7 * module, 0);
    fill(g, x0 + module, y0 + module, 5 * module, 5 * module, 255);
    fill(g, x0 + 2 * module, y0 + 2 * module, 3 * module, 3 * module, 0);
}

// Adding 1000 gives four digits for i from 0 to 8999, so those texts all have 29 characters and
// need the same symbol size.
std::string pageItemText(int i) { return "https://example.com/item/" + std::to_string(1000 + i); }

qr::GrayImage pageOfCodes(bool mirrored) {
    qr::GrayImage g = blank(1920, 1080);
    // A symbol of 29 modules at 4 pixels is 116 wide. The last column ends at 20 + 11 * 158 + 116
    // = 1874 and the last row at 20 + 6 * 150 + 116 = 1036, both inside the page.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 12; ++col)
            if (!drawSymbol(g, pageItemText(row * 12 + col), 20 + col * 158, 20 + row * 150, 4, mirrored)) std::abort();
    return g;
}

qr::GrayImage finderGrid() {
    qr::GrayImage g = blank(1920, 1080);
    // 28 is the finder's side, 7 modules of 4 pixels. The bounds admit 27 rows and 48 columns of
    // whole squares, with 12 light pixels between neighbours.
    for (int y = 10; y + 28 <= 1080; y += 40)
        for (int x = 10; x + 28 <= 1920; x += 40) drawFinder(g, x, y, 4);
    return g;
}

// Padding is added in whole pieces until 20 + 25 * i characters are reached, so the text can
// overshoot: for i = 1 it grows 29, 34, 39, 44, 49 past a target of 45. For i = 0 the 29
// characters already suffice.
std::string screenItemText(int i) {
    std::string text = "https://example.com/screen/" + std::to_string(i) + "?";
    while (text.size() < static_cast<std::size_t>(20 + 25 * i)) text += "q=" + std::to_string(text.size()) + "&";
    return text;
}

qr::GrayImage screenWithCodes(int count) {
    qr::GrayImage g = blank(3840, 2160);
    unsigned seed = 2024;
    // Gives 0 to range - 1 and needs a positive range. The low 8 bits are dropped because they
    // repeat after short periods in such a generator. All content shares this one sequence, so an
    // added or removed call changes everything drawn after it.
    const auto next = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
    };
    // The ground is a diagonal ramp from 90 at the top left to 149 at the bottom right, so no
    // single grey stands for the background.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.pixels[static_cast<std::size_t>(y) * 3840 + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(90 + (x + 2 * y) * 60 / (3840 + 4320));
    // Windows may overlap and run past the right or bottom edge; later ones cover earlier ones and
    // fill clips the rest.
    for (int i = 0; i < 24; ++i) {
        const int w = 300 + next(1280), h = 200 + next(720), x = next(3740), y = next(2060);
        fill(g, x, y, w, h, 245);
        fill(g, x, y, w, 28, static_cast<std::uint8_t>(60 + next(120)));
        for (int line = y + 40; line + 12 < y + h; line += 18)
            for (int cx = x + 10; cx + 8 < x + w - 10; cx += 8 + next(3)) {
                // One glyph in seven becomes a gap. The loop's own step still runs after continue,
                // so the gap is 14 to 16 pixels wide.
                if (next(7) == 0) {
                    cx += 6;
                    continue;
                }
                fill(g, cx, line + next(3), 1 + next(2), 8 + next(4), 30);
                fill(g, cx, line + 9, 5, 1 + next(2), 40);
            }
        for (int k = 0; k < 3; ++k) fill(g, x + 10 + 40 * k, y + h - 40, 32, 32, static_cast<std::uint8_t>(next(200)));
    }
    // Codes are drawn after the windows so that nothing covers them.
    for (int i = 0; i < std::min(count, 10); ++i) {
        const int scale = 3 + i % 3;
        const int x = 200 + (i % 5) * 720 + next(80), y = 300 + (i / 5) * 1000 + next(40);
        qr::QrSymbol symbol;
        if (!qr::encodeText(symbol, screenItemText(i))) std::abort();
        // Light modules are not painted by drawSymbol, so this clears the ground first, with a
        // quiet zone of 4 modules on each side. The symbol above is encoded only to learn its
        // side.
        fill(g, x - 4 * scale, y - 4 * scale, (symbol.side + 8) * scale, (symbol.side + 8) * scale, 255);
        if (!drawSymbol(g, screenItemText(i), x, y, scale)) std::abort();
    }
    return g;
}

// The pitch of 8 leaves a single dark pixel between squares. Squares at the right and bottom edges
// may be cut.
qr::GrayImage invertedFinderGrid(int width, int height) {
    qr::GrayImage g = blank(width, height, 0);
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8) {
            fill(g, x, y, 7, 7, 255);
            fill(g, x + 1, y + 1, 5, 5, 0);
            fill(g, x + 2, y + 2, 3, 3, 255);
        }
    return g;
}

// `cell` is a divisor and must not be 0. The top-left square is white.
qr::GrayImage checkerboard(int width, int height, int cell) {
    qr::GrayImage g = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                (x / cell + y / cell) % 2 ? 0 : 255;
    return g;
}

qr::GrayImage noise(int width, int height, int block, std::uint32_t seed) {
    qr::GrayImage g = blank(width, height);
    // A xorshift state of 0 would stay 0 for good, so seed 0 is replaced by 1. `block` must be
    // positive or the loops below do not advance.
    XorShift rng{seed ? seed : 1};
    for (int y = 0; y < height; y += block)
        for (int x = 0; x < width; x += block) fill(g, x, y, block, block, rng.next() % 2 ? 0 : 255);
    return g;
}

qr::GrayImage greyNoise(int width, int height, unsigned seed) {
    qr::GrayImage g = blank(width, height);
    for (std::uint8_t& p : g.pixels) {
        // Seed 0 works here, as the added constant moves it to 12345. The pixel takes the top
        // byte, since the low bits of this generator cycle quickly.
        seed = seed * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(seed >> 24);
    }
    return g;
}

qr::GrayImage manyCodes(int width, int height) {
    qr::GrayImage g = blank(width, height);
    int i = 0;
    // Each code takes 116 pixels plus a gap of 16, four modules. An image under 124 pixels in
    // either direction stays blank.
    for (int y = 8; y + 29 * 4 <= height; y += 29 * 4 + 16)
        for (int x = 8; x + 29 * 4 <= width; x += 29 * 4 + 16)
            if (!drawSymbol(g, pageItemText(i++ % 10000), x, y, 4)) std::abort();
    return g;
}

qr::GrayImage texture(const std::uint8_t* data, std::size_t size, std::size_t maxPixels) {
    // Reads past the end give 0, so a short or empty input still describes an image.
    const auto byte = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
    const int width = 21 + static_cast<int>((byte(0) | byte(1) << 8) % 4076u);
    int height = 21 + static_cast<int>((byte(2) | byte(3) << 8) % 4076u);
    // Only the height gives way: width 4096 with maxPixels 1,000,000 leaves 244 rows.
    if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > maxPixels)
        height = std::max(21, static_cast<int>(maxPixels / static_cast<std::size_t>(width)));
    const std::uint8_t dark = static_cast<std::uint8_t>(byte(4)), light = static_cast<std::uint8_t>(byte(5));
    const int columns = 1 + static_cast<int>(byte(6) % 32), rows = 1 + static_cast<int>(byte(7) % 32);
    const int scale = 1 + static_cast<int>(byte(8) & 7u), shear = static_cast<int>(byte(8) >> 3);
    const bool inverted = byte(9) & 1u, checkered = byte(9) & 2u, noisy = byte(9) & 4u;
    const int checker = 1 + static_cast<int>(byte(10) % 16);
    const std::uint32_t flips = byte(11);
    const std::size_t tileBits = size > 12 ? 8 * (size - 12) : 0;

    std::vector<std::uint8_t> tile(static_cast<std::size_t>(columns * rows), 0);
    // tileBits is a multiple of 8, so i % 8 still picks the right bit after the data wraps round.
    // Without tile bytes the cells alternate, starting dark.
    for (std::size_t i = 0; i < tile.size(); ++i)
        tile[i] = tileBits ? (data[12 + (i % tileBits) / 8] >> (7 - i % 8)) & 1u : (i % 2 == 0);

    qr::GrayImage g = blank(width, height);
    // The input reaches only the low 24 bits, so the top byte stays 0x9E and the state cannot
    // start at 0.
    XorShift rng{0x9E3779B9u ^ (byte(12) | byte(13) << 8 | byte(14) << 16)};
    for (int y = 0; y < height; ++y) {
        const int cellRow = y / scale;
        for (int x = 0; x < width; ++x) {
            // Each row of cells is shifted by `shear` more than the one above; the remainder by
            // `columns` below wraps it back into the tile.
            const int cellColumn = x / scale + cellRow * shear;
            bool isDark = tile[static_cast<std::size_t>((cellRow % rows) * columns + cellColumn % columns)] != 0;
            if (inverted) isDark = !isDark;
            if (checkered && (x / checker + y / checker) % 2) isDark = !isDark;
            // The generator advances only for noisy images. A `flips` of 0 changes nothing, and 64
            // flips about a quarter of the pixels.
            if (noisy && (rng.next() & 0xFFu) < flips) isDark = !isDark;
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = isDark ? dark : light;
        }
    }
    return g;
}

}  // namespace qrtest
