/*
 * Guards the encoder's output by reducing each finished symbol to a 64-bit hash and comparing it
 * with a stored one. Both tests walk a table of inputs: one goes through encodeSegments with
 * explicit options, the other through encodeText, which takes only the text. Success is asserted
 * before hashing, so a hash never describes a symbol that was not made. On a mismatch the new hash
 * is printed in the tables' own notation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "qr/encode/encode.h"
#include "qr/encode/segments.h"

namespace {

// FNV-1a over the side and every module: any module that moves changes it.
std::uint64_t symbolHash(const qr::QrSymbol& s) {
    // The 64-bit FNV offset basis; the multiplier below is the matching prime. The product is
    // meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
    std::uint64_t h = 14695981039346656037u;
    const auto mix = [&](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211u;
    };
    // One byte is enough for the side: the largest QR symbol, version 40, has 177 modules a side.
    mix(static_cast<std::uint8_t>(s.side));
    for (std::uint8_t m : s.modules) mix(m);
    return h;
}

// The unit must not be empty, since its size is the divisor. The last copy may be cut: 1273 bytes
// of a three-byte unit are 424 whole copies and one byte.
std::string repeated(const std::string& unit, std::size_t length) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = unit[i % unit.size()];
    return s;
}

struct PinnedCase {
    const char* name;
    std::string text;
    // 0 is M, 1 is L, 2 is H and 3 is Q, so the numbers do not rise with strength.
    int level;        // -1: automatic
    int minVersion;
    bool kanji, byteOnly;
    qr::EciChoice eci;
    std::uint64_t hash;
};

// Hashes of the symbols as the encoder made them before its facts moved to one place: every
// encoded symbol must stay the same, module for module.
const PinnedCase kCases[] = {
    {"empty", "", -1, 1, false, false, qr::EciChoice::Automatic, 0xcfee90b4bbcaa0eu},
    {"alnum", "HELLO WORLD", -1, 1, false, false, qr::EciChoice::Automatic, 0x4a145337aef6db5au},
    {"digits", "01234567890123456789", 3, 1, false, false, qr::EciChoice::Automatic, 0x3eaccd1b9adc70eu},
    {"mixed", "https://example.com/QR?ID=1234567890", 2, 1, false, false, qr::EciChoice::Automatic, 0x470cdf53fa962c71u},
    {"utf8", "Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C", -1, 1, false, false, qr::EciChoice::Automatic, 0x480c0d5b203f874eu},
    {"utf8_none", "Gr\xC3\xBC\xC3\x9F" "e", 1, 1, false, false, qr::EciChoice::None, 0xe0dba47ac29611e4u},
    {"ascii_eci", "plain", 0, 1, false, false, qr::EciChoice::Utf8, 0x8376c545b255dc38u},
    {"kanji", "\x93\xfa\x96\x7b\x8c\xea ABC 123", -1, 1, true, false, qr::EciChoice::Automatic, 0xa568efab62350890u},
    {"min_version7", "version seven", 1, 7, false, false, qr::EciChoice::Automatic, 0x18923c839b4d30beu},
    {"min_version27", "DIGITS 0123456789", 3, 27, false, false, qr::EciChoice::Automatic, 0x3fa99ee3b8e2577au},
    {"byte_only", "HELLO 0123456789", -1, 1, false, true, qr::EciChoice::Automatic, 0xd6aac595c630405cu},
    {"byte_only_v10", repeated("abcdefghij", 200), 0, 1, false, true, qr::EciChoice::Automatic, 0xf2f9e41c125a48feu},
    {"long_mixed", repeated("0123456789ABCDEFxyz", 1500), -1, 1, false, false, qr::EciChoice::Automatic, 0x43af7b0838d520c4u},
    {"v40_digits", repeated("31415926535", 7089), 1, 1, false, false, qr::EciChoice::Automatic, 0xbdbfe1605e93d1e5u},
    {"v40_bytes_h", repeated("\x01\x80\xFF", 1273), 2, 1, false, false, qr::EciChoice::Automatic, 0xd08530d48e640350u},
};

TEST(EncodePinned, SegmentSymbolsKeepEveryModule) {
    for (const PinnedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        qr::EncodeOptions options;
        options.level = c.level;
        options.minVersion = c.minVersion;
        options.kanji = c.kanji;
        options.byteOnly = c.byteOnly;
        options.eci = c.eci;
        qr::QrSymbol symbol;
        // A failed encode ends the whole test here, while a wrong hash below lets the loop go on,
        // so one run lists every symbol that moved.
        ASSERT_TRUE(qr::encodeSegments(symbol, c.text, options));
        EXPECT_EQ(symbolHash(symbol), c.hash) << std::hex << "0x" << symbolHash(symbol) << "u";
    }
}

// encodeText: byte mode at M, or L, with the UTF-8 header for non-ASCII UTF-8.
TEST(EncodePinned, TextSymbolsKeepEveryModule) {
    const struct {
        std::string text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xcfee90b4bbcaa0eu},
        {"hello", 0x91e244b71c1c8f3eu},
        {"caf\xC3\xA9", 0x5fbe555aa1dd39f2u},
        {"\xFF\xFE not UTF-8", 0x9043839a01a3ead2u},
        {repeated("The quick brown fox. ", 1000), 0x7fdca9b1572e5b0cu},
        {repeated("z", 2953), 0x7a1ca517e1e0b21bu},
        {repeated("\xC3\xA9", 2952), 0xe882b5d3608e51d4u},
    };
    for (const auto& c : cases) {
        // The length identifies the case, because some texts are long or not printable.
        SCOPED_TRACE(c.text.size());
        qr::QrSymbol symbol;
        ASSERT_TRUE(qr::encodeText(symbol, c.text));
        EXPECT_EQ(symbolHash(symbol), c.hash) << std::hex << "0x" << symbolHash(symbol) << "u";
    }
}

}  // namespace
