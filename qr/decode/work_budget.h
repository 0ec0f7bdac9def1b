#pragma once
// A bound on the work of one decode call, so that no screen content (a page of codes, a grid of
// finder-like squares, a dense texture) can keep the window waiting. Every stage charges what it
// does: thresholding passes by the pixel, finder searches by the run and the hit, candidate
// bookkeeping by the comparison, triples, grids by the module. Once the budget is spent, every
// stage gives up at once and the call ends with no result. Ordinary screens spend a small part.
#include <cstdint>

namespace qr {

class WorkBudget {
public:
    // One unit is roughly one nanosecond of a current desktop core: a pixel thresholded, a run
    // scanned, a candidate compared. The base lets small selections run every pass of the
    // harder search, enlarged too; per pixel, a full-HD image gets about 0.2 s of work, a 4K
    // one 0.4 s, an 8K one 1.1 s, whatever it shows.
    static constexpr std::int64_t kBaseUnits = 150'000'000;
    static constexpr std::int64_t kUnitsPerPixel = 30;

    explicit WorkBudget(std::int64_t units) : remaining_(units) {}
    static WorkBudget forImage(int width, int height) {
        const std::int64_t pixels = width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
        return WorkBudget(kBaseUnits + kUnitsPerPixel * pixels);
    }

    // Charges units; false once the budget is spent (and on every later call).
    bool spend(std::int64_t units) {
        remaining_ -= units;
        return remaining_ >= floor_;
    }
    bool spent() const { return remaining_ < floor_; }
    std::int64_t remaining() const { return remaining_; }
    // What the stages running now may still spend, without what is kept back for later ones.
    std::int64_t available() const { return remaining_ > floor_ ? remaining_ - floor_ : 0; }

    // Keeps units back from the stages run while it lives: they see the budget spent once only
    // that much is left, and the stages after them still get it.
    class Reserve {
    public:
        Reserve(WorkBudget& budget, std::int64_t units) : budget_(budget), saved_(budget.floor_) {
            budget_.floor_ = saved_ + units;
        }
        ~Reserve() { budget_.floor_ = saved_; }
        Reserve(const Reserve&) = delete;
        Reserve& operator=(const Reserve&) = delete;

    private:
        WorkBudget& budget_;
        std::int64_t saved_;
    };

private:
    std::int64_t remaining_;
    std::int64_t floor_ = 0;
};

}  // namespace qr
