#pragma once
// Reed-Solomon codes over GF(256) with the QR field polynomial 0x11D and generator roots
// a^0..a^(n-1): the generator, the remainder that makes the ECC codewords, and correction.
#include <cstdint>
#include <vector>

namespace qr {

// Bit-serial product; no log tables.
constexpr std::uint8_t gfMultiply(std::uint8_t x, std::uint8_t y) {
    unsigned z = 0;
    for (int i = 7; i >= 0; --i) {
        // Branch-free so loops over many products can vectorise.
        z = ((z << 1) ^ (0x11Du & (0u - (z >> 7)))) & 0xFFu;
        z ^= y & (0u - ((static_cast<unsigned>(x) >> i) & 1u));
    }
    return static_cast<std::uint8_t>(z);
}

// Coefficients of (x - a^0)...(x - a^(n-1)), highest degree first, leading 1 omitted.
std::vector<std::uint8_t> rsGenerator(int n);

// Remainder of data(x) * x^n divided by the generator: the block's n ECC codewords.
std::vector<std::uint8_t> rsRemainder(const std::vector<std::uint8_t>& data,
                                      const std::vector<std::uint8_t>& generator);

// The generator of n ECC codewords (1..30, what QR blocks carry), made once.
const std::vector<std::uint8_t>& blockGenerator(int n);

// Corrects one block in place: data codewords followed by eccCount error-correction codewords,
// highest-degree coefficient first. Corrects up to eccCount / 2 wrong codewords. Returns false,
// leaving the block unchanged, when the errors cannot be located consistently.
bool correctBlock(std::vector<std::uint8_t>& block, int eccCount);

}  // namespace qr
