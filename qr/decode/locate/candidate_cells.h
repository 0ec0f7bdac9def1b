#pragma once
// Candidates filed by position in cells of a few pixels, so that a new hit is compared only with
// the candidates near it instead of with every one so far (a screen of texture may hold
// hundreds of thousands).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qr {

class CandidateCells {
public:
    static constexpr int kCell = 16;

    CandidateCells(int width, int height)
        : columns_(std::max(1, width / kCell + 1)), rows_(std::max(1, height / kCell + 1)) {}

    // Calls visit(i) for every candidate i filed in a cell that meets the square of half-size
    // reach around (x, y), which holds every candidate closer than reach on both axes; or for
    // every candidate, in order, when that is fewer. Returns the number of cells and candidates
    // looked at.
    template <class Visit>
    std::int64_t forEachNear(double x, double y, double reach, Visit visit) const {
        const int x0 = cellOf(x - reach, columns_), x1 = cellOf(x + reach, columns_);
        const int y0 = cellOf(y - reach, rows_), y1 = cellOf(y + reach, rows_);
        const std::int64_t cells = static_cast<std::int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
        const std::int64_t count = static_cast<std::int64_t>(next_.size());
        if (heads_.empty() || cells >= count) {
            for (int i = 0; i < static_cast<int>(count); ++i) visit(i);
            return count;
        }
        std::int64_t work = cells;
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                for (int i = heads_[index(cx, cy)]; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
                    visit(i);
                    ++work;
                }
        return work;
    }

    // Files the next candidate (its index is the number filed before it).
    void insert(double x, double y) {
        if (heads_.empty()) heads_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1);
        const int i = static_cast<int>(next_.size());
        const std::size_t cell = index(cellOf(x, columns_), cellOf(y, rows_));
        next_.push_back(heads_[cell]);
        heads_[cell] = i;
    }

    // Refiles candidate i after it moved from (fromX, fromY) to (x, y).
    void move(int i, double fromX, double fromY, double x, double y) {
        const std::size_t from = index(cellOf(fromX, columns_), cellOf(fromY, rows_));
        const std::size_t to = index(cellOf(x, columns_), cellOf(y, rows_));
        if (from == to) return;
        int* link = &heads_[from];
        while (*link != i) link = &next_[static_cast<std::size_t>(*link)];
        *link = next_[static_cast<std::size_t>(i)];
        next_[static_cast<std::size_t>(i)] = heads_[to];
        heads_[to] = i;
    }

private:
    static int cellOf(double v, int cells) {
        // NaN and far-off coordinates land in the border cells, as do their neighbours.
        if (!(v >= 0)) return 0;
        if (v >= static_cast<double>(cells) * kCell) return cells - 1;
        return std::min(cells - 1, static_cast<int>(v) / kCell);
    }
    std::size_t index(int cx, int cy) const {
        return static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx);
    }

    int columns_, rows_;
    std::vector<int> heads_;  // first candidate of each cell, -1 when none
    std::vector<int> next_;   // the next candidate in the same cell, -1 at the end
};

}  // namespace qr
