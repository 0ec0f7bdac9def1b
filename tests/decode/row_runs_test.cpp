// The runs of a row as the finder scans read them: edges found a block at a time against a walk
// over every pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qr/decode/locate/row_runs.h"

namespace {

// Rows of every width around the 64-pixel blocks, with short and long runs, and dark bytes
// other than 1 (any non-zero byte is dark).
TEST(RowRuns, EdgesAndWindowsAsAPixelWalk) {
    std::mt19937 random(5);
    const std::uint8_t darkBytes[] = {1, 1, 1, 2, 128, 255};
    for (int width : {0, 1, 2, 7, 63, 64, 65, 127, 128, 129, 200, 511, 1000}) {
        for (int runScale : {1, 3, 40, 400}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", runs up to " << runScale);
            std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
            bool dark = random() % 2;
            for (int x = 0; x < width;) {
                const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(runScale));
                for (int i = 0; i < length && x < width; ++i, ++x)
                    row[static_cast<std::size_t>(x)] = dark ? darkBytes[random() % 6] : 0;
                dark = !dark;
            }
            std::vector<int> edges = {0};
            for (int x = 1; x < width; ++x)
                if ((row[static_cast<std::size_t>(x)] != 0) != (row[static_cast<std::size_t>(x - 1)] != 0)) edges.push_back(x);
            edges.push_back(width);
            const int count = width > 0 ? static_cast<int>(edges.size()) - 1 : 0;

            qr::RowRuns runs(width);
            runs.read(row.data(), width);
            ASSERT_EQ(runs.runs(), count);
            for (int k = 0; k <= runs.runs(); ++k) ASSERT_EQ(runs.edges()[k], edges[static_cast<std::size_t>(k)]) << k;
            const int first = width > 0 && row[0] == 0 ? 1 : 0;
            EXPECT_EQ(runs.firstDark(), first);
            const int windows = runs.runs() - first >= 5 ? (runs.runs() - first - 5) / 2 + 1 : 0;
            ASSERT_EQ(runs.windows(), windows);
            for (int w = 0; w < windows; ++w) {
                // Five whole runs, the first dark.
                const int* e = runs.windowEdges() + 2 * w;
                EXPECT_EQ(e, runs.edges() + first + 2 * w);
                EXPECT_NE(row[static_cast<std::size_t>(e[0])], 0);
                EXPECT_LE(e[5], width);
            }
            // A second row read into the same runs leaves nothing of the first.
            std::vector<std::uint8_t> light(static_cast<std::size_t>(width), 0);
            runs.read(light.data(), width);
            EXPECT_EQ(runs.runs(), width > 0 ? 1 : 0);
            EXPECT_EQ(runs.windows(), 0);
        }
    }
}

// The portable bits (the build on a processor without the vector path) and the ones in use
// agree with the definition, bit by bit.
TEST(RowRuns, DarkBitsOfEveryPath) {
    std::mt19937 random(9);
    for (int round = 0; round < 2000; ++round) {
        std::uint8_t block[64];
        const unsigned density = random() % 5;  // from all light to all dark
        for (std::uint8_t& b : block) b = random() % 4 < density ? static_cast<std::uint8_t>(1 + random() % 255) : 0;
        std::uint64_t expected = 0;
        for (int i = 0; i < 64; ++i) expected |= static_cast<std::uint64_t>(block[i] != 0) << i;
        ASSERT_EQ(qr::blockDarkBitsPortable(block), expected) << round;
        ASSERT_EQ(qr::blockDarkBits(block), expected) << round;
        ASSERT_EQ(qr::uniformBlock(block, true), expected == ~std::uint64_t{0}) << round;
        ASSERT_EQ(qr::uniformBlock(block, false), expected == 0) << round;
        // One bit of each byte, the others noise: a plane of several thresholds.
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << (round % 8));
        std::uint64_t plane = 0;
        for (int i = 0; i < 64; ++i) {
            const bool dark = random() % 4 < density;
            block[i] = static_cast<std::uint8_t>((random() & ~unsigned{mask}) | (dark ? mask : 0u));
            plane |= static_cast<std::uint64_t>(dark) << i;
        }
        ASSERT_EQ(qr::blockDarkBitsPortable(block, mask), plane) << round;
        ASSERT_EQ(qr::blockDarkBits(block, mask), plane) << round;
        ASSERT_EQ(qr::uniformBlock(block, true, mask), plane == ~std::uint64_t{0}) << round;
        ASSERT_EQ(qr::uniformBlock(block, false, mask), plane == 0) << round;
    }
}

}  // namespace
