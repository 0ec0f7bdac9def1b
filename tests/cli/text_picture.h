#pragma once
// Reads the encoder's text pictures back into cells, the way a terminal shows them:
// each character cell is an upper and a lower half. 1 dark, 0 light, 2 terminal background.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace clitest {

using Cells = std::vector<std::vector<std::uint8_t>>;

inline bool nextGlyph(const std::string& text, std::size_t& i, std::string& glyph) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (i + length > text.size()) return false;
    glyph = text.substr(i, length);
    i += length;
    return true;
}

// utf8 pictures: glyphs are light modules (dark ones with invert); a blank half is background
// colour, which stands for the other colour.
inline bool readUtf8Picture(const std::string& text, bool invert, Cells& rows) {
    rows.clear();
    std::vector<std::uint8_t> top, bottom;
    const std::uint8_t glyph = invert ? 1 : 0, blank = invert ? 0 : 1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            rows.push_back(top);
            rows.push_back(bottom);
            top.clear();
            bottom.clear();
            ++i;
            continue;
        }
        std::string g;
        if (!nextGlyph(text, i, g)) return false;
        if (g == " ") { top.push_back(blank); bottom.push_back(blank); }
        else if (g == "\xe2\x96\x80") { top.push_back(glyph); bottom.push_back(blank); }
        else if (g == "\xe2\x96\x84") { top.push_back(blank); bottom.push_back(glyph); }
        else if (g == "\xe2\x96\x88") { top.push_back(glyph); bottom.push_back(glyph); }
        else return false;
    }
    return top.empty();
}

// ansi pictures: upper half blocks, the upper half in the foreground colour and the lower
// half in the background colour, set by SGR sequences.
inline bool readAnsiPicture(const std::string& text, Cells& rows) {
    rows.clear();
    std::vector<std::uint8_t> top, bottom;
    int foreground = -1, background = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\x1b[") == 0) {
            const std::size_t end = text.find('m', i);
            if (end == std::string::npos) return false;
            const std::string codes = text.substr(i + 2, end - i - 2);
            i = end + 1;
            if (codes == "0") { foreground = background = -1; continue; }
            const std::size_t semicolon = codes.find(';');
            if (semicolon == std::string::npos) return false;
            foreground = std::stoi(codes.substr(0, semicolon));
            background = std::stoi(codes.substr(semicolon + 1));
        } else if (text[i] == '\n') {
            rows.push_back(top);
            rows.push_back(bottom);
            top.clear();
            bottom.clear();
            ++i;
        } else {
            std::string g;
            if (!nextGlyph(text, i, g) || g != "\xe2\x96\x80") return false;
            if (foreground != 30 && foreground != 97) return false;
            if (background != 40 && background != 107 && background != 49) return false;
            top.push_back(foreground == 30 ? 1 : 0);
            bottom.push_back(background == 40 ? 1 : background == 107 ? 0 : 2);
        }
    }
    return top.empty();
}

// ascii pictures: "##" a dark module (light with invert), two spaces the other, a line a row.
inline bool readAsciiPicture(const std::string& text, bool invert, Cells& rows) {
    rows.clear();
    std::vector<std::uint8_t> row;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            rows.push_back(row);
            row.clear();
            ++i;
        } else if (text.compare(i, 2, "##") == 0 || text.compare(i, 2, "  ") == 0) {
            row.push_back((text[i] == '#') != invert ? 1 : 0);
            i += 2;
        } else {
            return false;
        }
    }
    return row.empty() && !rows.empty();
}

// EPS pictures as the encoder writes them: a scale of one module, the background filled, then
// "x y w 1 rectfill" for each run of dark modules, y counted upwards.
inline bool readEpsPicture(const std::string& text, Cells& rows) {
    rows.clear();
    std::size_t at = text.find(" rectfill\n");
    int side = 0, height = 0;
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    if (at == std::string::npos || std::sscanf(text.c_str() + lineStart, "0 0 %d %d", &side, &height) != 2 || side != height)
        return false;
    rows.assign(static_cast<std::size_t>(side), std::vector<std::uint8_t>(static_cast<std::size_t>(side), 0));
    for (at = text.find(" rectfill\n", at + 1); at != std::string::npos; at = text.find(" rectfill\n", at + 1)) {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(text.c_str() + text.rfind('\n', at) + 1, "%d %d %d %d", &x, &y, &w, &h) != 4 || h != 1) return false;
        if (x < 0 || y < 0 || w < 1 || x + w > side || y >= side) return false;
        for (int k = x; k < x + w; ++k) rows[static_cast<std::size_t>(side - 1 - y)][static_cast<std::size_t>(k)] = 1;
    }
    return text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0) == 0 && text.find("showpage\n%%EOF") != std::string::npos;
}

}  // namespace clitest
