#pragma once
// Error-correction levels.
#include <cstdint>

namespace qr {

// The index equals the two-bit level field of the format information.
enum class EccLevel : std::int32_t { M = 0, L = 1, H = 2, Q = 3 };

constexpr int kLevelCount = 4;

// "M", "L", "H" or "Q" for a level index 0..3; "" for any other.
constexpr const char* levelName(int level) {
    constexpr const char* names[kLevelCount] = {"M", "L", "H", "Q"};
    return level >= 0 && level < kLevelCount ? names[level] : "";
}

}  // namespace qr
