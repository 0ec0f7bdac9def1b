#pragma once
// Reading a grey image between its pixels: bilinear samples and window means.
#include <algorithm>
#include <cmath>

#include "qr/geom/grey_sums.h"
#include "qr/geom/image.h"

namespace qr {

// The grey value at (x, y), pixel centres at half-integer coordinates, interpolated
// bilinearly and clamped at the border. Inline: the samplers call it millions of times an image.
inline double bilinear(const GrayImage& gray, double x, double y) {
    const int w = gray.width, h = gray.height;
    const double fx = std::clamp(x - 0.5, 0.0, w - 1.0), fy = std::clamp(y - 0.5, 0.0, h - 1.0);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int dx = x0 + 1 < w ? 1 : 0;
    const double tx = fx - x0, ty = fy - y0;
    const std::uint8_t* upper = gray.row(y0) + x0;
    const std::uint8_t* lower = y0 + 1 < h ? upper + w : upper;
    const double p00 = upper[0], p10 = upper[dx], p01 = lower[0], p11 = lower[dx];
    const double top = p00 + (p10 - p00) * tx;
    const double bottom = p01 + (p11 - p01) * tx;
    return top + (bottom - top) * ty;
}

// The grey image and its running sums.
struct GreyView {
    const GrayImage& gray;
    const GreySums& table;
    double sample(double x, double y) const { return bilinear(gray, x, y); }
    // The mean over the square window, cut at the border.
    double meanAround(double x, double y, double radius) const {
        const int w = gray.width, h = gray.height;
        const int x0 = std::clamp(static_cast<int>(std::floor(x - radius)), 0, w - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor(x + radius)), 0, w - 1);
        const int y0 = std::clamp(static_cast<int>(std::floor(y - radius)), 0, h - 1);
        const int y1 = std::clamp(static_cast<int>(std::floor(y + radius)), 0, h - 1);
        return static_cast<double>(table.windowSum(x0, y0, x1, y1)) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1));
    }
};

}  // namespace qr
