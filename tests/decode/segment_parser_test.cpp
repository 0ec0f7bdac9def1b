// Segment parsing of corrected data codewords, and whole symbols whose segments are refused or
// whose structured-append header is recorded.
#include <gtest/gtest.h>

#include <functional>

#include "qr/decode/read/data_codewords.h"
#include "qr/decode/decode.h"
#include "tests/decode/symbol_image.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::BitWriter;
using decodetest::kPlatform;
using decodetest::putBytes;
using decodetest::render;

// Feeds the decoder hand-written bit streams at two depths. The table cases go straight from
// BitWriter to decodeDataCodewords as a finished codeword sequence, so only block handling and
// segment parsing are exercised. The DecodeResult tests draw the same kind of stream as a masked
// symbol, render it and read it back through the whole image path. Both depths preload the output
// text, which shows that a refused symbol leaves it untouched. The constants are the two-bit level
// values of the QR format information, hence M as 0 and L as 1.
constexpr int M = 0, L = 1, H = 2, Q = 3;

// One bit stream and the outcome it must have. The stream is built afresh for each run, so the
// cases share no state.
struct ParseCase {
    const char* name;
    // Selects the width of every count field, so a case must write its counts to match: byte
    // counts grow from 8 to 16 bits at version 10, numeric ones go 10, 12, 14 and alphanumeric
    // ones 9, 11, 13 at versions 1, 10 and 27.
    int version;
    // With the version this fixes the room for data. Version 1 at M holds 16 data codewords, 128
    // bits, and longer streams are cut there by BitWriter::sequence.
    int level;
    std::function<void(BitWriter&)> bits;
    bool ok;
    // Raw bytes with no character set conversion: Kanji stay Shift_JIS and Hanzi GB2312. In the
    // FNC1 case the characters 1%%%2 become 1, %, the separator 0x1D and 2, because a doubled
    // percent is a literal one even across two encoded pairs. Not compared when ok is false.
    std::string expected;
};

// Takes the packed 13-bit values, not Shift_JIS codes. A value splits by 0xC0 into high and low
// byte, then gains 0x8140, or 0xC140 from 0x1F00 up: 1743 is 9 * 192 + 15, so 0x090F + 0x8140 =
// 0x8A4F.
void putKanji(BitWriter& w, std::initializer_list<unsigned> values, int countWidth = 8) {
    w.put(0b1000, 4);
    // Counts characters, not bytes; each one yields two bytes of output.
    w.put(static_cast<unsigned>(values.size()), countWidth);
    for (unsigned v : values) w.put(v, 13);
}

// Every failing case would otherwise have returned part of its data: never a truncated text.
const ParseCase kParseCases[] = {
    {"hello", 1, M, [](BitWriter& w) { putBytes(w, "HELLO"); w.put(0, 4); }, true, "HELLO"},
    {"empty_byte_segment", 1, M, [](BitWriter& w) { putBytes(w, ""); w.put(0, 4); }, false, ""},
    {"terminator_first", 1, M, [](BitWriter& w) { w.put(0, 4); putBytes(w, "x"); }, false, ""},
    {"no_terminator_before_padding", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0x1A, 8); putBytes(w, "ab"); }, true, "ab"},
    // 127 bits of 128: a lone bit is no mode indicator.
    {"data_fills_the_symbol", 1, M, [](BitWriter& w) { putBytes(w, std::string(12, 'f')); w.put(0b0010, 4); w.put(1, 9); w.put(10, 6); w.put(1, 1); }, true, std::string(12, 'f') + "A"},
    {"eci_one_byte", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0x1A, 8); putBytes(w, "ab"); w.put(0, 4); }, true, "ab"},
    {"eci_two_bytes", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0x8000 | 899, 16); putBytes(w, "ab"); w.put(0, 4); }, true, "ab"},
    {"eci_three_bytes", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0xC00000 | 100000, 24); putBytes(w, "ab"); w.put(0, 4); }, true, "ab"},
    {"eci_reserved_designator", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0xE0, 8); putBytes(w, "ab"); }, false, ""},
    // The ends of both Shift_JIS ranges that Kanji values map to.
    {"kanji_ranges", 1, M, [](BitWriter& w) { putKanji(w, {0, 5948, 5952, 8191}); w.put(0, 4); }, true, "\x81\x40\x9F\xFC\xE0\x40\xEB\xBF"},
    {"kanji_after_bytes", 1, M, [](BitWriter& w) { putBytes(w, "["); putKanji(w, {1743}); putBytes(w, "]"); w.put(0, 4); }, true, "[\x8A\x4F]"},
    {"kanji_count_past_data", 1, M, [](BitWriter& w) { putBytes(w, "ab"); w.put(0b1000, 4); w.put(0xFF, 8); w.put(1, 13); }, false, ""},
    {"hanzi_gb2312", 1, M, [](BitWriter& w) { w.put(0b1101, 4); w.put(1, 4); w.put(2, 8); w.put(0x0000, 13); w.put(0x0A * 0x60 + 0x5D, 13); w.put(0, 4); }, true, "\xA1\xA1\xB0\xFE"},
    {"hanzi_unknown_subset", 1, M, [](BitWriter& w) { w.put(0b1101, 4); w.put(2, 4); w.put(1, 8); w.put(0, 13); }, false, ""},
    {"structured_append_header", 2, L, [](BitWriter& w) { w.put(0b0011, 4); w.put(1, 4); w.put(2, 4); w.put(0x5A, 8); putBytes(w, "cd"); w.put(0, 4); }, true, "cd"},
    {"structured_append_after_data", 2, L, [](BitWriter& w) { putBytes(w, "ab"); w.put(0b0011, 4); w.put(0, 16); putBytes(w, "cd"); }, false, ""},
    {"structured_append_index_past_count", 2, L, [](BitWriter& w) { w.put(0b0011, 4); w.put(3, 4); w.put(1, 4); w.put(0, 8); putBytes(w, "cd"); }, false, ""},
    {"gs1_percent", 1, M, [](BitWriter& w) { w.put(0b0101, 4); w.put(0b0010, 4); w.put(5, 9); w.put(1 * 45 + 38, 11); w.put(38 * 45 + 38, 11); w.put(2, 6); w.put(0, 4); }, true, "1%\x1D" "2"},
    {"fnc1_second_digits", 1, M, [](BitWriter& w) { w.put(0b1001, 4); w.put(37, 8); putBytes(w, "x"); w.put(0, 4); }, true, "37x"},
    {"fnc1_second_letter", 1, M, [](BitWriter& w) { w.put(0b1001, 4); w.put('a' + 100, 8); putBytes(w, "x"); w.put(0, 4); }, true, "ax"},
    {"fnc1_second_bad_indicator", 1, M, [](BitWriter& w) { w.put(0b1001, 4); w.put(150, 8); putBytes(w, "x"); }, false, ""},
    {"reserved_mode_after_data", 1, M, [](BitWriter& w) { putBytes(w, "ab"); w.put(0b0110, 4); w.put(0, 8); }, false, ""},
    {"reserved_mode_first", 1, M, [](BitWriter& w) { w.put(0b1111, 4); putBytes(w, "ab"); }, false, ""},
    {"numeric_groups", 1, M, [](BitWriter& w) { w.put(0b0001, 4); w.put(8, 10); w.put(12, 10); w.put(345, 10); w.put(67, 7); }, true, "01234567"},
    {"numeric_past_nine", 1, M, [](BitWriter& w) { w.put(0b0001, 4); w.put(3, 10); w.put(1000, 10); }, false, ""},
    {"numeric_short_group_past_nine", 1, L, [](BitWriter& w) { w.put(0b0001, 4); w.put(2, 10); w.put(100, 7); w.put(0, 4); }, false, ""},
    {"numeric_single_past_nine", 1, L, [](BitWriter& w) { w.put(0b0001, 4); w.put(1, 10); w.put(10, 4); w.put(0, 4); }, false, ""},
    {"alnum_pair_out_of_range", 1, M, [](BitWriter& w) { w.put(0b0010, 4); w.put(2, 9); w.put(2025, 11); }, false, ""},
    {"alnum_single_out_of_range", 1, M, [](BitWriter& w) { putBytes(w, "q"); w.put(0b0010, 4); w.put(1, 9); w.put(45, 6); }, false, ""},
    {"mixed_segments", 3, H, [](BitWriter& w) { w.put(0b0001, 4); w.put(4, 10); w.put(987, 10); w.put(6, 4); w.put(0b0010, 4); w.put(3, 9); w.put(35 * 45 + 41, 11); w.put(43, 6); putBytes(w, "\xC3\xA9"); }, true, "9876Z-/\xC3\xA9"},
    {"numeric_count_past_data", 1, M, [](BitWriter& w) { putBytes(w, "abcdefg"); w.put(0b0001, 4); w.put(50, 10); w.put(5, 10); }, false, ""},
    {"count_field_does_not_fit", 1, M, [](BitWriter& w) { putBytes(w, "abcdefghijk"); w.put(0b0010, 4); w.put(1, 9); w.put(1, 6); w.put(0b0100, 4); w.put(0b00001, 5); }, false, ""},
    {"byte_overrun_discards_text", 1, M, [](BitWriter& w) { putBytes(w, "ab"); putBytes(w, std::string(14, 'z')); }, false, ""},
    {"v9_count_widths", 9, M, [](BitWriter& w) { putBytes(w, "v9", 8); w.put(0b0001, 4); w.put(1, 10); w.put(7, 4); w.put(0b0010, 4); w.put(1, 9); w.put(12, 6); putKanji(w, {1}, 8); w.put(0, 4); }, true, "v97C\x81\x41"},
    {"v10_count_widths", 10, M, [](BitWriter& w) { putBytes(w, "v10", 16); w.put(0b0001, 4); w.put(1, 12); w.put(7, 4); w.put(0b0010, 4); w.put(1, 11); w.put(12, 6); putKanji(w, {1}, 10); w.put(0, 4); }, true, "v107C\x81\x41"},
    {"v27_count_widths", 27, Q, [](BitWriter& w) { putBytes(w, "v27", 16); w.put(0b0001, 4); w.put(1, 14); w.put(7, 4); w.put(0b0010, 4); w.put(1, 13); w.put(12, 6); putKanji(w, {1}, 12); w.put(0, 4); }, true, "v277C\x81\x41"},
};

// The version and level go both to the writer and to the parser. They must agree, since the block
// split, the error correction and the count widths all follow from them.
TEST(DecodeDataCodewords, ParsesSegments) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.bits(w);
        std::string text = "previous";
        // Unused bits of the last written byte are zero and can serve as the terminator:
        // numeric_groups writes 41 bits, leaving seven zeros. A stream ending on a byte boundary,
        // such as the 40 bits of no_terminator_before_padding, is followed directly by the pad
        // byte 0xEC.
        EXPECT_EQ(qr::decodeDataCodewords(w.sequence(c.version, c.level), c.version, c.level, text), c.ok);
        // On failure the caller's text must survive whole, neither cleared nor partly overwritten.
        EXPECT_EQ(text, c.ok ? c.expected : "previous");
    }
}

// The header is read but not judged: 0x5A is not the XOR of the bytes of "third" (that is 0x63),
// and a lone part could not be checked anyway, as the parity covers the whole message.
TEST(DecodeResult, StructuredAppendPartsCarryTheirPlace) {
    BitWriter w;
    w.put(0b0011, 4);
    // The header stores the position from zero and then the count less one, so 2 and 3 come back
    // as appendIndex 2 and appendCount 4.
    w.put(2, 4);
    w.put(3, 4);  // part 3 of 4
    w.put(0x5A, 8);
    putBytes(w, "third");
    w.put(0, 4);
    qr::DecodeResult result;
    ASSERT_TRUE(qr::decodeSymbol(render(decodetest::symbolFromBits(w, 1, M)), result, kPlatform));
    EXPECT_EQ(result.text, "third");
    EXPECT_EQ(result.appendIndex, 2);
    EXPECT_EQ(result.appendCount, 4);
    EXPECT_EQ(result.appendParity, 0x5A);
}

// A reserved mode after readable data: no text at all, never the part before it. A symbol with
// no data (what encodeText makes of an empty text) reads as the empty text, except where the
// bytes alone are the answer.
TEST(DecodeResult, MalformedSymbolsGiveNoTextEmptyOnesTheEmptyText) {
    const struct {
        const char* name;
        std::function<void(BitWriter&)> bits;
        // Whether decodeSymbol accepts the symbol. The two empty cases are true here although
        // decodeDataCodewords returns false for the same bits in the table above.
        bool readable;
    } cases[] = {
        {"reserved mode after data", [](BitWriter& w) { putBytes(w, "visible"); w.put(0b1110, 4); w.put(0xFF, 8); }, false},
        {"terminator only", [](BitWriter& w) { w.put(0, 4); }, true},
        {"empty byte segment", [](BitWriter& w) { putBytes(w, ""); w.put(0, 4); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.bits(w);
        const qr::GrayImage image = render(decodetest::symbolFromBits(w, 1, M));
        qr::DecodeResult result;
        result.text = "before";
        EXPECT_EQ(qr::decodeSymbol(image, result, kPlatform), c.readable);
        EXPECT_EQ(result.text, c.readable ? "" : "before");
        // The list form must agree with the single one: an empty symbol is still an entry, a
        // malformed one is none.
        EXPECT_EQ(qr::decodeAllSymbols(image, kPlatform).size(), c.readable ? 1u : 0u);
        std::string text = "before";
        // False for all three cases, so a caller of decodeGray cannot tell an empty symbol from a
        // malformed one.
        EXPECT_FALSE(qr::decodeGray(image, text));
        EXPECT_EQ(text, "before");
    }
    // The same rule for a symbol the encoder lays out itself, rather than for bits written by
    // hand.
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, ""));
    qr::DecodeResult result;
    ASSERT_TRUE(qr::decodeSymbol(render(symbol), result, kPlatform));
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.version, 1);
}

}  // namespace
