/*
 * Turns alphanumeric and Shift_JIS characters into segment values, and 13-bit values back into
 * Shift_JIS or GB2312 codes.
 */
#include "qr/symbol/mode.h"

#include <array>

namespace qr {
namespace {

constexpr std::array<std::int8_t, 256> kAlphanumericValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int v = 0; v < kAlphanumericCount; ++v)
        values[static_cast<unsigned char>(kAlphanumericCharacters[v])] = static_cast<std::int8_t>(v);
    return values;
}();

}  // namespace

int alphanumericValue(unsigned char c) { return kAlphanumericValues[c]; }

int kanjiValue(unsigned char lead, unsigned char trail) {
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    unsigned offset = 0;
    if (code >= 0x8140 && code <= 0x9FFC) offset = code - 0x8140;
    else if (code >= 0xE040 && code <= 0xEBBF) offset = code - 0xC140;
    else return -1;
    // Trail offsets stay below 0xC0, so the packing is reversible: 0xE040 - 0xC140 = 0x1F00 gives
    // 31 * 192 = 5952, which kanjiCode turns back into 0xE040.
    return static_cast<int>((offset >> 8) * 0xC0 + (offset & 0xFF));
}

unsigned kanjiCode(unsigned value) {
    const unsigned code = ((value / 0xC0) << 8) | (value % 0xC0);
    return code + (code < 0x1F00 ? 0x8140 : 0xC140);
}

unsigned hanziCode(unsigned value) {
    const unsigned code = ((value / 0x60) << 8) | (value % 0x60);
    // Row 10 is where the second range begins: 960 gives 0x0A00, hence 0xB0A1.
    return code + (code < 0x0A00 ? 0xA1A1 : 0xA6A1);
}

}  // namespace qr
