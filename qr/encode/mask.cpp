#include "qr/encode/mask.h"

#include <array>
#include <stdexcept>

namespace qr {
namespace {

constexpr bool maskConditionImpl(int mask, int r, int c) {
    switch (mask) {
        case 0: return (r + c) % 2 == 0;
        case 1: return r % 2 == 0;
        case 2: return c % 3 == 0;
        case 3: return (r + c) % 3 == 0;
        case 4: return (r / 2 + c / 3) % 2 == 0;
        case 5: return (r * c) % 2 + (r * c) % 3 == 0;
        case 6: return ((r * c) % 2 + (r * c) % 3) % 2 == 0;
        case 7: return ((r + c) % 2 + (r * c) % 3) % 2 == 0;
        default: return false;
    }
}

// Every mask repeats every 12 rows and every 6 columns, so one table
// replaces the divisions of the per-module conditions.
using MaskTable = std::array<std::array<std::array<std::uint8_t, 6>, 12>, 8>;

constexpr MaskTable maskTable = [] {
    MaskTable t{};
    for (int m = 0; m < 8; ++m)
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) t[m][r][c] = maskConditionImpl(m, r, c) ? 1 : 0;
    return t;
}();

void checkShape(const QrSymbol& s) {
    const auto cells = static_cast<std::size_t>(s.side) * static_cast<std::size_t>(s.side);
    if (s.side < 0 || s.modules.size() != cells || s.isFunction.size() != cells)
        throw std::out_of_range("symbol arrays do not match its side");
}

}  // namespace

bool maskCondition(int mask, int row, int column) { return maskConditionImpl(mask, row, column); }

void QrSymbol::applyMask(int mask) {
    if (mask < 0 || mask > 7) return;
    checkShape(*this);
    const auto n = static_cast<std::size_t>(side);
    for (std::size_t r = 0; r < n; ++r) {
        const auto& pattern = maskTable[static_cast<std::size_t>(mask)][r % 12];
        std::uint8_t* row = modules.data() + r * n;
        const std::uint8_t* function = isFunction.data() + r * n;
        for (std::size_t c = 0, phase = 0; c < n; ++c) {
            row[c] ^= static_cast<std::uint8_t>(pattern[phase] & (function[c] ^ 1u));
            if (++phase == 6) phase = 0;
        }
    }
}

int QrSymbol::penaltyScore() const {
    checkShape(*this);
    const auto n = static_cast<std::size_t>(side);
    if (n == 0) return 0;
    const std::uint8_t* m = modules.data();
    int score = 0;
    // Column runs are tracked for all columns at once so the scan stays row-major.
    std::array<int, 177> columnRun{};
    std::vector<int> columnRunLarge;
    int* colRun = columnRun.data();
    if (n > columnRun.size()) {
        columnRunLarge.assign(n, 0);
        colRun = columnRunLarge.data();
    }
    for (std::size_t c = 0; c < n; ++c) colRun[c] = 1;

    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* row = m + r * n;
        int run = 1;
        for (std::size_t c = 1; c < n; ++c) {
            if (row[c] == row[c - 1]) {
                ++run;
                score += run == 5 ? 3 : (run > 5 ? 1 : 0);
            } else {
                run = 1;
            }
        }
        if (r == 0) continue;
        const std::uint8_t* above = row - n;
        for (std::size_t c = 0; c < n; ++c) {
            if (row[c] == above[c]) {
                const int v = ++colRun[c];
                score += v == 5 ? 3 : (v > 5 ? 1 : 0);
            } else {
                colRun[c] = 1;
            }
        }
        for (std::size_t c = 0; c + 1 < n; ++c) {
            const unsigned sum = row[c] + row[c + 1] + above[c] + above[c + 1];
            score += (sum == 0 || sum == 4) ? 3 : 0;
        }
    }
    return score;
}

int chooseAndApplyMask(QrSymbol& s, int version, int level) {
    int best = 0;
    int bestScore = 1'000'000'000;
    for (int mask = 0; mask < 8; ++mask) {
        s.applyMask(mask);
        s.drawFormatBits(level, mask);
        if (version >= 7) s.drawVersionInfo(version);
        const int score = s.penaltyScore();
        if (score < bestScore) {
            best = mask;
            bestScore = score;
        }
        s.applyMask(mask);
    }
    s.applyMask(best);
    s.drawFormatBits(level, best);
    if (version >= 7) s.drawVersionInfo(version);
    return best;
}

}  // namespace qr
