#pragma once
// Segment modes: their indicators, the widths of their character counts and their characters.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qr {

// The modes that carry characters. The order indexes the count-width table.
enum class SegmentMode : std::uint8_t { Numeric, Alphanumeric, Byte, Kanji, Hanzi };

// The four-bit indicators that open every segment and header of the bit stream.
enum class Indicator : unsigned {
    Terminator = 0x0,
    Numeric = 0x1,
    Alphanumeric = 0x2,
    StructuredAppend = 0x3,
    Byte = 0x4,
    Fnc1First = 0x5,
    Eci = 0x7,
    Kanji = 0x8,
    Fnc1Second = 0x9,
    Hanzi = 0xD,
};

constexpr int kIndicatorBits = 4;

constexpr Indicator indicatorOf(SegmentMode mode) {
    switch (mode) {
        case SegmentMode::Numeric: return Indicator::Numeric;
        case SegmentMode::Alphanumeric: return Indicator::Alphanumeric;
        case SegmentMode::Kanji: return Indicator::Kanji;
        case SegmentMode::Hanzi: return Indicator::Hanzi;
        default: return Indicator::Byte;
    }
}

// The mode that an indicator opens; false for the indicators of headers and reserved ones.
constexpr bool modeOfIndicator(Indicator indicator, SegmentMode& mode) {
    for (SegmentMode m : {SegmentMode::Numeric, SegmentMode::Alphanumeric, SegmentMode::Byte, SegmentMode::Kanji, SegmentMode::Hanzi})
        if (indicatorOf(m) == indicator) {
            mode = m;
            return true;
        }
    return false;
}

// Versions share count widths in three ranges: 1-9, 10-26 and 27-40.
constexpr int countRange(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int kCountRangeFirstVersion[3] = {1, 10, 27};

// Width of the character count field of a mode in a version.
constexpr int countFieldBits(SegmentMode mode, int version) {
    constexpr int widths[5][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}, {8, 10, 12}};
    return widths[static_cast<int>(mode)][countRange(version)];
}

// Bits of a group of 0..3 digits and of 0..2 alphanumeric characters; a Kanji or Hanzi
// character takes 13 bits.
constexpr int numericGroupBits(int digits) { return digits == 3 ? 10 : digits == 2 ? 7 : digits == 1 ? 4 : 0; }
constexpr int alphanumericGroupBits(int characters) { return characters == 2 ? 11 : characters == 1 ? 6 : 0; }
constexpr int kDoubleByteBits = 13;

// The characters of alphanumeric mode, at their values 0..44.
constexpr char kAlphanumericCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
constexpr int kAlphanumericCount = 45;

// The value of an alphanumeric character, or -1.
int alphanumericValue(unsigned char c);

// 13-bit Kanji value of a Shift_JIS character, or -1 when Kanji mode cannot hold it.
int kanjiValue(unsigned char lead, unsigned char trail);

// Whether a byte opens a double-byte character in Shift_JIS, the character set of Kanji mode.
constexpr bool isShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The double-byte code of a 13-bit value: Shift_JIS for Kanji, GB2312 for Hanzi.
unsigned kanjiCode(unsigned value);
unsigned hanziCode(unsigned value);

// The Hanzi subset field (four bits after the indicator) of GB2312, the only one defined.
constexpr unsigned kHanziGb2312Subset = 1;

// The ECI designator of UTF-8, and the bits of its header: indicator and one designator byte.
constexpr int kUtf8Eci = 26;
constexpr int utf8EciBits = kIndicatorBits + 8;

// Structured append: a message over up to 16 symbols, each header carrying the parity, the XOR
// of every byte of the whole message.
constexpr int kMaxAppendSymbols = 16;
constexpr int appendParity(std::string_view bytes) {
    unsigned parity = 0;
    for (const char c : bytes) parity ^= static_cast<unsigned char>(c);
    return static_cast<int>(parity);
}

}  // namespace qr
