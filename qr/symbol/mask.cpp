#include "qr/symbol/mask.h"

namespace qr {

void applyDataMask(std::uint8_t* modules, const std::uint8_t* functionModules, int side, int mask) {
    if (mask < 0 || mask > 7) return;
    const auto n = static_cast<std::size_t>(side);
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* pattern = kMaskPatterns[static_cast<std::size_t>(mask)][r % 12].data();
        std::uint8_t* row = modules + r * n;
        const std::uint8_t* functions = functionModules + r * n;
        for (std::size_t c = 0, j = 0; c < n; ++c, j = j == 5 ? 0 : j + 1)
            row[c] = static_cast<std::uint8_t>(row[c] ^ (pattern[j] & (functions[c] ^ 1u)));
    }
}

}  // namespace qr
