// Reed-Solomon correction of one block: up to half its error-correction codewords the exact
// block comes back, beyond that the result is false and the block as it was.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "qr/symbol/reed_solomon.h"
#include "tests/decode/symbols.h"

namespace {

using decodetest::damage;

TEST(CorrectBlock, CorrectsUpToHalfTheEccCodewordsAndRefusesMore) {
    // Block shapes that occur in QR symbols: (data length, ecc length).
    const std::pair<int, int> shapes[] = {{19, 7}, {16, 10}, {13, 13}, {9, 17}, {15, 18}, {43, 24}, {118, 30}, {15, 30}, {2, 7}};
    std::mt19937 rng(7);
    for (auto [dataLength, ecc] : shapes) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << dataLength << "+" << ecc << " trial " << trial);
            std::vector<std::uint8_t> block(static_cast<std::size_t>(dataLength));
            for (auto& b : block) b = static_cast<std::uint8_t>(rng());
            const std::vector<std::uint8_t> parity = qr::rsRemainder(block, qr::rsGenerator(ecc));
            block.insert(block.end(), parity.begin(), parity.end());
            std::vector<std::size_t> all(block.size());
            std::iota(all.begin(), all.end(), 0);

            std::vector<std::uint8_t> received = block;
            damage(received, all, trial % (ecc / 2 + 1), rng);
            ASSERT_TRUE(qr::correctBlock(received, ecc));
            EXPECT_EQ(received, block);

            received = block;
            damage(received, all, ecc / 2 + 1 + trial % 3, rng);
            const std::vector<std::uint8_t> before = received;
            EXPECT_FALSE(qr::correctBlock(received, ecc));
            EXPECT_EQ(received, before) << "a refused block must stay as it was";
        }
    }
}

}  // namespace
