// Segment parsing of corrected data codewords, and the checks before it.
#include <gtest/gtest.h>

#include <functional>

#include "qr/decode/data_codewords.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::BitWriter;

constexpr int M = 0, L = 1, H = 2, Q = 3;

void putBytes(BitWriter& w, const std::string& s, int countWidth = 8) {
    w.put(0b0100, 4);
    w.put(static_cast<unsigned>(s.size()), countWidth);
    for (char ch : s) w.put(static_cast<std::uint8_t>(ch), 8);
}

struct ParseCase {
    const char* name;
    int version;
    int level;
    std::function<void(BitWriter&)> bits;
    bool ok;
    std::string expected;
};

const ParseCase kParseCases[] = {
    {"hello", 1, M, [](BitWriter& w) { putBytes(w, "HELLO"); w.put(0, 4); }, true, "HELLO"},
    {"empty_byte_segment", 1, M, [](BitWriter& w) { putBytes(w, ""); w.put(0, 4); }, false, ""},
    {"terminator_first", 1, M, [](BitWriter& w) { w.put(0, 4); putBytes(w, "x"); }, false, ""},
    {"eci_skips_8_bits", 1, M, [](BitWriter& w) { w.put(0b0111, 4); w.put(0x1A, 8); putBytes(w, "ab"); }, true, "ab"},
    {"kanji_ends_data", 1, M, [](BitWriter& w) { putBytes(w, "ab"); w.put(0b1000, 4); w.put(0xFFF, 12); }, true, "ab"},
    {"kanji_first", 1, M, [](BitWriter& w) { w.put(0b1000, 4); putBytes(w, "ab"); }, false, ""},
    {"structured_append_ends", 2, L, [](BitWriter& w) { putBytes(w, "ab"); w.put(0b0011, 4); putBytes(w, "cd"); }, true, "ab"},
    {"numeric_groups", 1, M, [](BitWriter& w) { w.put(0b0001, 4); w.put(8, 10); w.put(12, 10); w.put(345, 10); w.put(67, 7); }, true, "01234567"},
    {"numeric_past_nine", 1, M, [](BitWriter& w) { w.put(0b0001, 4); w.put(3, 10); w.put(1000, 10); }, true, ":00"},
    {"numeric_short_groups", 1, L, [](BitWriter& w) { w.put(0b0001, 4); w.put(2, 10); w.put(127, 7); w.put(0b0001, 4); w.put(1, 10); w.put(15, 4); }, true, "<7?"},
    {"alnum_pair_out_of_range", 1, M, [](BitWriter& w) { w.put(0b0010, 4); w.put(5, 9); w.put(2025, 11); w.put(10 * 45 + 36, 11); w.put(44, 6); }, true, "A :"},
    {"alnum_single_out_of_range", 1, M, [](BitWriter& w) { putBytes(w, "q"); w.put(0b0010, 4); w.put(1, 9); w.put(45, 6); }, true, "q"},
    {"mixed_segments", 3, H, [](BitWriter& w) { w.put(0b0001, 4); w.put(4, 10); w.put(987, 10); w.put(6, 4); w.put(0b0010, 4); w.put(3, 9); w.put(35 * 45 + 41, 11); w.put(43, 6); putBytes(w, "\xC3\xA9"); }, true, "9876Z-/\xC3\xA9"},
    // 128 bits exactly: after the numeric count of 5 only 9 bits remain, so the 10-bit group reads 000
    // and the 7-bit group is still taken from the remaining bits; 2 bits are left over.
    {"numeric_overrun", 1, M, [](BitWriter& w) { putBytes(w, "abcdefg"); w.put(0b0010, 4); w.put(1, 9); w.put(35, 6); w.put(0b0001, 4); w.put(1, 10); w.put(5, 4); w.put(0b0001, 4); w.put(5, 10); w.put(42, 7); w.put(0b11, 2); }, true, "abcdefgZ500042"},
    // Five bits after the byte indicator cannot hold its count: nothing is consumed and 0000 ends the data.
    {"count_field_does_not_fit", 1, M, [](BitWriter& w) { putBytes(w, "abcdefghijk"); w.put(0b0010, 4); w.put(1, 9); w.put(1, 6); w.put(0b0100, 4); w.put(0b00001, 5); }, true, "abcdefghijk1"},
    {"byte_overrun_discards_text", 1, M, [](BitWriter& w) { putBytes(w, "ab"); putBytes(w, std::string(14, 'z')); }, false, ""},
    {"v9_count_widths", 9, M, [](BitWriter& w) { putBytes(w, "v9", 8); w.put(0b0001, 4); w.put(1, 10); w.put(7, 4); w.put(0b0010, 4); w.put(1, 9); w.put(12, 6); w.put(0, 4); }, true, "v97C"},
    {"v10_count_widths", 10, M, [](BitWriter& w) { putBytes(w, "v10", 16); w.put(0b0001, 4); w.put(1, 12); w.put(7, 4); w.put(0b0010, 4); w.put(1, 11); w.put(12, 6); w.put(0, 4); }, true, "v107C"},
    {"v27_count_widths", 27, Q, [](BitWriter& w) { putBytes(w, "v27", 16); w.put(0b0001, 4); w.put(1, 14); w.put(7, 4); w.put(0b0010, 4); w.put(1, 13); w.put(12, 6); w.put(0, 4); }, true, "v277C"},
};

TEST(DecodeDataCodewords, ParsesSegments) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.bits(w);
        std::string text = "previous";
        EXPECT_EQ(qr::decodeDataCodewords(w.sequence(c.version, c.level), c.version, c.level, text), c.ok);
        EXPECT_EQ(text, c.ok ? c.expected : "previous");
    }
}

// Version 5-Q has two short blocks of 15 and two long ones of 16 data codewords; the last two
// data codewords belong to the long blocks only.
TEST(DecodeDataCodewords, SplitsShortAndLongBlocksLikeTheEncoder) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += static_cast<char>('!' + i);
    BitWriter w;
    putBytes(w, text);
    w.put(0, 4);
    ASSERT_EQ(w.bytes.size(), 62u);
    std::string out;
    ASSERT_TRUE(qr::decodeDataCodewords(w.sequence(5, Q), 5, Q, out));
    EXPECT_EQ(out, text);
}

TEST(DecodeDataCodewords, RejectsMalformedInputWithoutThrowing) {
    BitWriter w;
    putBytes(w, "HELLO");
    const std::vector<std::uint8_t> good = w.sequence(1, M);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0x55);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> codewords;
        int version, level;
        bool ok;
    } cases[] = {
        {"valid", good, 1, M, true},
        {"trailing_extra", longer, 1, M, true},
        {"one_short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), 1, M, false},
        {"data_only", std::vector<std::uint8_t>(good.begin(), good.begin() + 16), 1, M, false},
        {"three_codewords", {0x40, 0x14, 0x80}, 1, M, false},
        {"empty", {}, 1, M, false},
        {"version_0", good, 0, M, false},
        {"version_41", good, 41, M, false},
        {"level_4", good, 1, 4, false},
        {"level_negative", good, 1, -1, false},
        {"wrong_level", good, 1, H, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "previous";
        bool result = false;
        EXPECT_NO_THROW(result = qr::decodeDataCodewords(c.codewords, c.version, c.level, text));
        EXPECT_EQ(result, c.ok);
        EXPECT_EQ(text, c.ok ? "HELLO" : "previous");
    }
}

}  // namespace
