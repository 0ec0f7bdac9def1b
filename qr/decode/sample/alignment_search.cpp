#include "qr/decode/sample/alignment_search.h"

#include <algorithm>
#include <cmath>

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
    const auto score = [&](double i, double j) {
        return alignmentContrast(view, {predicted.at(i, j), predicted.u, predicted.v}) - 0.02 * contrast * std::hypot(i, j);
    };
    double best = -1e9, bi = 0, bj = 0;
    const double steps[3][2] = {{reach, 1.0}, {1.0, 0.25}, {0.25, 0.0625}};
    for (const auto& [span, step] : steps) {
        const double ci = bi, cj = bj;
        const int n = static_cast<int>(std::floor(span / step + 1e-9));
        for (int y = -n; y <= n; ++y)
            for (int x = -n; x <= n; ++x) {
                const double i = ci + x * step, j = cj + y * step;
                const double s = score(i, j);
                if (s > best) best = s, bi = i, bj = j;
            }
    }
    if (best < 0.35 * contrast) return false;
    found = predicted.at(bi, bj);
    return true;
}

}  // namespace qr
