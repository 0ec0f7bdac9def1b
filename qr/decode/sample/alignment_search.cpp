#include "qr/decode/sample/alignment_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qr {

double alignmentContrast(const GreyView& view, const ModuleFrame& frame) {
    double darkSum = 0, lightSum = 0;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            const Point p = frame.at(i, j);
            const double g = view.sample(p.x, p.y);
            if (std::max(std::abs(i), std::abs(j)) == 1) lightSum += g;
            else darkSum += g;
        }
    return lightSum / 8 - darkSum / 17;
}

namespace {

// The points alignmentContrast adds, the light ring's eight first, each ring in the order the
// loop there takes them, so that both sums come to the same bits.
struct Offsets {
    int i[25], j[25];
    constexpr Offsets() : i(), j() {
        int light = 0, dark = 8;
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x) {
                const bool ring = (x >= -1 && x <= 1 && y >= -1 && y <= 1) && !(x == 0 && y == 0);
                int& k = ring ? light : dark;
                i[k] = x, j[k] = y, ++k;
            }
    }
};
constexpr Offsets kOffsets;

// Whether the pattern centred at the frame's origin scores above floor, less the penalty; its
// score then in score, the same bits as alignmentContrast less the penalty. Samples are never
// negative, so the dark sum only grows as its samples are added: once the score with the
// dark sum so far is not above floor, the whole cannot be, and the rest is not sampled.
bool scoresAbove(const GreyView& view, const ModuleFrame& frame, double penalty, double floor, double& score) {
    double lightSum = 0, darkSum = 0;
    for (int k = 0; k < 8; ++k) {
        const Point p = frame.at(kOffsets.i[k], kOffsets.j[k]);
        lightSum += view.sample(p.x, p.y);
    }
    const double light = lightSum / 8;
    for (int k = 8; k < 25; ++k) {
        const Point p = frame.at(kOffsets.i[k], kOffsets.j[k]);
        darkSum += view.sample(p.x, p.y);
        if (light - darkSum / 17 - penalty <= floor) return false;
    }
    score = light - darkSum / 17 - penalty;
    return score > floor;
}

}  // namespace

void raiseAlignmentPeak(const GreyView& view, const ModuleFrame& predicted, double ci, double cj, int n, double step,
                        double weight, AlignmentPeak& peak) {
    // Raises the peak to the candidate when it scores above.
    const auto consider = [&](double i, double j) {
        double s;
        if (scoresAbove(view, {predicted.at(i, j), predicted.u, predicted.v}, weight * std::hypot(i, j), peak.score, s))
            peak = {s, i, j};
    };
    // Neighbouring candidates a whole module apart share their samples but for rounding. Where
    // they do, the samples are taken once on a lattice and each candidate's score estimated from
    // them; only a candidate whose estimate comes near the peak is scored exactly. While every
    // term stays below 1e7, a lattice point and the candidate's own sample differ by a few 1e-8
    // pixels, and a sample moves at most 255 grey levels a pixel, so an estimate lies within
    // about 1e-5 of the exact score: one below the peak by the margin, a hundred times that,
    // cannot beat it.
    constexpr double kMargin = 1e-3;
    const int perModule = static_cast<int>(std::lround(1 / step));
    const int half = n + 2 * perModule, across = 2 * half + 1, candidates = (2 * n + 1) * (2 * n + 1);
    const double axes = std::abs(predicted.u.x) + std::abs(predicted.u.y) + std::abs(predicted.v.x) + std::abs(predicted.v.y);
    const double magnitude = std::abs(predicted.origin.x) + std::abs(predicted.origin.y) +
                             (std::abs(ci) + std::abs(cj) + 2 * (half * step + 2)) * axes;
    const bool shared = perModule >= 1 && perModule * step == 1.0 && 3 * across * across < 25 * candidates && magnitude <= 1e7;
    if (!shared) {
        for (int y = -n; y <= n; ++y)
            for (int x = -n; x <= n; ++x) consider(ci + x * step, cj + y * step);
        return;
    }
    std::vector<double> lattice(static_cast<std::size_t>(across) * static_cast<std::size_t>(across));
    for (int b = -half, k = 0; b <= half; ++b)
        for (int a = -half; a <= half; ++a, ++k) {
            const Point p = predicted.at(ci + a * step, cj + b * step);
            lattice[static_cast<std::size_t>(k)] = view.sample(p.x, p.y);
        }
    const auto at = [&](int a, int b) { return lattice[static_cast<std::size_t>((b + half) * across + a + half)]; };
    for (int y = -n; y <= n; ++y)
        for (int x = -n; x <= n; ++x) {
            const double i = ci + x * step, j = cj + y * step;
            double darkSum = 0, lightSum = 0;
            for (int dj = -2; dj <= 2; ++dj)
                for (int di = -2; di <= 2; ++di) {
                    const double g = at(x + di * perModule, y + dj * perModule);
                    if (std::max(std::abs(di), std::abs(dj)) == 1) lightSum += g;
                    else darkSum += g;
                }
            // A penalty never raises a score: most candidates fall short before it is worked out.
            const double estimate = lightSum / 8 - darkSum / 17;
            if (weight >= 0 && estimate + kMargin <= peak.score) continue;
            if (estimate - weight * std::hypot(i, j) + kMargin > peak.score) consider(i, j);
        }
}

// Points scored (every module, then two finer passes of 81), 25 bilinear samples each, about
// 5 units a sample.
std::int64_t alignmentCost(double reach) {
    const std::int64_t across = 2 * static_cast<std::int64_t>(reach) + 1;
    return 125 * (across * across + 162);
}

bool findAlignment(const GreyView& view, const Homography& h, int side, double contrast, double reach, Point& found) {
    ModuleFrame predicted;
    if (!localFrame(h, side - 6.5, side - 6.5, predicted)) return false;
    // Nearer the prediction wins ties: data modules can imitate the pattern far off.
    AlignmentPeak peak;
    const double steps[3][2] = {{reach, 1.0}, {1.0, 0.25}, {0.25, 0.0625}};
    for (const auto& [span, step] : steps) {
        const int n = static_cast<int>(std::floor(span / step + 1e-9));
        raiseAlignmentPeak(view, predicted, peak.i, peak.j, n, step, 0.02 * contrast, peak);
    }
    if (peak.score < 0.35 * contrast) return false;
    found = predicted.at(peak.i, peak.j);
    return true;
}

}  // namespace qr
