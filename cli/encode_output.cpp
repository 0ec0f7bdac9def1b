/*
 * Draws a finished QR symbol as PNG, SVG, EPS or terminal text and hands the result back in
 * memory. Each form reads the modules through darkAt, which adds the quiet zone, so rows and
 * columns count from the corner of the margin. SVG and EPS draw the runs found by forEachDarkRun;
 * the text forms go module by module. A PNG is rasterized in black and white and encoded, and
 * repaintPng then changes its header chunks if other colours or a resolution are wanted. No state
 * is kept between calls.
 */
#include "cli/encode_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/codec.h"

namespace cli {
namespace {

// Module (row, column) of the picture with its quiet zone; outside the symbol is light.
bool darkAt(const qr::QrSymbol& symbol, int margin, int row, int column) {
    // Shifts to the symbol's own coordinates: with a margin of 4, (4, 4) is its first module, and
    // (3, 4) gives row -1, which is quiet zone.
    const int r = row - margin, c = column - margin;
    if (r < 0 || c < 0 || r >= symbol.side || c >= symbol.side) return false;
    // Modules are stored row by row; any value but zero is dark.
    return symbol.modules[static_cast<std::size_t>(r) * static_cast<std::size_t>(symbol.side) + static_cast<std::size_t>(c)] != 0;
}

// Calls visit(row, column, length) for every horizontal run of dark modules, margin included.
template <class Visit>
void forEachDarkRun(const qr::QrSymbol& symbol, int margin, Visit visit) {
    // Runs do not continue into the next row. With a margin of 4, the top edge of the upper left
    // finder pattern is visit(4, 4, 7).
    const int modules = symbol.side + 2 * margin;
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules;) {
            if (!darkAt(symbol, margin, row, column)) {
                ++column;
                continue;
            }
            // The module at column is known to be dark, so a run is at least 1 long and the outer
            // loop moves on.
            int end = column;
            while (end < modules && darkAt(symbol, margin, row, end)) ++end;
            visit(row, column, end - column);
            column = end;
        }
    }
}

const char* const upperHalf = "\xe2\x96\x80";  // U+2580
const char* const lowerHalf = "\xe2\x96\x84";  // U+2584
const char* const fullBlock = "\xe2\x96\x88";  // U+2588

}  // namespace

// One bit a pixel, set for white, the leftmost pixel in the highest bit. 21 modules with a margin
// of 4 at size 10 make 290 pixels a side and a stride of (290 + 7) / 8 = 37 bytes.
PackedBitmap rasterize(const qr::QrSymbol& symbol, int moduleSize, int margin) {
    const int modules = symbol.side + 2 * margin;
    PackedBitmap bitmap;
    bitmap.width = bitmap.height = modules * moduleSize;
    bitmap.stride = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    // Starts all white, so only dark modules need work; the unused bits at the end of each line
    // stay set.
    bitmap.bits.assign(bitmap.stride * static_cast<std::size_t>(bitmap.height), 0xff);
    for (int row = 0; row < modules; ++row) {
        // The first pixel line of this row of modules; the others are copied from it once it is
        // complete.
        std::uint8_t* line = bitmap.bits.data() + static_cast<std::size_t>(row) * moduleSize * bitmap.stride;
        for (int column = 0; column < modules; ++column) {
            if (!darkAt(symbol, margin, row, column)) continue;
            // Pixel 10 is in byte 1 under the mask 0x80 >> 2 = 0x20, and clearing that bit makes
            // it black.
            for (int x = column * moduleSize; x < (column + 1) * moduleSize; ++x)
                line[x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
        }
        for (int y = 1; y < moduleSize; ++y)
            std::copy(line, line + bitmap.stride, line + static_cast<std::size_t>(y) * bitmap.stride);
    }
    return bitmap;
}

namespace {

// The CRC-32 that PNG uses, worked out bit by bit without a table over the bytes from begin up to,
// but not including, end. It starts with all bits set and is inverted at the end.
std::uint32_t crc32(const std::string& bytes, std::size_t begin, std::size_t end) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = begin; i < end; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 290 is 00 00 01 22.
void putBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// Needs four bytes from at onwards; the caller checks that before the call.
std::uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The length counts the data alone. The checksum covers type and data but not the length, so it
// starts at byte 4.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    putBigEndian(chunk, crc32(chunk, 4, chunk.size()));
    return chunk;
}

// Alpha counts too: black at half opacity is not the default and needs a palette.
bool isBlackOnWhite(const Colours& colours) {
    return colours.dark == Colour{0, 0, 0, 255} && colours.light == Colour{255, 255, 255, 255};
}

// '#', six digits and the terminating zero fill the eight bytes exactly. Alpha is left to the
// caller.
std::string hexColour(const Colour& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour[0], colour[1], colour[2]);
    return text;
}

// The SVG paint attributes of a colour: fill, and fill-opacity below full alpha.
std::string svgFill(const Colour& colour) {
    std::string fill = "fill=\"" + hexColour(colour) + "\"";
    if (colour[3] != 255) {
        char opacity[16];
        // Alpha 128 gives 128 / 255, written as 0.502.
        std::snprintf(opacity, sizeof opacity, "%.3g", colour[3] / 255.0);
        fill += std::string(" fill-opacity=\"") + opacity + "\"";
    }
    return fill;
}

}  // namespace

// Recolours an encoded greyscale PNG by declaring its grey values to be palette indices, so the
// compressed pixels stay as they are. png is replaced only at the end; when the result is false it
// is unchanged.
bool repaintPng(std::string& png, const Colours& colours, int dpi) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The size test must come before the look at byte 12, where compare would throw on
    // a shorter string.
    if (png.compare(0, 8, signature) != 0 || png.size() < 33 || png.compare(12, 4, "IHDR") != 0) return false;
    // The IHDR data starts at byte 16 with width and height of 4 bytes each, so bit depth is byte
    // 24 and colour type byte 25.
    const int depth = static_cast<unsigned char>(png[24]);
    if (png[25] != 0 || (depth != 1 && depth != 8)) return false;  // greyscale only
    std::string out = png.substr(0, 8);
    std::string header = png.substr(16, 13);
    const bool keepGrey = isBlackOnWhite(colours);
    if (!keepGrey) header[9] = 3;  // palette: grey value g is now index g
    out += pngChunk("IHDR", header);
    // PNG wants PLTE before tRNS and both before the pixel data, so they go in right after the
    // header.
    if (!keepGrey) {
        // Index 0 is dark; every other index (1, or 255 in an 8-bit file) is light.
        const int entries = depth == 1 ? 2 : 256;
        std::string palette, alpha;
        for (int i = 0; i < entries; ++i) {
            const Colour& c = i == 0 ? colours.dark : colours.light;
            // The braces build the string from three characters, so a colour value of 0 is kept as
            // a byte and does not end it.
            palette += std::string{static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
            alpha += static_cast<char>(c[3]);
        }
        out += pngChunk("PLTE", palette);
        // tRNS has one alpha byte for each palette entry; two opaque colours do without it.
        if (colours.dark[3] != 255 || colours.light[3] != 255) out += pngChunk("tRNS", alpha);
    }
    if (dpi > 0) {
        std::string physical;
        // PNG counts pixels per metre: 300 dpi is 300 / 0.0254 = 11811.02, stored as 11811, once
        // for each direction.
        const std::uint32_t perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
        putBigEndian(physical, perMetre);
        putBigEndian(physical, perMetre);
        physical += '\x01';  // the metre
        out += pngChunk("pHYs", physical);
    }
    // The rest as it was, but what the new chunks replace.
    for (std::size_t at = 33; at + 12 <= png.size();) {
        const std::size_t length = bigEndianAt(png, at);
        // Each chunk has 12 bytes besides its data. The loop condition ensures that the
        // subtraction does not wrap, while at + length + 12 could where size_t has 32 bits.
        if (length > png.size() - at - 12) return false;
        const std::string type = png.substr(at + 4, 4);
        // sBIT and bKGD are laid out by colour type, so those of a grey image would not suit a
        // palette. An existing pHYs goes only when a new one was written.
        const bool replaced = type == "PLTE" || type == "tRNS" || type == "sBIT" || type == "bKGD" ||
                              (dpi > 0 && type == "pHYs");
        // Copied with its checksum, which still holds because type and data are unchanged.
        if (!replaced) out.append(png, at, length + 12);
        at += length + 12;
    }
    png = std::move(out);
    return true;
}

bool renderPng(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours, int dpi, std::string& png,
               std::string& error) {
    // Multiplied in 64 bits and tested before rasterize, which works out the width as an int and
    // allocates the whole picture.
    const long long side = static_cast<long long>(symbol.side + 2 * margin) * moduleSize;
    if (side > static_cast<long long>(maxImageSide)) {
        error = "the PNG would be " + std::to_string(side) + " pixels wide, more than " + std::to_string(maxImageSide) +
                "; use a smaller -s or -m";
        return false;
    }
    if (!encodePng(rasterize(symbol, moduleSize, margin), png, error)) return false;
    // Plain black on white without a resolution is what the encoder already delivered, so it skips
    // the repainting.
    if ((isBlackOnWhite(colours) && dpi == 0) || repaintPng(png, colours, dpi)) return true;
    error = "cannot make the PNG in these colours";
    return false;
}

// The viewBox counts modules, so all coordinates are whole numbers; moduleSize only enters the
// outer width and height. The light rectangle lies under the path and covers the margin too.
std::string renderSvg(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours) {
    const int modules = symbol.side + 2 * margin;
    const std::string n = std::to_string(modules);
    const std::string pixels = std::to_string(modules * moduleSize);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pixels + "\" height=\"" +
                      pixels + "\" viewBox=\"0 0 " + n + " " + n + "\" shape-rendering=\"crispEdges\">\n"
                      "<rect width=\"" + n + "\" height=\"" + n + "\" " + svgFill(colours.light) + " stroke=\"none\"/>\n"
                      "<path " + svgFill(colours.dark) + " stroke=\"none\" d=\"";
    // One closed rectangle per horizontal run of dark modules.
    forEachDarkRun(symbol, margin, [&](int row, int column, int length) {
        // Across, down one, back and close: 7 dark modules from column 4 in row 4 become "M4
        // 4h7v1h-7z".
        const std::string run = std::to_string(length);
        svg += 'M';
        svg += std::to_string(column);
        svg += ' ';
        svg += std::to_string(row);
        svg += 'h';
        svg += run;
        svg += "v1h-";
        svg += run;
        svg += 'z';
    });
    svg += "\"/>\n</svg>\n";
    return svg;
}

// The scale operator makes one unit a module, while the bounding box stays in points, moduleSize
// to each module. The light square is painted first and the dark runs over it.
std::string renderEps(const qr::QrSymbol& symbol, int moduleSize, int margin, const Colours& colours) {
    const int modules = symbol.side + 2 * margin;
    const std::string side = std::to_string(modules * moduleSize);
    // setrgbcolor takes parts from 0 to 1 and has no alpha; runEncode refuses transparent colours
    // for EPS beforehand.
    const auto colour = [](const Colour& c) {
        char text[48];
        std::snprintf(text, sizeof text, "%.4g %.4g %.4g setrgbcolor\n", c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
        return std::string(text);
    };
    // Module units, the first row at the top: PostScript counts upwards.
    std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: tesmo-cli\n%%BoundingBox: 0 0 " + side + " " + side +
                      "\n%%Pages: 1\n%%EndComments\n" + std::to_string(moduleSize) + " " + std::to_string(moduleSize) +
                      " scale\n" + colour(colours.light) + "0 0 " + std::to_string(modules) + " " + std::to_string(modules) +
                      " rectfill\n" + colour(colours.dark);
    forEachDarkRun(symbol, margin, [&](int row, int column, int length) {
        // y is the lower edge of the row: of 29 modules, row 4 lies at 29 - 1 - 4 = 24 and reaches
        // up to 25.
        eps += std::to_string(column) + " " + std::to_string(modules - 1 - row) + " " + std::to_string(length) + " 1 rectfill\n";
    });
    return eps + "showpage\n%%EOF\n";
}

std::string renderAscii(const qr::QrSymbol& symbol, int margin, bool invert) {
    const int modules = symbol.side + 2 * margin;
    std::string text;
    for (int row = 0; row < modules; ++row) {
        // Two characters a module, since a terminal cell is about twice as high as wide. invert
        // swaps the quiet zone along with the symbol.
        for (int column = 0; column < modules; ++column) text += darkAt(symbol, margin, row, column) != invert ? "##" : "  ";
        text += '\n';
    }
    return text;
}

// Each line of text holds two rows of modules, so 29 rows take 15 lines. Without invert the blocks
// draw the light modules, the reverse of renderAscii, which suits light text on a dark terminal.
std::string renderUtf8(const qr::QrSymbol& symbol, int margin, bool invert) {
    const int modules = symbol.side + 2 * margin;
    std::string text;
    for (int row = 0; row < modules; row += 2) {
        for (int column = 0; column < modules; ++column) {
            // Past the last row the terminal's own background shows.
            const bool top = darkAt(symbol, margin, row, column) == invert;
            // The range test is needed because darkAt calls a row past the end light, which would
            // be drawn as a block when invert is off.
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
        // No real code is -1, so the first cell of each line writes its colours again after the
        // reset that ended the line before.
        int foreground = -1, background = -1;
        for (int column = 0; column < modules; ++column) {
            // Upper half in the foreground colour, lower half in the background colour.
            const int top = darkAt(symbol, margin, row, column) ? 30 : 97;
            // 30 and 97 are black and bright white in front, 40 and 107 the same behind. 49 is the
            // terminal's default background, for the missing lower row when the number of rows is
            // odd.
            const int bottom = row + 1 >= modules ? 49 : darkAt(symbol, margin, row + 1, column) ? 40 : 107;
            // Colours hold until changed, so a run of equal cells needs a single escape sequence.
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
        // Resets before the newline, so the colours do not spread to the rest of the terminal line
        // or to what follows.
        text += "\x1b[0m\n";
    }
    return text;
}

}  // namespace cli
