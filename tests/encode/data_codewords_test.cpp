/*
 * Checks the encoder's path from a byte string to a finished symbol: the version and level chosen
 * from the length, the bits that come before and after the text, and the modules that result.
 * Whole symbols are built in two ways, by encodeText and by throughStages, which takes its version
 * and level from the test, so equal modules show that encodeText settled on the same parameters.
 * Other cases call single stages with inputs small enough to write the expected codewords out by
 * hand. Levels use the encoder's own numbers: 0 is M and 1 is L.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/error_correction.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends whole units and then cuts to the exact byte count, so the last unit may be partial and a
// multi-byte character may be split. For example, 2953 bytes of a three-byte character are 984
// whole characters and one lone lead byte. The unit must not be empty, or the loop would not end
// for a nonzero length.
std::string repeated(const std::string& unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += unit;
    s.resize(bytes);
    return s;
}

// Folds the modules into one number, one byte per module in stored order, with the multiplication
// wrapping modulo 2^64. The recorded hashes below depend on both constants and on that order; a
// change to either means recording all of them again.
std::uint64_t fnv1a(const Bytes& modules) {
    std::uint64_t h = 1469598103934665603u;
    for (std::uint8_t m : modules) h = (h ^ m) * 1099511628211u;
    return h;
}

// The symbol through the stage functions, with the version and level given.
qr::QrSymbol throughStages(const std::string& text, int version, int level, bool eci) {
    qr::QrSymbol s;
    // The order matters: the layout sizes the grid and draws the patterns, placement fills the
    // modules they leave free, and the mask search scores the filled symbol.
    qr::layOutSymbol(s, version);
    qr::placeCodewords(s, qr::addErrorCorrection(qr::buildDataCodewords(text, version, level, eci), version, level));
    qr::chooseAndApplyMask(s, version, level);
    return s;
}

// Level M is kept as long as some version holds the text, up to 2331 bytes in version 40. One byte
// more falls back to level L, which then needs only version 36, so the version can drop as the
// text grows. Beyond 2953 bytes nothing fits.
TEST(ChooseVersion, CapacityBoundaries) {
    struct Case {
        std::size_t length;
        bool fits;
        int version, level;
    } cases[] = {
        {0, true, 1, 0},     {14, true, 1, 0},    {15, true, 2, 0},    {180, true, 9, 0},
        {181, true, 10, 0},  {2331, true, 40, 0}, {2332, true, 36, 1}, {2953, true, 40, 1},
        {2954, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        int version = 0, level = 0;
        ASSERT_EQ(qr::chooseVersion(c.length, version, level), c.fits);
        // For a text that does not fit, the version and level are left unchecked; callers should
        // not read them after a false result.
        if (!c.fits) continue;
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(level, c.level);
    }
}

TEST(ChooseVersion, Utf8EciTakesTwelveBits) {
    // One byte less everywhere: the byte-mode header leaves four bits free, the ECI takes twelve.
    struct Case {
        // Version 1-M holds 128 bits: 4 for the mode, 8 for the count and 112 for 14 bytes make
        // 124. With the 12-bit ECI, 14 bytes would need 136, while 13 bytes need exactly 128. From
        // version 10 the count takes 16 bits, but again four bits stay free: 4 + 16 + 213 * 8 =
        // 1724 of 1728.
        int version, level, plain, withEci;
    } cases[] = {{1, 0, 14, 13}, {9, 0, 180, 179}, {10, 0, 213, 212}, {40, 0, 2331, 2330}, {40, 1, 2953, 2952}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
        EXPECT_EQ(qr::byteCapacity(c.version, c.level), c.plain);
        EXPECT_EQ(qr::byteCapacity(c.version, c.level, true), c.withEci);
    }
    int version = 0, level = 0;
    // Each length here fits without the header but is one byte too long with it: 14 moves up to
    // version 2, 2331 falls back to level L, and 2953 has nowhere left to go.
    ASSERT_TRUE(qr::chooseVersion(14, version, level, true));
    EXPECT_EQ(version, 2);
    ASSERT_TRUE(qr::chooseVersion(2331, version, level, true));
    EXPECT_EQ(level, 1);
    ASSERT_TRUE(qr::chooseVersion(2952, version, level, true));
    EXPECT_EQ(version, 40);
    EXPECT_FALSE(qr::chooseVersion(2953, version, level, true));
}

// The answer is true only if the whole string is valid UTF-8 and holds at least one character
// beyond ASCII. A single bad byte spoils it, as C3 A9 FF shows. The upper bound is tested from
// both sides: F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 is the next value and fails.
TEST(NeedsUtf8Eci, OnlyValidUtf8BeyondAscii) {
    const struct {
        const char* name;
        std::string bytes;
        bool eci;
    } cases[] = {
        {"empty", "", false},
        {"ascii", "https://example.com/?a=1", false},
        {"ascii controls", std::string("\0\x01\x7F", 3), false},
        {"latin", "Gr\xC3\xBC\xC3\x9F" "e", true},
        {"cjk", "\xE4\xBD\xA0\xE5\xA5\xBD", true},
        {"emoji", "\xF0\x9F\x98\x80", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"latin-1 byte", "caf\xE9", false},
        {"lone continuation", "a\x80", false},
        {"cut sequence", "ok \xE4\xBD", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"valid then invalid", "\xC3\xA9\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qr::needsUtf8Eci(c.bytes), c.eci);
    }
}

// The side is 17 + 4 * version, so 21 is version 1 and 177 is version 40. The drop from 177 to 161
// between 2331 and 2332 bytes is the change from 40-M to 36-L.
TEST(EncodeText, SideFollowsTheChosenVersion) {
    struct Case {
        std::size_t length;
        int side;
    } cases[] = {{14, 21}, {15, 25}, {180, 53}, {181, 57}, {2331, 177}, {2332, 161}, {2953, 177}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeText(symbol, std::string(c.length, 'x')));
        EXPECT_EQ(symbol.side, c.side);
        EXPECT_EQ(symbol.modules.size(), static_cast<std::size_t>(c.side * c.side));
    }
}

// Texts that need no ECI must keep the symbols made before the ECI rule: the hashes were
// recorded from the encoder of that time.
TEST(EncodeText, AsciiAndBinaryTextsKeepTheirSymbols) {
    std::string all;
    // Every byte value once, zero included. The run is not valid UTF-8, since 0x80 follows 0x7F
    // without a lead byte, so it is encoded without an ECI.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const struct {
        std::string text;
        int side;
        std::uint64_t hash;
    } cases[] = {
        {"", 21, 0xc6ec769a90d3a01bu},
        {"A", 21, 0x5f70c9262fa85b57u},
        {"hello", 21, 0x42091aeec073baebu},
        {"HELLO WORLD", 21, 0x298cab8882095cffu},
        {"https://example.com/", 25, 0xb2848c1f569abe4bu},
        {std::string(14, 'x'), 21, 0x64268acb81da6a49u},
        {repeated("https://example.com/?q=tesmo&", 100), 41, 0xe8db7964fcba4cfdu},
        {repeated("Lorem ipsum dolor sit amet. ", 181), 57, 0xc9b2a6adfc3ed90du},
        {repeated("0123456789abcdef", 1000), 121, 0xa96fb49d3ffcd921u},
        {repeated("The quick brown fox. ", 2331), 177, 0xee19903a35eed3bdu},
        {repeated("The quick brown fox. ", 2332), 161, 0x4818ef8841b3d1dfu},
        {repeated("~!@#$%^&*()_+`{}|", 2953), 177, 0xb787de47646a8d64u},
        {all, 65, 0x7bcaed93a4865634u},
        {"caf\xE9 \xFF\xFE", 21, 0x9a7403cbeb99f7d1u},
        {repeated("\x80\xC0", 300), 69, 0x8f3c9521ee5913abu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes");
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeText(symbol, c.text));
        EXPECT_EQ(symbol.side, c.side);
        // The hash pins the finished modules, so a change in any stage shows here. The comparison
        // with throughStages below cannot notice such a change, as it runs the same stages; it
        // shows instead that encodeText used the version and level of chooseVersion and added no
        // header.
        EXPECT_EQ(fnv1a(symbol.modules), c.hash);
        int version = 0, level = 0;
        ASSERT_TRUE(qr::chooseVersion(c.text.size(), version, level));
        EXPECT_EQ(symbol.modules, throughStages(c.text, version, level, false).modules);
    }
}

// The lengths sit at the limits with the header: 2330 bytes are the most for 40-M, 2332 bytes go
// to 36-L, and 2952 bytes are the most for 40-L. The expected version and level are written out,
// so the test does not rely on chooseVersion.
TEST(EncodeText, Utf8TextsGetTheEciHeader) {
    const struct {
        std::string text;
        int version, level;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e \xE4\xBD\xA0", 1, 0},
        {repeated("\xC3\xA9", 14), 2, 0},  // 14 bytes: version 1 without the header
        {repeated("\xD0\x96", 2330), 40, 0},
        {repeated("\xD0\x96", 2332), 36, 1},
        {repeated("\xD0\x96", 2952), 40, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes");
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeText(symbol, c.text));
        EXPECT_EQ(symbol.modules, throughStages(c.text, c.version, c.level, true).modules);
    }
    // The added letter keeps the text valid UTF-8 and makes it 2953 bytes. That would fit 40-L
    // without the header, but encodeText must refuse rather than drop the header.
    qr::QrSymbol symbol;
    EXPECT_FALSE(qr::encodeText(symbol, repeated("\xD0\x96", 2952) + "a"));
    // Cut in the middle of a character it is binary data: no header, and 2953 bytes fit.
    EXPECT_TRUE(qr::encodeText(symbol, repeated("\xE4\xBD\xA0", 2953)));
    EXPECT_EQ(symbol.side, 177);
}

// A failed call must not touch its output, whether the symbol already holds an earlier result or
// is still empty with side 0.
TEST(EncodeText, TooLongLeavesTheSymbolAsItWas) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, "keep me"));
    const qr::QrSymbol before = symbol;
    EXPECT_FALSE(qr::encodeText(symbol, std::string(2954, 'a')));
    EXPECT_EQ(symbol.side, before.side);
    EXPECT_EQ(symbol.modules, before.modules);

    qr::QrSymbol empty;
    EXPECT_FALSE(qr::encodeText(empty, std::string(10000, 'a')));
    EXPECT_EQ(empty.side, 0);
    EXPECT_TRUE(empty.modules.empty());
}

// For the empty text, mode 0100, count 00000000 and the terminator 0000 give 40 00, and the
// padding alternates EC and 11, starting with EC wherever it begins. For "A" the bits 0100
// 00000001 01000001 0000 give 40 14 10, so 13 pad codewords follow and the last one is EC.
TEST(BuildDataCodewords, KnownSequences) {
    const Bytes empty = qr::buildDataCodewords("", 1, 0);
    EXPECT_EQ(empty, (Bytes{0x40, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}));

    const Bytes a = qr::buildDataCodewords("A", 1, 0);
    EXPECT_EQ(a, (Bytes{0x40, 0x14, 0x10, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC}));

    // 14 bytes fill version 1-M: the terminator closes the last codeword, no padding.
    const Bytes full = qr::buildDataCodewords(std::string(14, '\xFF'), 1, 0);
    ASSERT_EQ(full.size(), 16u);
    EXPECT_EQ(full[0], 0x40);
    EXPECT_EQ(full[1], 0xEF);
    EXPECT_EQ(full[14], 0xFF);
    EXPECT_EQ(full[15], 0xF0);

    // Version 10 uses a 16-bit count: 0100 0000 0000 1011 0101 then the bytes.
    const Bytes v10 = qr::buildDataCodewords(std::string(181, '\0'), 10, 0);
    ASSERT_EQ(v10.size(), 216u);
    EXPECT_EQ(v10[0], 0x40);
    EXPECT_EQ(v10[1], 0x0B);
    EXPECT_EQ(v10[2], 0x50);
}

TEST(BuildDataCodewords, Utf8EciComesFirst) {
    // 0111 00011010 | 0100 00000010 | 11000011 10101001 | terminator, then padding.
    const Bytes e = qr::buildDataCodewords("\xC3\xA9", 1, 0, true);
    // The terminator ends at bit 44, and four zero bits complete the sixth codeword before the
    // padding starts.
    EXPECT_EQ(e, (Bytes{0x71, 0xA4, 0x02, 0xC3, 0xA9, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11}));
    // These 14 bytes fill version 1-M without a header; with it they need 136 of 128 bits, and the
    // function throws instead of cutting the text.
    EXPECT_THROW(qr::buildDataCodewords(std::string(14, 'x'), 1, 0, true), std::length_error);
}

TEST(FinishDataCodewords, TerminatorAndPaddingFollowTheFreeBits) {
    struct Case {
        int bits;  // ones written before finishing, at version 1-M (128 bits)
        Bytes tail;
    } cases[] = {
        {124, {0xFF, 0xF0}},        // four free bits: the terminator fills them
        {126, {0xFF, 0xFC}},        // two free bits: a short terminator
        {128, {0xFF, 0xFF}},        // full: nothing added
        {110, {0xFC, 0x00, 0xEC}},  // the terminator runs into a new byte, then one pad codeword
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        qr::BitStream bits;
        for (int i = 0; i < c.bits; ++i) bits.put(1, 1);
        const Bytes codewords = qr::finishDataCodewords(bits, 1, 0);
        ASSERT_EQ(codewords.size(), 16u);
        // Only the end is compared, because the codewords before it are all ones. With 110 bits,
        // 13 full bytes and six ones are written; the terminator puts two zeros in that byte and
        // two in the next, which is then filled up with zeros.
        EXPECT_EQ(Bytes(codewords.end() - static_cast<std::ptrdiff_t>(c.tail.size()), codewords.end()), c.tail);
    }
    qr::BitStream tooMany;
    tooMany.put(0, 20);
    // Together with the first 20 bits this makes 140 bits, more than the 128 that version 1-M
    // holds.
    for (int i = 0; i < 6; ++i) tooMany.put(0xFFFFF, 20);
    EXPECT_THROW(qr::finishDataCodewords(tooMany, 1, 0), std::length_error);
}

TEST(BitStream, PutsTheLowBitsHighestFirst) {
    qr::BitStream bits;
    bits.put(0b101, 3);
    bits.put(0x3FF, 10);
    // A width of zero adds nothing, whatever the value.
    bits.put(0xABCD, 0);
    bits.put(0xDEADBEEF, 32);
    EXPECT_EQ(bits.size(), 45u);
    // The 45 bits end inside the sixth byte: its upper five bits are 01111, the end of 0xDEADBEEF,
    // and the three unused low bits read as zero, giving 0x78.
    EXPECT_EQ(bits.bytes(), (Bytes{0xBF, 0xFE, 0xF5, 0x6D, 0xF7, 0x78}));
}

TEST(BuildDataCodewords, MultiByteUtf8CountsBytes) {
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD";  // two Chinese characters, six bytes
    const Bytes codewords = qr::buildDataCodewords(text, 1, 0);
    EXPECT_EQ(codewords[0], 0x40);
    EXPECT_EQ(codewords[1], 0x6E);  // count 6, then the high nibble of 0xE4
}

}  // namespace
