#pragma once
// The eight data masks.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qr {

// Whether data mask `mask` (0..7) inverts the module in row i, column j.
constexpr bool maskCondition(int mask, int i, int j) {
    switch (mask) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
        default: return false;
    }
}

// Every mask repeats every 12 rows and every 6 columns, so this table, 1 where mask m inverts
// (i % 12, j % 6), replaces the divisions of the conditions.
using MaskPatterns = std::array<std::array<std::array<std::uint8_t, 6>, 12>, 8>;

constexpr MaskPatterns kMaskPatterns = [] {
    MaskPatterns t{};
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 6; ++j)
                t[static_cast<std::size_t>(m)][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = maskCondition(m, i, j) ? 1 : 0;
    return t;
}();

// Inverts, under mask 0..7, every module of a side x side grid (side up to kMaxSide) that is
// not a function module.
void applyDataMask(std::uint8_t* modules, const std::uint8_t* functionModules, int side, int mask);

}  // namespace qr
