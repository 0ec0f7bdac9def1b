#pragma once
// A bound on the work of one decodeGray call, so that no screen content (a page of codes,
// a grid of finder-like squares, a dense texture) can keep the window waiting.
// Stages charge what they do; once the budget is spent, every stage gives up at once and the
// call ends with no result. Ordinary screens spend a small fraction of it.
#include <cstdint>

namespace qr {

struct WorkBudget {
    // One unit is roughly one cheap step: a module sampled, a candidate compared, a triple weighed.
    // About 0.3 s of work on a current desktop core.
    static constexpr std::int64_t kDecodeUnits = 100'000'000;

    std::int64_t remaining = kDecodeUnits;

    // Charges units; false once the budget is spent (and on every later call).
    bool spend(std::int64_t units) {
        remaining -= units;
        return remaining >= 0;
    }
    bool spent() const { return remaining < 0; }
};

}  // namespace qr
