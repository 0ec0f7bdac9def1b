// Whole symbols with the segments that no common encoder writes, read to their text through the
// platform's character sets (iconv natively, MultiByteToWideChar under Wine), and the text
// stage's rules on their own.
#include <gtest/gtest.h>

#include <functional>

#include "platform/charset.h"
#include "qr/decode/decode.h"
#include "tests/decode/symbol_image.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::BitWriter;
using decodetest::kPlatform;
using decodetest::putBytes;
using decodetest::putEci;
using decodetest::render;

constexpr int M = 0, L = 1;

struct SymbolCase {
    const char* name;
    int version;
    int level;
    std::function<void(BitWriter&)> bits;
    std::string text;
    std::string charset;
    std::vector<int> ecis;
    std::string symbologyId;
};

const SymbolCase kSymbolCases[] = {
    {"eci_switches_mid_symbol", 2, M,
     [](BitWriter& w) {
         putEci(w, 3, 8);
         putBytes(w, "Gr\xFC\xDF" "e ");
         putEci(w, 7, 8);
         putBytes(w, "\xBF\xE0\xD8\xD2\xD5\xE2");
         w.put(0, 4);
     },
     "Gr\xC3\xBC\xC3\x9F" "e \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "ISO-8859-1,ISO-8859-5", {3, 7}, "]Q2"},
    {"eci_two_byte_designator", 1, M,
     [](BitWriter& w) {
         putEci(w, 0x8000 | 170, 16);
         putBytes(w, "ascii");
         w.put(0, 4);
     },
     "ascii", "US-ASCII", {170}, "]Q2"},
    // An unknown ECI of three bytes: its length must be right for the bytes after it to read.
    {"eci_three_byte_designator", 1, M,
     [](BitWriter& w) {
         putEci(w, 0xC00000 | 123456, 24);
         putBytes(w, "caf\xC3\xA9");
         w.put(0, 4);
     },
     "caf\xC3\xA9", "UTF-8", {123456}, "]Q2"},
    {"eci_utf16", 1, M,
     [](BitWriter& w) {
         putEci(w, 25, 8);
         putBytes(w, std::string("\x00H\x4F\x60\xD8\x3D\xDE\x00", 8));
         w.put(0, 4);
     },
     "H\xE4\xBD\xA0\xF0\x9F\x98\x80", "UTF-16BE", {25}, "]Q2"},
    {"eci_windows_1251", 1, M,
     [](BitWriter& w) {
         putEci(w, 22, 8);
         putBytes(w, "\xC4\xE0");
         w.put(0, 4);
     },
     "\xD0\x94\xD0\xB0", "windows-1251", {22}, "]Q2"},
    {"hanzi", 1, M,
     [](BitWriter& w) {
         // GB2312 C4E3 BAC3: rows C4 and BA.
         w.put(0b1101, 4);
         w.put(1, 4);
         w.put(2, 8);
         w.put((0xC4 - 0xA6) * 0x60 + (0xE3 - 0xA1), 13);
         w.put((0xBA - 0xA6) * 0x60 + (0xC3 - 0xA1), 13);
         w.put(0, 4);
     },
     "\xE4\xBD\xA0\xE5\xA5\xBD", "GB2312", {}, "]Q1"},
    {"gs1", 1, M,
     [](BitWriter& w) {
         w.put(0b0101, 4);
         w.put(0b0001, 4);
         w.put(4, 10);
         w.put(10, 10);
         w.put(1, 4);
         w.put(0b0010, 4);
         w.put(3, 9);
         w.put(38 * 45 + 1, 11);
         w.put(7, 6);
         w.put(0, 4);
     },
     "0101\x1D" "17", "US-ASCII", {}, "]Q3"},
    {"fnc1_second_position_with_eci", 1, L,
     [](BitWriter& w) {
         putEci(w, 26, 8);
         w.put(0b1001, 4);
         w.put('Z' + 100, 8);
         putBytes(w, "\xC3\xA9");
         w.put(0, 4);
     },
     "Z\xC3\xA9", "UTF-8", {26}, "]Q6"},
};

TEST(DecodeResult, SymbolsOfEverySegmentKindReadToTheirText) {
    for (const SymbolCase& c : kSymbolCases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.bits(w);
        qr::DecodeResult result;
        ASSERT_TRUE(qr::decodeSymbol(render(decodetest::symbolFromBits(w, c.version, c.level)), result, kPlatform));
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.charset, c.charset);
        EXPECT_EQ(result.ecis, c.ecis);
        EXPECT_EQ(result.symbologyId, c.symbologyId);
        EXPECT_EQ(result.version, c.version);
        EXPECT_EQ(result.level, c.level);
        EXPECT_FALSE(result.mirrored);
    }
}

qr::DecodeResult withSegments(std::vector<qr::DecodedSegment> segments) {
    qr::DecodeResult result;
    result.segments = std::move(segments);
    for (const auto& s : result.segments) result.bytes += s.bytes;
    return result;
}

using Mode = qr::SegmentMode;

struct TextCase {
    const char* name;
    std::vector<qr::DecodedSegment> segments;
    std::string_view preferred;
    std::string_view forced;
    std::string text;
    std::string charset;
};

// Byte data without ECI, as real codes carry it, and the guess's tie-break.
const TextCase kTextCases[] = {
    {"utf8", {{Mode::Byte, -1, "Gr\xC3\xBC\xC3\x9F" "e"}}, {}, {}, "Gr\xC3\xBC\xC3\x9F" "e", "UTF-8"},
    {"latin1", {{Mode::Byte, -1, "Gr\xFC\xDF" "e"}}, {}, {}, "Gr\xC3\xBC\xC3\x9F" "e", "ISO-8859-1"},
    // "Google モバイル" in Shift_JIS.
    {"shift_jis", {{Mode::Byte, -1, "Google \x83\x82\x83o\x83" "C\x83\x8B"}}, {}, {},
     "Google \xE3\x83\xA2\xE3\x83\x90\xE3\x82\xA4\xE3\x83\xAB", "Shift_JIS"},
    // "你好世界" in GB2312, read as Shift_JIS, is mostly half-width katakana.
    {"gb2312", {{Mode::Byte, -1, "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7"}}, {}, {},
     "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", "GB18030"},
    // Half-width katakana whose sound marks follow the kana they voice, as Japanese codes carry
    // them; as GB2312 the same pairs read "棉晦草".
    {"half_width_katakana", {{Mode::Byte, -1, "\xC3\xDE\xBB\xDE\xB2\xDDQR\r\nhttp://d-qr.net/ex/"}}, {}, {},
     "\xEF\xBE\x83\xEF\xBE\x9E\xEF\xBD\xBB\xEF\xBE\x9E\xEF\xBD\xB2\xEF\xBE\x9DQR\r\nhttp://d-qr.net/ex/", "Shift_JIS"},
    {"half_width_katakana_preferred_gb", {{Mode::Byte, -1, "\xC3\xDE\xBB\xDE\xB2\xDDQR"}}, "GB18030", {},
     "\xEF\xBE\x83\xEF\xBE\x9E\xEF\xBD\xBB\xEF\xBE\x9E\xEF\xBD\xB2\xEF\xBE\x9DQR", "Shift_JIS"},
    // Katakana bytes around a Kanji segment: without the marks ISO-8859-1 took the bytes.
    {"half_width_katakana_around_kanji",
     {{Mode::Byte, -1, "<\xC3\xDE\xBB\xDE\xB2\xDDQR> \r\n\xB2\xD7\xBD\xC4"}, {Mode::Kanji, -1, "\x93\xFC\x82\xE8"},
      {Mode::Byte, -1, "\xB6\xD7\xB0QR\xBA\xB0\xC4\xDE\r\n"}}, {}, {},
     "<\xEF\xBE\x83\xEF\xBE\x9E\xEF\xBD\xBB\xEF\xBE\x9E\xEF\xBD\xB2\xEF\xBE\x9DQR> \r\n\xEF\xBD\xB2\xEF\xBE\x97\xEF\xBD\xBD"
     "\xEF\xBE\x84\xE5\x85\xA5\xE3\x82\x8A\xEF\xBD\xB6\xEF\xBE\x97\xEF\xBD\xB0QR\xEF\xBD\xBA\xEF\xBD\xB0\xEF\xBE\x84\xEF\xBE\x9E\r\n",
     "Shift_JIS"},
    // One mark in place is no evidence: "棉花" stays Chinese.
    {"gb2312_one_sound_mark", {{Mode::Byte, -1, "\xC3\xDE\xBB\xA8"}}, {}, {}, "\xE6\xA3\x89\xE8\x8A\xB1", "GB18030"},
    // Both guesses score alike on "\xE4\xEE": the user's character set decides.
    {"tie_to_preferred", {{Mode::Byte, -1, "\xE4\xEE"}}, "GB18030", {}, "\xE6\xBC\x95", "GB18030"},
    {"tie_default", {{Mode::Byte, -1, "\xE4\xEE"}}, {}, {}, "\xE8\x92\xA1", "Shift_JIS"},
    {"kanji_between_bytes", {{Mode::Byte, -1, "["}, {Mode::Kanji, -1, "\x8A\x4F"}, {Mode::Alphanumeric, -1, "QR"}, {Mode::Byte, -1, "]"}}, {}, {},
     "[\xE5\xA4\x96QR]", "UTF-8,Shift_JIS"},
    {"forced", {{Mode::Byte, -1, "\xC4\xE0"}, {Mode::Numeric, -1, "12"}}, {}, "windows-1251", "\xD0\x94\xD0\xB0" "12", "windows-1251"},
    {"unknown_eci_is_guessed", {{Mode::Byte, 899, "\xC3\xA9"}}, {}, {}, "\xC3\xA9", "UTF-8"},
    {"unconvertible_bytes", {{Mode::Byte, 27, "a\xFF" "b"}}, {}, {}, "a\xEF\xBF\xBD" "b", "US-ASCII"},
    {"alphanumeric_only", {{Mode::Alphanumeric, -1, "HELLO"}}, {}, {}, "HELLO", "US-ASCII"},
};

TEST(ConvertText, ChoosesEachSegmentsCharacterSet) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        qr::DecodeResult result = withSegments(c.segments);
        qr::convertText(result, {platform::convertCharset, c.preferred, c.forced});
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.charset, c.charset);
    }
}

// Without a platform converter the Unicode forms and ISO-8859-1 still convert; what needs a
// table becomes U+FFFD, never raw bytes.
TEST(ConvertText, WithoutAConverterOnlyTableFreeSetsConvert) {
    qr::DecodeResult latin = withSegments({{Mode::Byte, -1, "Gr\xFC\xDF" "e"}});
    qr::convertText(latin, {});
    EXPECT_EQ(latin.text, "Gr\xC3\xBC\xC3\x9F" "e");
    qr::DecodeResult kanji = withSegments({{Mode::Kanji, -1, "\x8A\x4F"}});
    qr::convertText(kanji, {});
    EXPECT_EQ(kanji.text, "\xEF\xBF\xBD");
}

}  // namespace
