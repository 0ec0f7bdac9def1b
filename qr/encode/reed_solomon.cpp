#include "qr/encode/reed_solomon.h"

#include <cstddef>

namespace qr {

std::vector<std::uint8_t> rsGenerator(int n) {
    std::vector<std::uint8_t> coefficients(static_cast<std::size_t>(n), 0);
    coefficients.at(static_cast<std::size_t>(n - 1)) = 1;
    std::uint8_t root = 1;
    for (int pass = 0; pass < n; ++pass) {
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            coefficients[j] = gfMultiply(root, coefficients[j]);
            if (j + 1 < coefficients.size()) coefficients[j] ^= coefficients[j + 1];
        }
        root = gfMultiply(root, 2);
    }
    return coefficients;
}

namespace {

// Lanes for the products of one division step; every QR block has at most 30 ECC codewords.
constexpr std::size_t kLanes = 32;

}  // namespace

std::vector<std::uint8_t> rsRemainder(const std::vector<std::uint8_t>& data,
                                      const std::vector<std::uint8_t>& generator) {
    const std::size_t n = generator.size();
    std::vector<std::uint8_t> remainder(n, 0);
    if (n == 0) return remainder;
    if (n > kLanes) {
        for (std::uint8_t b : data) {
            const std::uint8_t factor = b ^ remainder[0];
            for (std::size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1] ^ gfMultiply(factor, generator[j]);
            remainder[n - 1] = gfMultiply(factor, generator[n - 1]);
        }
        return remainder;
    }
    std::uint8_t gen[kLanes] = {};
    std::uint8_t rem[kLanes + 1] = {};
    for (std::size_t j = 0; j < n; ++j) gen[j] = generator[j];
    for (std::uint8_t b : data) {
        const unsigned factor = b ^ rem[0];
        // gfMultiply(factor, gen[j]) for all lanes at once: the same bit-serial steps,
        // lane by lane over a fixed width so the compiler can vectorise them.
        std::uint8_t product[kLanes] = {};
        for (int i = 7; i >= 0; --i) {
            const std::uint8_t select = static_cast<std::uint8_t>(0u - ((factor >> i) & 1u));
            for (std::size_t j = 0; j < kLanes; ++j) {
                const std::uint8_t z = product[j];
                // Written with byte-wide operations (add, signed compare) that SIMD units have.
                const std::uint8_t overflow = static_cast<std::int8_t>(z) < 0 ? 0x1D : 0;
                product[j] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(z + z) ^ overflow ^ (gen[j] & select));
            }
        }
        // Lanes at and past n hold zero products, so rem[n - 1] receives rem[n] = 0.
        for (std::size_t j = 0; j < kLanes; ++j) rem[j] = rem[j + 1] ^ product[j];
    }
    for (std::size_t j = 0; j < n; ++j) remainder[j] = rem[j];
    return remainder;
}

}  // namespace qr
