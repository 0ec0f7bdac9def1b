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

std::vector<std::uint8_t> rsRemainder(const std::vector<std::uint8_t>& data,
                                      const std::vector<std::uint8_t>& generator) {
    const std::size_t n = generator.size();
    std::vector<std::uint8_t> remainder(n, 0);
    if (n == 0) return remainder;
    for (std::uint8_t b : data) {
        const std::uint8_t factor = b ^ remainder[0];
        for (std::size_t j = 0; j + 1 < n; ++j) remainder[j] = remainder[j + 1];
        remainder[n - 1] = 0;
        for (std::size_t j = 0; j < n; ++j) remainder[j] ^= gfMultiply(factor, generator[j]);
    }
    return remainder;
}

}  // namespace qr
