/*
 * Applies a data mask by XOR, a row at a time, from patterns widened once to the longest row. A
 * second call with the same arguments restores the modules.
 */
#include "qr/symbol/mask.h"

#include "qr/symbol/version.h"

namespace qr {
namespace {

// The mask patterns spelled out over a full row, so masking a row is one branch-free pass
// over three arrays.
constexpr auto kRowLength = static_cast<std::size_t>(kMaxSide);
using RowPatterns = std::array<std::array<std::array<std::uint8_t, kRowLength>, 12>, 8>;

// Column c repeats column c % 6, so column 7 copies column 1.
const RowPatterns& rowPatterns() {
    static const RowPatterns patterns = [] {
        RowPatterns p{};
        for (std::size_t m = 0; m < 8; ++m)
            for (std::size_t r = 0; r < 12; ++r)
                for (std::size_t c = 0; c < kRowLength; ++c) p[m][r][c] = kMaskPatterns[m][r][c % 6];
        return p;
    }();
    return patterns;
}

}  // namespace

// An invalid mask or side leaves the modules as they were.
void applyDataMask(std::uint8_t* modules, const std::uint8_t* functionModules, int side, int mask) {
    if (mask < 0 || mask > 7 || side < 0 || side > kMaxSide) return;
    const auto n = static_cast<std::size_t>(side);
    const auto& patterns = rowPatterns()[static_cast<std::size_t>(mask)];
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* pattern = patterns[r % 12].data();
        std::uint8_t* row = modules + r * n;
        const std::uint8_t* functions = functionModules + r * n;
        // functions must hold 0 or 1: a 1 becomes 0 and blocks the pattern bit, a 0 lets it
        // through.
        for (std::size_t c = 0; c < n; ++c) row[c] = static_cast<std::uint8_t>(row[c] ^ (pattern[c] & (functions[c] ^ 1u)));
    }
}

}  // namespace qr
