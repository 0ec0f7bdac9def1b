#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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
        if (!c.fits) continue;
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(level, c.level);
    }
}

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

TEST(EncodeText, TooLongLeavesTheSymbolAsItWas) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, "keep me"));
    const qr::QrSymbol before = symbol;
    EXPECT_FALSE(qr::encodeText(symbol, std::string(2954, 'a')));
    EXPECT_EQ(symbol.side, before.side);
    EXPECT_EQ(symbol.modules, before.modules);
    EXPECT_EQ(symbol.isFunction, before.isFunction);

    qr::QrSymbol empty;
    EXPECT_FALSE(qr::encodeText(empty, std::string(10000, 'a')));
    EXPECT_EQ(empty.side, 0);
    EXPECT_TRUE(empty.modules.empty());
}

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

TEST(BuildDataCodewords, MultiByteUtf8CountsBytes) {
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD";  // two Chinese characters, six bytes
    const Bytes codewords = qr::buildDataCodewords(text, 1, 0);
    EXPECT_EQ(codewords[0], 0x40);
    EXPECT_EQ(codewords[1], 0x6E);  // count 6, then the high nibble of 0xE4
}

}  // namespace
