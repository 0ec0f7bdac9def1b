/*
 * Checks the GF(256) arithmetic, the Reed-Solomon generator and remainder, and the block
 * interleaving done by addErrorCorrection. The tests climb in that order: field laws first, then
 * generator coefficients turned into exponents by logAlpha, then remainders judged against fixed
 * bytes and, through evaluate, against the generator's roots. The last test compares interleaved
 * output with computed positions and with a remainder taken directly. The tests share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qr/symbol/capacity.h"
#include "qr/encode/data_codewords.h"
#include "qr/encode/error_correction.h"
#include "qr/symbol/reed_solomon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exponent e with 2^e == value, found by walking the powers.
int logAlpha(std::uint8_t value) {
    std::uint8_t power = 1;
    for (int e = 0; e < 255; ++e, power = qr::gfMultiply(power, 2))
        if (power == value) return e;
    // Zero ends up here, since no power of 2 in the field is zero.
    return -1;
}

std::uint8_t evaluate(const Bytes& coefficients, std::uint8_t x) {
    std::uint8_t y = 0;
    // Horner's rule, highest power first, so a block's first codeword is its leading coefficient.
    // Addition in this field is XOR.
    for (std::uint8_t c : coefficients) y = static_cast<std::uint8_t>(qr::gfMultiply(y, x) ^ c);
    return y;
}

TEST(GfMultiply, FieldLaws) {
    // 2 * 0x80 overflows to 0x100, which the field polynomial 0x11D brings back to 0x1D.
    EXPECT_EQ(qr::gfMultiply(2, 0x80), 0x1D);
    EXPECT_EQ(qr::gfMultiply(0x53, 0xCA), qr::gfMultiply(0xCA, 0x53));
    for (int x = 0; x < 256; ++x) {
        const auto b = static_cast<std::uint8_t>(x);
        ASSERT_EQ(qr::gfMultiply(b, 1), b);
        ASSERT_EQ(qr::gfMultiply(b, 0), 0);
        for (int y = 0; y < 256; y += 17) ASSERT_EQ(qr::gfMultiply(b, static_cast<std::uint8_t>(y)), qr::gfMultiply(static_cast<std::uint8_t>(y), b));
    }
    // 2 is primitive: its powers visit all 255 non-zero elements.
    std::vector<bool> seen(256, false);
    std::uint8_t p = 1;
    for (int e = 0; e < 255; ++e, p = qr::gfMultiply(p, 2)) seen[p] = true;
    // Counting starts at index 1 because zero is not a power; a shorter cycle would repeat values
    // and leave gaps.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 255);
}

TEST(RsGenerator, StandardPolynomials) {
    struct Case {
        int n;
        // Powers of 2 for the coefficients after the leading 1, which rsGenerator leaves out: n
        // entries for degree n.
        std::vector<int> exponents;
    } cases[] = {{7, {87, 229, 146, 149, 238, 102, 21}}, {10, {251, 67, 46, 61, 118, 70, 64, 94, 32, 45}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const Bytes g = qr::rsGenerator(c.n);
        ASSERT_EQ(g.size(), c.exponents.size());
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(logAlpha(g[i]), c.exponents[i]) << "coefficient " << i;
    }
}

TEST(RsRemainder, EmptyTextVersion1M) {
    const Bytes data = qr::buildDataCodewords("", 1, 0);
    EXPECT_EQ(qr::rsRemainder(data, qr::rsGenerator(10)), (Bytes{0x08, 0xB1, 0xA5, 0x39, 0x52, 0x62, 0x38, 0x3B, 0x9F, 0x34}));
    const Bytes all = qr::addErrorCorrection(data, 1, 0);
    ASSERT_EQ(all.size(), 26u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin()));
}

TEST(RsRemainder, CodewordsVanishAtTheGeneratorRoots) {
    for (int n : {7, 10, 17, 22, 28, 30}) {
        SCOPED_TRACE(n);
        Bytes block;
        for (int i = 0; i < 40; ++i) block.push_back(static_cast<std::uint8_t>(i * 37 + n));
        const Bytes ecc = qr::rsRemainder(block, qr::rsGenerator(n));
        block.insert(block.end(), ecc.begin(), ecc.end());
        std::uint8_t root = 1;
        // The roots are 2^0 to 2^(n-1). Appending the remainder makes the block a multiple of the
        // generator, so it is zero at each of them.
        for (int i = 0; i < n; ++i, root = qr::gfMultiply(root, 2)) EXPECT_EQ(evaluate(block, root), 0) << "root " << i;
    }
}

TEST(Interleave, ShortAndLongBlocks) {
    // 10-M: four blocks of 43, then one of 44; data codeword k is the value k mod 256.
    Bytes data(216);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    const Bytes all = qr::addErrorCorrection(data, 10, 0);
    // 216 data codewords plus 5 blocks of 26 error-correction codewords.
    ASSERT_EQ(all.size(), 346u);
    for (std::size_t i = 0; i < 43; ++i)
        for (std::size_t b = 0; b < 5; ++b) ASSERT_EQ(all[i * 5 + b], data[b * 43 + i]) << i << "," << b;
    EXPECT_EQ(all[215], data[215]);  // the long block's last codeword stands alone
    // Error-correction codeword j of block b follows at 216 + j * 5 + b.
    const Bytes block4(data.begin() + 172, data.end());
    const Bytes ecc4 = qr::rsRemainder(block4, qr::rsGenerator(26));
    // Block 4 is the long one, so this also shows that its extra data codeword enters the
    // remainder.
    for (std::size_t j = 0; j < 26; ++j) EXPECT_EQ(all[216 + j * 5 + 4], ecc4[j]);

    // 5-M: two blocks of 43 alternate strictly.
    Bytes data5(86);
    for (std::size_t i = 0; i < data5.size(); ++i) data5[i] = static_cast<std::uint8_t>(i);
    const Bytes all5 = qr::addErrorCorrection(data5, 5, 0);
    ASSERT_EQ(all5.size(), 134u);
    for (std::size_t i = 0; i < 43; ++i) {
        EXPECT_EQ(all5[2 * i], data5[i]);
        EXPECT_EQ(all5[2 * i + 1], data5[43 + i]);
    }
}

}  // namespace
