/*
 * Checks the table lookup that gives, for a QR version and error correction level, the total
 * codewords, the error correction codewords per block and the number of blocks. Levels are indexed
 * 0 to 3 in the order M, L, H, Q, not by strength. The tests compare known rows, derive the data
 * capacity as total - ecc * blocks, and pin down what happens to the outputs when an index is out
 * of range.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "qr/symbol/capacity.h"

namespace {

struct CapacityCase {
    int version, level, total, ecc, blocks;
};

TEST(LookupCapacity, KnownRows) {
    // Version 0 is a valid index and yields zeros; it must not throw.
    const CapacityCase cases[] = {
        {1, 0, 26, 10, 1},   {1, 1, 26, 7, 1},    {40, 1, 3706, 30, 25}, {40, 2, 3706, 30, 81},
        {5, 2, 134, 22, 4},  {10, 0, 346, 26, 5}, {15, 3, 655, 30, 12},  {26, 2, 1706, 30, 37},
        {0, 0, 0, 0, 0},     {0, 3, 0, 0, 0},     {21, 0, 1156, 26, 17}, {7, 1, 196, 20, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " level " << c.level);
        // Starting at -1 exposes an output that was not written, even in the rows that expect 0.
        int total = -1, ecc = -1, blocks = -1;
        qr::lookupCapacity(c.version, c.level, total, ecc, blocks);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(ecc, c.ecc);
        EXPECT_EQ(blocks, c.blocks);
    }
}

// Data codewords of ISO/IEC 18004 for a few versions, in the order M, L, H, Q.
TEST(LookupCapacity, DataCodewordsMatchTheStandard) {
    struct Row {
        int version;
        int data[4];
    } rows[] = {{1, {16, 19, 9, 13}},         {2, {28, 34, 16, 22}},         {7, {124, 156, 66, 88}},
                {14, {365, 461, 197, 261}},   {27, {1128, 1468, 628, 808}},  {40, {2334, 2956, 1276, 1666}}};
    for (const auto& row : rows)
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(testing::Message() << "version " << row.version << " level " << level);
            int total, ecc, blocks;
            qr::lookupCapacity(row.version, level, total, ecc, blocks);
            // For version 1 at level M this is 26 - 10 * 1 = 16; for version 40 at level L, 3706 -
            // 30 * 25 = 2956.
            EXPECT_EQ(total - ecc * blocks, row.data[level]);
        }
}

TEST(LookupCapacity, CapacityDecreasesFromLToH) {
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(version);
        int data[4];
        for (int level = 0; level < 4; ++level) {
            int total, ecc, blocks;
            qr::lookupCapacity(version, level, total, ecc, blocks);
            data[level] = total - ecc * blocks;
            EXPECT_GT(data[level], 0);
        }
        EXPECT_GT(data[1], data[0]);  // L > M
        EXPECT_GT(data[0], data[3]);  // M > Q
        EXPECT_GT(data[3], data[2]);  // Q > H
    }
}

TEST(LookupCapacity, OutOfRangeIsAContractViolation) {
    // Both a version above 40 and a negative one must throw, as must a level above 3.
    int total = 7, ecc = 7, blocks = 7;
    EXPECT_THROW(qr::lookupCapacity(41, 0, total, ecc, blocks), std::out_of_range);
    EXPECT_THROW(qr::lookupCapacity(-1, 0, total, ecc, blocks), std::out_of_range);
    EXPECT_THROW(qr::lookupCapacity(40, 4, total, ecc, blocks), std::out_of_range);
    // The first table is written before the second index fails.
    total = ecc = -5;
    EXPECT_THROW(qr::lookupCapacity(40, 4, total, ecc, blocks), std::out_of_range);
    // A throw does not leave the outputs alone: the total is already replaced, while ecc keeps its
    // -5. Callers cannot count on old values after an exception.
    EXPECT_EQ(total, 3706);
    EXPECT_EQ(ecc, -5);
}

}  // namespace
