#include "qr/symbol/format_info.h"

#include <bit>

namespace qr {
namespace {

// For every 15-bit word, the code within 3 bits of it, or -1. Codes lie at least 7 bits apart,
// so the spheres of radius 3 around them do not overlap and each word has at most one entry.
std::array<std::int8_t, 1 << 15> makeFormatTable() {
    std::array<std::int8_t, 1 << 15> table;
    table.fill(-1);
    for (int index = 0; index < 32; ++index) {
        const unsigned code = kFormatCodes[static_cast<std::size_t>(index)];
        table[code] = static_cast<std::int8_t>(index);
        for (int a = 0; a < 15; ++a) {
            table[code ^ (1u << a)] = static_cast<std::int8_t>(index);
            for (int b = a + 1; b < 15; ++b) {
                table[code ^ (1u << a) ^ (1u << b)] = static_cast<std::int8_t>(index);
                for (int c = b + 1; c < 15; ++c) table[code ^ (1u << a) ^ (1u << b) ^ (1u << c)] = static_cast<std::int8_t>(index);
            }
        }
    }
    return table;
}

}  // namespace

int decodeFormatInfo(unsigned formatWord, int maxErrors) {
    // Sampling tries many grids per image, and most of them fail here.
    static const std::array<std::int8_t, 1 << 15> table = makeFormatTable();
    const int index = table[formatWord & 0x7FFFu];
    if (index < 0 || maxErrors >= 3) return index;
    return std::popcount((formatWord ^ kFormatCodes[static_cast<std::size_t>(index)]) & 0x7FFFu) <= maxErrors ? index : -1;
}

int decodeVersionInfo(unsigned word) {
    for (int v = 7; v <= 40; ++v)
        if (std::popcount((word ^ kVersionCodes[static_cast<std::size_t>(v)]) & 0x3FFFFu) <= 3) return v;
    return 0;
}

}  // namespace qr
