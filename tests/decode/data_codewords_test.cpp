// Error correction of the codeword blocks: the split into short and long blocks, every block
// corrected up to its capacity and no different text beyond it, and malformed input refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "qr/decode/read/data_codewords.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::BitWriter;
using decodetest::damage;
using decodetest::putBytes;

// These are the two-bit level numbers of the format information, not an order of strength; L is 1.
constexpr int M = 0, H = 2, Q = 3;

// Version 5-Q has two short blocks of 15 and two long ones of 16 data codewords; the last two
// data codewords belong to the long blocks only.
TEST(DecodeDataCodewords, SplitsShortAndLongBlocksLikeTheEncoder) {
    std::string text;
    // Sixty different characters, '!' (33) to '\' (92), so a codeword taken from the wrong place
    // changes the text.
    for (int i = 0; i < 60; ++i) text += static_cast<char>('!' + i);
    BitWriter w;
    putBytes(w, text);
    w.put(0, 4);
    // Sixty text bytes, 12 bits of header and the 4-bit terminator make 62 bytes, exactly 2 * 15 +
    // 2 * 16, so no padding is involved.
    ASSERT_EQ(w.bytes.size(), 62u);
    std::string out;
    ASSERT_TRUE(qr::decodeDataCodewords(w.sequence(5, Q), 5, Q, out));
    EXPECT_EQ(out, text);
}

TEST(DecodeDataCodewords, RejectsMalformedInputWithoutThrowing) {
    BitWriter w;
    putBytes(w, "HELLO");
    const std::vector<std::uint8_t> good = w.sequence(1, M);
    // A codeword past the 26 of version 1 must be ignored, while one too few is refused.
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
        // The preset text shows whether a refused call leaves the output alone.
        std::string text = "previous";
        bool result = false;
        // The assignment sits inside the macro, so a throw leaves result false and the remaining
        // cases still run.
        EXPECT_NO_THROW(result = qr::decodeDataCodewords(c.codewords, c.version, c.level, text));
        EXPECT_EQ(result, c.ok);
        EXPECT_EQ(text, c.ok ? "HELLO" : "previous");
    }
}

// Interleaved positions of block k: data codeword j, then ecc codeword j, as the standard lays them out.
std::vector<std::size_t> blockPositions(int version, int level, int k) {
    int total = 0, ecc = 0, blocks = 0;
    qr::lookupCapacity(version, level, total, ecc, blocks);
    // Data that does not divide evenly gives the last blocks one codeword more. For 5-Q, 134 - 18
    // * 4 = 62 data codewords in 4 blocks: length 15, and 4 - 62 % 4 = 2 short blocks.
    const int data = total - ecc * blocks, shortLength = data / blocks, shortBlocks = blocks - data % blocks;
    std::vector<std::size_t> positions;
    for (int j = 0; j < shortLength; ++j) positions.push_back(static_cast<std::size_t>(j * blocks + k));
    // The extra codewords follow all the full rounds, and short blocks have none: in 5-Q, blocks 2
    // and 3 get positions 60 and 61, and error correction starts at 62.
    if (k >= shortBlocks) positions.push_back(static_cast<std::size_t>(shortLength * blocks + k - shortBlocks));
    for (int j = 0; j < ecc; ++j) positions.push_back(static_cast<std::size_t>(data + j * blocks + k));
    return positions;
}

TEST(DecodeDataCodewords, CorrectsEveryBlockUpToItsCapacity) {
    const std::pair<int, int> symbols[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {5, 3}, {7, 2}, {10, 0}, {15, 1}, {22, 2}, {30, 3}, {40, 1}, {40, 2}};
    // The fixed seed makes failures repeatable. One engine serves the whole list, so inserting a
    // symbol changes the damage of those after it.
    std::mt19937 rng(11);
    for (auto [version, level] : symbols) {
        SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, level, total, ecc, blocks);
        const int capacity = qr::byteCapacity(version, level);
        const std::string text = decodetest::filler(static_cast<std::size_t>(capacity), static_cast<unsigned>(version * 4 + level));
        const std::vector<std::uint8_t> clean = qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level);

        std::vector<std::uint8_t> damaged = clean;
        // Correcting an error at an unknown position costs two error correction codewords, hence
        // ecc / 2: 9 of 18 in each block of 5-Q.
        for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), ecc / 2, rng);
        std::string out = "previous";
        ASSERT_TRUE(qr::decodeDataCodewords(damaged, version, level, out));
        EXPECT_EQ(out, text);

        // One block over its capacity spoils the whole symbol.
        damaged = clean;
        // The other blocks stay at their limit, so the refusal must come from the last one, which
        // is a long block wherever the lengths differ.
        for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), k == blocks - 1 ? ecc / 2 + 1 : ecc / 2, rng);
        // The successful decode above has overwritten the preset, so it is set again.
        out = "previous";
        EXPECT_FALSE(qr::decodeDataCodewords(damaged, version, level, out));
        EXPECT_EQ(out, "previous");
    }
}

// Past its capacity a block can fall close to another valid codeword, so a decoder may "correct"
// it into wrong data; here each attempt must fail and leave the output untouched.
TEST(DecodeDataCodewords, NeverReturnsADifferentTextForHeavyDamage) {
    std::mt19937 rng(13);
    const std::string text = "https://example.com/account?token=4f1c2a";
    for (int level = 0; level < 4; ++level)
        for (int version : {2, 3, 6}) {
            // The 40 characters fit 3-M, which holds 42 bytes, but not 3-H, which holds 24.
            if (static_cast<std::size_t>(qr::byteCapacity(version, level)) < text.size()) continue;
            const std::vector<std::uint8_t> clean = qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level);
            int total = 0, ecc = 0, blocks = 0;
            qr::lookupCapacity(version, level, total, ecc, blocks);
            for (int extra = 1; extra <= 8; ++extra) {
                SCOPED_TRACE(testing::Message() << "v" << version << " level " << level << " +" << extra);
                std::vector<std::uint8_t> damaged = clean;
                // Every block goes over its limit here, from one error too many upwards: 3-L, with
                // 15 error correction codewords, gets 8 to 15. The cap keeps the count within ecc.
                for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), std::min(ecc / 2 + extra, ecc), rng);
                std::string out = "previous";
                EXPECT_FALSE(qr::decodeDataCodewords(damaged, version, level, out));
                EXPECT_EQ(out, "previous");
            }
        }
}

}  // namespace
