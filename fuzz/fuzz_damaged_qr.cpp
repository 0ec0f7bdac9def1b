// Real symbols from the encoder, drawn and then damaged as the input says: modules turned,
// smudges, noise, lines, a tilt of the light level. Whatever the damage, decodeGray either
// finds nothing or returns exactly the bytes that were encoded.
// Input: payload length (1 byte), payload, module size (1 byte), then 5-byte damage records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qr/decode/decode.h"
#include "qr/encode/encode.h"

namespace {

constexpr int quietZone = 4;
constexpr std::size_t maxPayload = 120;  // up to version 9 at level M: one decode stays fast

struct Canvas {
    int side = 0;
    qr::GrayImage image;
    std::uint8_t& at(int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < image.width && y < image.height; }
};

void damage(Canvas& canvas, const qr::QrSymbol& symbol, int scale, const std::uint8_t* r) {
    const int w = canvas.image.width, h = canvas.image.height;
    const int x = r[1] * w / 256, y = r[2] * h / 256;
    const int size = 1 + r[3] % 24;
    const std::uint8_t level = r[4];
    switch (r[0] % 6) {
    case 0: {  // one module the other colour
        const int row = r[1] % symbol.side, column = r[2] % symbol.side;
        const bool dark = symbol.modules[static_cast<std::size_t>(row) * symbol.side + column] != 0;
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                canvas.at((column + quietZone) * scale + dx, (row + quietZone) * scale + dy) = dark ? 255 : 0;
        break;
    }
    case 1:  // a smudge of one grey
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                if (canvas.inside(x + dx, y + dy)) canvas.at(x + dx, y + dy) = level;
        break;
    case 2: {  // noise over a square
        std::uint32_t seed = level * 2654435761u + 1;
        for (int dy = 0; dy < 2 * size; ++dy)
            for (int dx = 0; dx < 2 * size; ++dx) {
                seed = seed * 1664525u + 1013904223u;
                if (canvas.inside(x + dx, y + dy))
                    canvas.at(x + dx, y + dy) = static_cast<std::uint8_t>(std::clamp(canvas.at(x + dx, y + dy) + static_cast<int>(seed >> 25) - 64, 0, 255));
            }
        break;
    }
    case 3:  // a scratch across the picture
        for (int i = 0; i < std::max(w, h); ++i) {
            const int px = r[3] & 1 ? i : x, py = r[3] & 1 ? y : i;
            if (canvas.inside(px, py)) canvas.at(px, py) = level;
        }
        break;
    case 4:  // uneven light: a ramp from one side
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const int shift = (px * (level - 128)) / std::max(1, w) / 2;
                canvas.at(px, py) = static_cast<std::uint8_t>(std::clamp(canvas.at(px, py) + shift, 0, 255));
            }
        break;
    case 5:  // a blur of a square, neighbours averaged
        for (int py = std::max(1, y); py < std::min(h - 1, y + 2 * size); ++py)
            for (int px = std::max(1, x); px < std::min(w - 1, x + 2 * size); ++px)
                canvas.at(px, py) = static_cast<std::uint8_t>(
                    (canvas.at(px - 1, py) + canvas.at(px + 1, py) + canvas.at(px, py - 1) + canvas.at(px, py + 1)) / 4);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;
    const std::size_t length = std::min<std::size_t>(data[0] % (maxPayload + 1), size - 2);
    const std::string payload(reinterpret_cast<const char*>(data + 1), length);
    const int scale = 1 + data[1 + length] % 4;
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, payload)) std::abort();

    Canvas canvas;
    canvas.image.width = canvas.image.height = (symbol.side + 2 * quietZone) * scale;
    canvas.image.pixels.assign(static_cast<std::size_t>(canvas.image.width) * canvas.image.height, 255);
    for (int row = 0; row < symbol.side; ++row)
        for (int column = 0; column < symbol.side; ++column)
            if (symbol.modules[static_cast<std::size_t>(row) * symbol.side + column])
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        canvas.at((column + quietZone) * scale + dx, (row + quietZone) * scale + dy) = 0;
    const std::uint8_t* records = data + 2 + length;
    for (std::size_t left = size - 2 - length; left >= 5 && records < data + size; left -= 5, records += 5)
        damage(canvas, symbol, scale, records);

    std::string text;
    if (qr::decodeGray(canvas.image, text) && text != payload) std::abort();
    return 0;
}
