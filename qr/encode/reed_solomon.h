#pragma once
// Reed-Solomon arithmetic over GF(256) with the QR field polynomial 0x11D.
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

}  // namespace qr
