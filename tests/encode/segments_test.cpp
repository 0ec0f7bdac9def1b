/*
 * Checks the steps of segment encoding against answers worked out apart from the encoder.
 * shortestSegments cuts a text for one given version and reports its bits, planSegments settles
 * version, level and ECI as well, and putSegments writes a plan to a bit stream. The helpers
 * recompute lengths by closed formulas and find the true minimum by search, and the random test
 * then writes the same segments, so the reported, computed and written lengths must all agree.
 * Fixed tables pin known bit patterns and limits, and the last tests compare whole symbols with
 * those of encodeText.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/segments.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qr::SegmentMode;

// Count field widths per mode (numeric, alphanumeric, byte, Kanji) and version range, written
// out apart from the encoder's own table.
int countWidth(SegmentMode mode, int version) {
    // The rows are indexed by the value of SegmentMode and the columns stand for versions 1 to 9,
    // 10 to 26 and 27 to 40, so reordering the enumerators would make every expected length wrong.
    static const int widths[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    return widths[static_cast<int>(mode)][version <= 9 ? 0 : version <= 26 ? 1 : 2];
}

// Accepts the 45 characters of the mode: ten digits, 26 capitals and nine others. Searching a
// std::string leaves out the literal's terminator, so a zero byte is refused.
bool isAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::string(" $%*+-./:").find(c) != std::string::npos;
}

// One input character: its bytes and whether Kanji mode takes it.
struct Token {
    std::string bytes;
    // Set by hand in the test's alphabet and not taken from kanjiValue, so an error in the
    // encoder's ranges shows as a different minimum.
    bool kanji = false;
};

// Length of a whole segment by its closed form, independent of the per-character costs.
std::size_t segmentLength(SegmentMode mode, const std::vector<Token>& tokens, std::size_t from, std::size_t to, int version) {
    const std::size_t n = to - from;
    std::size_t bytes = 0;
    for (std::size_t i = from; i < to; ++i) bytes += tokens[i].bytes.size();
    // Four mode bits and the count field, paid once per segment; this is what makes a short run
    // not worth a mode of its own.
    const std::size_t header = 4 + static_cast<std::size_t>(countWidth(mode, version));
    switch (mode) {
        // Three digits take 10 bits, a remaining pair 7 and a single one 4. Eight digits in
        // version 1 make 14 + 20 + 7 = 41 bits.
        case SegmentMode::Numeric: return header + 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0);
        case SegmentMode::Alphanumeric: return header + 11 * (n / 2) + 6 * (n % 2);
        case SegmentMode::Kanji: return header + 13 * n;
        // Byte mode pays for bytes and not characters, so a double-byte token costs 16 bits here
        // against 13 in Kanji mode.
        default: return header + 8 * bytes;
    }
}

bool modeTakes(SegmentMode mode, const Token& t) {
    switch (mode) {
        case SegmentMode::Numeric: return t.bytes.size() == 1 && t.bytes[0] >= '0' && t.bytes[0] <= '9';
        case SegmentMode::Alphanumeric: return t.bytes.size() == 1 && isAlphanumeric(t.bytes[0]);
        case SegmentMode::Kanji: return t.kanji;
        default: return true;
    }
}

// Fewest bits over every way to cut the tokens into segments, one whole segment at a time.
std::size_t exhaustiveMinimum(const std::vector<Token>& tokens, int version) {
    const std::size_t n = tokens.size();
    // best[i] is the fewest bits for the tokens from i to the end. Byte mode takes every token, so
    // each entry is finite by the time another one adds to it.
    std::vector<std::size_t> best(n + 1, SIZE_MAX);
    best[n] = 0;
    // Runs backwards because best[i] needs every later entry finished. The test comes before the
    // decrement, so the unsigned index stops after 0 without wrapping.
    for (std::size_t i = n; i-- > 0;)
        for (SegmentMode mode : {SegmentMode::Numeric, SegmentMode::Alphanumeric, SegmentMode::Byte, SegmentMode::Kanji})
            for (std::size_t j = i + 1; j <= n && modeTakes(mode, tokens[j - 1]); ++j)
                best[i] = std::min(best[i], segmentLength(mode, tokens, i, j, version) + best[j]);
    return best[0];
}

std::string joined(const std::vector<Token>& tokens) {
    std::string s;
    for (const Token& t : tokens) s += t.bytes;
    return s;
}

std::vector<SegmentMode> modesOf(const std::vector<qr::Segment>& segments) {
    std::vector<SegmentMode> modes;
    for (const auto& s : segments) modes.push_back(s.mode);
    return modes;
}

TEST(ShortestSegments, MatchesAnExhaustiveSearch) {
    // Byte strings: every byte is a character. Shift_JIS: the double-byte ones stay whole.
    const std::vector<Token> byteAlphabet = {{"0"}, {"7"}, {"A"}, {"Z"}, {" "}, {":"}, {"a"}, {"\xC3\xA9"}, {"\xFF"}};
    // Some trail bytes are ASCII: the last token ends in 0x41, the letter A, which alphanumeric
    // mode would take if the pair were split. The pair starting with 0xEC lies past the Kanji
    // range and must go to byte mode.
    const std::vector<Token> shiftJisAlphabet = {
        {"1"}, {"9"}, {"K"}, {"/"}, {"k"}, {"\xA6"}, {"\x93\xFA", true}, {"\x82\xA0", true}, {"\xE0\x40", true},
        {"\xEB\xBF", true}, {"\x81\x7E", true}, {"\xEC\x40"}, {"\x88\x41", true}};
    std::mt19937 rng(1814);
    for (bool kanji : {false, true}) {
        const auto& alphabet = kanji ? shiftJisAlphabet : byteAlphabet;
        // One version from each range of count widths.
        for (int version : {1, 10, 27}) {
            for (int trial = 0; trial < 400; ++trial) {
                // Runs of one kind of character make mode changes worth their headers.
                std::vector<Token> tokens;
                // The first 300 trials stay short; the last 100 may reach 90 tokens. Even when all
                // of them are double-byte, that is 180 bytes, within the 255 an 8-bit count can
                // hold.
                const int length = std::uniform_int_distribution<int>(1, trial < 300 ? 24 : 90)(rng);
                while (static_cast<int>(tokens.size()) < length) {
                    const Token& t = alphabet[rng() % alphabet.size()];
                    const int run = std::uniform_int_distribution<int>(1, 9)(rng);
                    // The length is tested again inside the run, so a run of up to nine cannot
                    // overshoot it. A quarter of the draws break the run with another token.
                    for (int k = 0; k < run && static_cast<int>(tokens.size()) < length; ++k)
                        tokens.push_back(rng() % 4 == 0 ? alphabet[rng() % alphabet.size()] : t);
                }
                if (!kanji) {  // byte strings are cut at any byte
                    std::vector<Token> single;
                    for (const Token& t : tokens)
                        for (char c : t.bytes) single.push_back({std::string(1, c)});
                    tokens = single;
                }
                const std::string text = joined(tokens);
                SCOPED_TRACE(testing::Message() << "kanji " << kanji << " version " << version << " text " << testing::PrintToString(text));

                std::size_t bits = 0;
                const std::vector<qr::Segment> segments = qr::shortestSegments(text, version, kanji, bits);
                // Only the bits are compared with the search, because different cuts can tie for
                // the minimum; the segments themselves are checked by their properties below.
                ASSERT_EQ(bits, exhaustiveMinimum(tokens, version));

                // The segments cover the text in order, each holds only what its mode can, and
                // their closed-form lengths add up to the reported bits.
                std::size_t at = 0, sum = 0, token = 0;
                for (const auto& s : segments) {
                    ASSERT_EQ(s.begin, at);
                    ASSERT_GT(s.end, s.begin);
                    const std::size_t first = token;
                    std::size_t end = at;
                    // Steps through whole tokens until the segment's end is reached. If a segment
                    // ends inside a double-byte character, this overshoots and the equality after
                    // the loop fails.
                    while (end < s.end) {
                        ASSERT_LT(token, tokens.size());
                        ASSERT_TRUE(modeTakes(s.mode, tokens[token]));
                        end += tokens[token++].bytes.size();
                    }
                    ASSERT_EQ(end, s.end);
                    sum += segmentLength(s.mode, tokens, first, token, version);
                    at = s.end;
                }
                EXPECT_EQ(at, text.size());
                EXPECT_EQ(sum, bits);

                qr::SegmentPlan plan;
                plan.version = version;
                plan.segments = segments;
                qr::BitStream stream;
                qr::putSegments(stream, text, plan);
                // Equality also shows that putSegments adds no terminator or padding.
                EXPECT_EQ(stream.size(), bits);
            }
        }
    }
}

TEST(ShortestSegments, KnownChoices) {
    // A change of mode must earn its header. In version 1, "abc123def" takes 12 + 72 = 84 bits as
    // bytes, but 36 + 24 + 36 = 96 with the digits apart. Thirteen digits after "abc" do pay: 36 +
    // 58 = 94 bits against 140. An empty text still yields one byte segment, not an empty list.
    const struct {
        const char* name;
        std::string text;
        bool kanji;
        int version;
        std::vector<SegmentMode> modes;
    } cases[] = {
        {"digits", "0123456789", false, 1, {SegmentMode::Numeric}},
        {"upper-case URL", "HTTPS://EXAMPLE.COM/ABC", false, 1, {SegmentMode::Alphanumeric}},
        {"lower-case", "hello", false, 1, {SegmentMode::Byte}},
        {"text then a number", "abc0123456789012", false, 1, {SegmentMode::Byte, SegmentMode::Numeric}},
        {"short digit run stays in bytes", "abc123def", false, 1, {SegmentMode::Byte}},
        {"phone link", "TEL:+15550100123", false, 1, {SegmentMode::Alphanumeric, SegmentMode::Numeric}},
        {"Kanji", "\x93\xFA\x96\x7B", true, 1, {SegmentMode::Kanji}},
        {"Kanji bytes without -k", "\x93\xFA\x96\x7B", false, 1, {SegmentMode::Byte}},
        {"Kanji and digits", "\x93\xFA\x96\x7B" "0123456789", true, 1, {SegmentMode::Kanji, SegmentMode::Numeric}},
        {"outside Kanji range", "\xEC\x40\xEC\x40", true, 1, {SegmentMode::Byte}},
        {"empty", "", false, 1, {SegmentMode::Byte}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t bits = 0;
        EXPECT_EQ(modesOf(qr::shortestSegments(c.text, c.version, c.kanji, bits)), c.modes);
    }
}

TEST(PutSegments, KnownBitStreams) {
    // The numeric case in full: mode 0001, count 8 in ten bits, 012 and 345 in ten bits each, then
    // 67 in seven. The 41 bits end one bit into the sixth byte, and the rest of it is zero. The
    // Kanji count is 2, characters and not bytes.
    const struct {
        const char* name;
        std::string text;
        qr::SegmentMode mode;
        std::size_t bits;
        Bytes bytes;
    } cases[] = {
        {"numeric", "01234567", SegmentMode::Numeric, 41, {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80}},
        {"alphanumeric", "AC-42", SegmentMode::Alphanumeric, 41, {0x20, 0x29, 0xCE, 0xE7, 0x21, 0x00}},
        {"Kanji 0x935F 0xE4AA", "\x93\x5F\xE4\xAA", SegmentMode::Kanji, 38, {0x80, 0x26, 0xCF, 0xEA, 0xA8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qr::SegmentPlan plan;
        plan.version = 1;
        // Segment bounds are byte offsets with the end excluded, also for Kanji.
        plan.segments = {qr::Segment{c.mode, 0, c.text.size()}};
        qr::BitStream bits;
        qr::putSegments(bits, c.text, plan);
        EXPECT_EQ(bits.size(), c.bits);
        EXPECT_EQ(bits.bytes(), c.bytes);
    }
    // The ECI goes first, once.
    qr::SegmentPlan plan;
    plan.version = 1;
    plan.utf8Eci = true;
    // The second segment holds one character of two bytes, and its count field must say 2.
    plan.segments = {qr::Segment{SegmentMode::Numeric, 0, 1}, qr::Segment{SegmentMode::Byte, 1, 3}};
    qr::BitStream bits;
    qr::putSegments(bits, "7\xC3\xA9", plan);
    // 0111 00011010 | 0001 0000000001 0111 | 0100 00000010 11000011 10101001
    EXPECT_EQ(bits.size(), 12u + 18u + 28u);
    // The 58 bits take eight bytes, leaving six zero bits at the end of the last.
    EXPECT_EQ(bits.bytes(), (Bytes{0x71, 0xA1, 0x00, 0x5D, 0x00, 0xB0, 0xEA, 0x40}));
}

// Pairs from 0x8140 are reduced by 0x8140, those from 0xE040 by 0xC140; the high byte of the
// result times 0xC0 plus its low byte is the value. 0x935F gives 0x121F, then 0x12 * 0xC0 + 0x1F =
// 0x0D9F. 0xEBBF reaches 0x1FFF, the most 13 bits hold, and the pair after it is refused. Trail
// byte 0x7F is refused as well.
TEST(KanjiValue, RangesAndTrailBytes) {
    const struct {
        unsigned char lead, trail;
        int value;
    } cases[] = {
        {0x81, 0x40, 0x0000}, {0x93, 0x5F, 0x0D9F}, {0x9F, 0xFC, 0x173C}, {0xE0, 0x40, 0x1740},
        {0xE4, 0xAA, 0x1AAA}, {0xEB, 0xBF, 0x1FFF}, {0x81, 0x3F, -1},     {0x81, 0x7F, -1},
        {0x81, 0xFD, -1},     {0xA0, 0x40, -1},     {0xEB, 0xC0, -1},     {0x80, 0x80, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.lead) << " " << int(c.trail));
        EXPECT_EQ(qr::kanjiValue(c.lead, c.trail), c.value);
    }
}

TEST(PlanSegments, VersionLevelAndEci) {
    const std::string german = "Gr\xC3\xBC\xC3\x9F" "e";
    // Automatic level tries M at every version before L, then looks for the smallest version
    // again. 5596 digits take 18 + 18650 + 4 = 18672 bits, exactly version 40 at M; one more digit
    // needs 18675, so L is used and version 36 is enough. With a level given there is no such
    // fallback. Options out of range fail like a text that is too long.
    const struct {
        const char* name;
        std::string text;
        // The braces in the table fill these in order: level, minimum version, Kanji, byte only,
        // ECI choice.
        qr::EncodeOptions options;
        bool fits;
        int version, level;
        bool eci;
    } cases[] = {
        {"35 digits", std::string(35, '7'), {}, true, 2, 0, false},
        {"7089 digits: version 40-L", std::string(7089, '7'), {}, true, 40, 1, false},
        {"7090 digits", std::string(7090, '7'), {}, false, 0, 0, false},
        {"5596 digits stay at M", std::string(5596, '1'), {}, true, 40, 0, false},
        {"5597 digits go to L", std::string(5597, '1'), {}, true, 36, 1, false},
        {"level H", "hello", {2, 1}, true, 1, 2, false},
        {"level Q", std::string(30, 'a'), {3, 1}, true, 3, 3, false},
        {"no fallback from an explicit level", std::string(2331, 'a'), {0, 1}, true, 40, 0, false},
        {"too long for an explicit M", std::string(2332, 'a'), {0, 1}, false, 0, 0, false},
        {"smallest version", "A", {-1, 5}, true, 5, 0, false},
        {"smallest version 40", "A", {1, 40}, true, 40, 1, false},
        {"UTF-8 gets the ECI", german, {}, true, 1, 0, true},
        {"forced ECI", "hello", {-1, 1, false, false, qr::EciChoice::Utf8}, true, 1, 0, true},
        {"ECI suppressed", german, {-1, 1, false, false, qr::EciChoice::None}, true, 1, 0, false},
        {"Shift_JIS input gets none", german, {-1, 1, true, false, qr::EciChoice::Automatic}, true, 1, 0, false},
        {"binary gets none", "\xFF\xFE", {}, true, 1, 0, false},
        {"byte only", std::string(35, '7'), {-1, 1, false, true}, true, 3, 0, false},
        {"level 4", "a", {4, 1}, false, 0, 0, false},
        {"level -2", "a", {-2, 1}, false, 0, 0, false},
        {"version 0", "a", {-1, 0}, false, 0, 0, false},
        {"version 41", "a", {-1, 41}, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qr::SegmentPlan plan;
        ASSERT_EQ(qr::planSegments(c.text, c.options, plan), c.fits);
        // The expected version, level and ECI of a failing case are only fillers.
        if (!c.fits) continue;
        EXPECT_EQ(plan.version, c.version);
        EXPECT_EQ(plan.level, c.level);
        EXPECT_EQ(plan.utf8Eci, c.eci);
        EXPECT_LE(plan.bits, 8u * static_cast<std::size_t>(qr::dataCodewordCount(plan.version, plan.level)));
        qr::BitStream bits;
        qr::putSegments(bits, c.text, plan);
        // The planned bits must include the ECI header, since putSegments writes it into the same
        // stream.
        EXPECT_EQ(bits.size(), plan.bits);
    }
}

TEST(EncodeSegments, ByteOnlyIsTheSymbolOfEncodeText) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string cyrillic;
    while (cyrillic.size() < 2952) cyrillic += "\xD0\x96";
    // Covers the empty text, the full byte range, one byte past the limit of M, the most L takes,
    // and a text that just fits L with its UTF-8 header. Both routes must make the same choice of
    // level, version and header at each.
    const std::string texts[] = {"", "hello", "0123456789", "Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0\xE5\xA5\xBD",
                                 all, std::string(2332, 'a'), std::string(2953, 'z'), cyrillic};
    qr::EncodeOptions byteOnly;
    byteOnly.byteOnly = true;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        qr::QrSymbol expected, actual;
        ASSERT_TRUE(qr::encodeText(expected, text));
        ASSERT_TRUE(qr::encodeSegments(actual, text, byteOnly));
        EXPECT_EQ(actual.side, expected.side);
        EXPECT_EQ(actual.modules, expected.modules);
    }
}

TEST(EncodeSegments, FailureLeavesTheSymbolAsItWas) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeSegments(symbol, "keep me", {}));
    // A separate copy, taken after a successful encode, so the comparison is with real modules and
    // not with an empty symbol.
    const qr::QrSymbol before = symbol;
    EXPECT_FALSE(qr::encodeSegments(symbol, std::string(7090, '1'), {}));
    EXPECT_FALSE(qr::encodeSegments(symbol, std::string(100000, 'x'), {}));
    // An invalid level must be refused as harmlessly as the two oversized texts.
    EXPECT_FALSE(qr::encodeSegments(symbol, "x", {9, 1}));
    EXPECT_EQ(symbol.side, before.side);
    EXPECT_EQ(symbol.modules, before.modules);
}

}  // namespace
