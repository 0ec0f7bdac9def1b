// Reed-Solomon correction: up to the capacity of every block the exact data comes back,
// beyond it the result is false, never a different text.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "qr/decode/data_codewords.h"
#include "qr/decode/rs_decoder.h"
#include "qr/encode/reed_solomon.h"
#include "tests/decode/symbols.h"

namespace {

// Damages `count` distinct codewords of v (each by a non-zero pattern) at positions from `positions`.
void damage(std::vector<std::uint8_t>& v, std::vector<std::size_t> positions, int count, std::mt19937& rng) {
    // The list is a by-value copy, so shuffling it leaves the caller's order alone. Taking the
    // first count entries gives distinct positions, provided the list holds at least that many.
    std::shuffle(positions.begin(), positions.end(), rng);
    // The pattern lies in 1 to 255. A zero would leave the codeword intact and the damage one
    // short.
    for (int i = 0; i < count; ++i) v[positions[static_cast<std::size_t>(i)]] ^= static_cast<std::uint8_t>(1 + rng() % 255);
}

TEST(CorrectBlock, CorrectsUpToHalfTheEccCodewordsAndRefusesMore) {
    // Block shapes that occur in QR symbols: (data length, ecc length).
    const std::pair<int, int> shapes[] = {{19, 7}, {16, 10}, {13, 13}, {9, 17}, {15, 18}, {43, 24}, {118, 30}, {15, 30}, {2, 7}};
    std::mt19937 rng(7);
    for (auto [dataLength, ecc] : shapes) {
        // Twenty trials are enough to reach each correctable count: with 30 ecc codewords the
        // counts run from 0 to 15, which takes 16 trials.
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << dataLength << "+" << ecc << " trial " << trial);
            std::vector<std::uint8_t> block(static_cast<std::size_t>(dataLength));
            for (auto& b : block) b = static_cast<std::uint8_t>(rng());
            // Appending the remainder makes the block a valid codeword, data first and parity
            // last, which is the layout correctBlock receives.
            const std::vector<std::uint8_t> parity = qr::rsRemainder(block, qr::rsGenerator(ecc));
            block.insert(block.end(), parity.begin(), parity.end());
            std::vector<std::size_t> all(block.size());
            std::iota(all.begin(), all.end(), 0);

            std::vector<std::uint8_t> received = block;
            damage(received, all, trial % (ecc / 2 + 1), rng);
            ASSERT_TRUE(qr::correctBlock(received, ecc));
            EXPECT_EQ(received, block);

            received = block;
            // One to three errors past the limit: with 7 ecc codewords that is 4, 5 or 6, which
            // still fits the shortest block of 9.
            damage(received, all, ecc / 2 + 1 + trial % 3, rng);
            const std::vector<std::uint8_t> before = received;
            EXPECT_FALSE(qr::correctBlock(received, ecc));
            EXPECT_EQ(received, before) << "a refused block must stay as it was";
        }
    }
}

// Interleaved positions of block k: data codeword j, then ecc codeword j, as the standard lays them out.
std::vector<std::size_t> blockPositions(int version, int level, int k) {
    int total = 0, ecc = 0, blocks = 0;
    qr::lookupCapacity(version, level, total, ecc, blocks);
    // Blocks differ by at most one data codeword, and the longer ones come last. With total 134,
    // ecc 22 and 4 blocks, data is 46, shortLength 11 and shortBlocks 2, so blocks 2 and 3 hold 12
    // each.
    const int data = total - ecc * blocks, shortLength = data / blocks, shortBlocks = blocks - data % blocks;
    std::vector<std::size_t> positions;
    for (int j = 0; j < shortLength; ++j) positions.push_back(static_cast<std::size_t>(j * blocks + k));
    // The extra round has entries for the long blocks alone, hence the subtraction. In the example
    // above block 2 gets position 44 and block 3 gets 45, just before the ecc part starts at 46.
    if (k >= shortBlocks) positions.push_back(static_cast<std::size_t>(shortLength * blocks + k - shortBlocks));
    for (int j = 0; j < ecc; ++j) positions.push_back(static_cast<std::size_t>(data + j * blocks + k));
    return positions;
}

TEST(DecodeDataCodewords, CorrectsEveryBlockUpToItsCapacity) {
    const std::pair<int, int> symbols[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {5, 3}, {7, 2}, {10, 0}, {15, 1}, {22, 2}, {30, 3}, {40, 1}, {40, 2}};
    std::mt19937 rng(11);
    for (auto [version, level] : symbols) {
        SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
        int total = 0, ecc = 0, blocks = 0;
        qr::lookupCapacity(version, level, total, ecc, blocks);
        const int capacity = qr::byteCapacity(version, level);
        // The text fills the symbol to its byte capacity, so a wrong codeword in any block is
        // likely to show in the result.
        const std::string text = decodetest::filler(static_cast<std::size_t>(capacity), static_cast<unsigned>(version * 4 + level));
        const std::vector<std::uint8_t> clean = qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level);

        std::vector<std::uint8_t> damaged = clean;
        // The limit holds for each block separately, so the damage is dealt out block by block.
        // Scattering the same number over the whole symbol could push one block past ecc / 2.
        for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), ecc / 2, rng);
        std::string out = "previous";
        ASSERT_TRUE(qr::decodeDataCodewords(damaged, version, level, out));
        EXPECT_EQ(out, text);

        // One block over its capacity spoils the whole symbol.
        damaged = clean;
        // The other blocks stay at their limit and remain correctable, so the refusal has to come
        // from the last one.
        for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), k == blocks - 1 ? ecc / 2 + 1 : ecc / 2, rng);
        // The successful decode above left the text in out, so it is reset to show that a refusal
        // writes nothing, not even the part from good blocks.
        out = "previous";
        EXPECT_FALSE(qr::decodeDataCodewords(damaged, version, level, out));
        EXPECT_EQ(out, "previous");
    }
}

TEST(DecodeDataCodewords, NeverReturnsADifferentTextForHeavyDamage) {
    std::mt19937 rng(13);
    const std::string text = "https://example.com/account?token=4f1c2a";
    for (int level = 0; level < 4; ++level)
        for (int version : {2, 3, 6}) {
            // The text is 40 bytes long, and combinations with less room are passed over.
            if (static_cast<std::size_t>(qr::byteCapacity(version, level)) < text.size()) continue;
            const std::vector<std::uint8_t> clean = qr::addErrorCorrection(qr::buildDataCodewords(text, version, level), version, level);
            int total = 0, ecc = 0, blocks = 0;
            qr::lookupCapacity(version, level, total, ecc, blocks);
            for (int extra = 1; extra <= 8; ++extra) {
                SCOPED_TRACE(testing::Message() << "v" << version << " level " << level << " +" << extra);
                std::vector<std::uint8_t> damaged = clean;
                // The cap keeps the count within the block's positions, as each block has at least
                // ecc of them. With 10 ecc codewords the counts go 6, 7, 8, 9 and then stay at 10.
                for (int k = 0; k < blocks; ++k) damage(damaged, blockPositions(version, level, k), std::min(ecc / 2 + extra, ecc), rng);
                std::string out = "previous";
                EXPECT_FALSE(qr::decodeDataCodewords(damaged, version, level, out));
                EXPECT_EQ(out, "previous");
            }
        }
}

}  // namespace
