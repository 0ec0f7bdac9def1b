#include "cli/encode_output.h"

#include <algorithm>

#include "cli/codec.h"

namespace cli {
namespace {

// Module (row, column) of the picture with its quiet zone; outside the symbol is light.
bool darkAt(const qr::QrSymbol& symbol, int margin, int row, int column) {
    const int r = row - margin, c = column - margin;
    if (r < 0 || c < 0 || r >= symbol.side || c >= symbol.side) return false;
    return symbol.modules[static_cast<std::size_t>(r) * static_cast<std::size_t>(symbol.side) + static_cast<std::size_t>(c)] != 0;
}

const char* const upperHalf = "\xe2\x96\x80";  // U+2580
const char* const lowerHalf = "\xe2\x96\x84";  // U+2584
const char* const fullBlock = "\xe2\x96\x88";  // U+2588

}  // namespace

PackedBitmap rasterize(const qr::QrSymbol& symbol, int moduleSize, int margin) {
    const int modules = symbol.side + 2 * margin;
    PackedBitmap bitmap;
    bitmap.width = bitmap.height = modules * moduleSize;
    bitmap.stride = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    bitmap.bits.assign(bitmap.stride * static_cast<std::size_t>(bitmap.height), 0xff);
    for (int row = 0; row < modules; ++row) {
        std::uint8_t* line = bitmap.bits.data() + static_cast<std::size_t>(row) * moduleSize * bitmap.stride;
        for (int column = 0; column < modules; ++column) {
            if (!darkAt(symbol, margin, row, column)) continue;
            for (int x = column * moduleSize; x < (column + 1) * moduleSize; ++x)
                line[x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
        }
        for (int y = 1; y < moduleSize; ++y)
            std::copy(line, line + bitmap.stride, line + static_cast<std::size_t>(y) * bitmap.stride);
    }
    return bitmap;
}

bool renderPng(const qr::QrSymbol& symbol, int moduleSize, int margin, std::string& png, std::string& error) {
    const long long side = static_cast<long long>(symbol.side + 2 * margin) * moduleSize;
    if (side > static_cast<long long>(maxImageSide)) {
        error = "the PNG would be " + std::to_string(side) + " pixels wide, more than 20000; use a smaller -s or -m";
        return false;
    }
    return encodePng(rasterize(symbol, moduleSize, margin), png, error);
}

std::string renderSvg(const qr::QrSymbol& symbol, int moduleSize, int margin) {
    const int modules = symbol.side + 2 * margin;
    const std::string n = std::to_string(modules);
    const std::string pixels = std::to_string(modules * moduleSize);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pixels + "\" height=\"" +
                      pixels + "\" viewBox=\"0 0 " + n + " " + n + "\" shape-rendering=\"crispEdges\">\n"
                      "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"#fff\" stroke=\"none\"/>\n"
                      "<path fill=\"#000\" stroke=\"none\" d=\"";
    // One closed rectangle per horizontal run of dark modules.
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules;) {
            if (!darkAt(symbol, margin, row, column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < modules && darkAt(symbol, margin, row, end)) ++end;
            const std::string run = std::to_string(end - column);
            svg += 'M';
            svg += std::to_string(column);
            svg += ' ';
            svg += std::to_string(row);
            svg += 'h';
            svg += run;
            svg += "v1h-";
            svg += run;
            svg += 'z';
            column = end;
        }
    }
    svg += "\"/>\n</svg>\n";
    return svg;
}

std::string renderUtf8(const qr::QrSymbol& symbol, int margin, bool invert) {
    const int modules = symbol.side + 2 * margin;
    std::string text;
    for (int row = 0; row < modules; row += 2) {
        for (int column = 0; column < modules; ++column) {
            // Past the last row the terminal's own background shows.
            const bool top = darkAt(symbol, margin, row, column) == invert;
            const bool bottom = row + 1 < modules && darkAt(symbol, margin, row + 1, column) == invert;
            text += top ? (bottom ? fullBlock : upperHalf) : (bottom ? lowerHalf : " ");
        }
        text += '\n';
    }
    return text;
}

std::string renderAnsi(const qr::QrSymbol& symbol, int margin) {
    const int modules = symbol.side + 2 * margin;
    std::string text;
    for (int row = 0; row < modules; row += 2) {
        int foreground = -1, background = -1;
        for (int column = 0; column < modules; ++column) {
            // Upper half in the foreground colour, lower half in the background colour.
            const int top = darkAt(symbol, margin, row, column) ? 30 : 97;
            const int bottom = row + 1 >= modules ? 49 : darkAt(symbol, margin, row + 1, column) ? 40 : 107;
            if (top != foreground || bottom != background) {
                text += "\x1b[";
                text += std::to_string(top);
                text += ';';
                text += std::to_string(bottom);
                text += 'm';
                foreground = top;
                background = bottom;
            }
            text += upperHalf;
        }
        text += "\x1b[0m\n";
    }
    return text;
}

}  // namespace cli
