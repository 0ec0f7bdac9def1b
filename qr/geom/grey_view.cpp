/*
 * Reads a grey image at fractional positions. A point sample blends up to four neighbouring
 * pixels, while a window mean takes four reads of the running sums, so its cost does not grow with
 * the radius.
 */
#include "qr/geom/grey_view.h"

#include <algorithm>
#include <cmath>

namespace qr {

double bilinear(const GrayImage& gray, double x, double y) {
    const int w = gray.width, h = gray.height;
    // Pixel 0 has its centre at 0.5: x = 2.25 gives fx = 1.75, so pixels 1 and 2 weigh 0.25 and
    // 0.75. The clamp needs a non-empty image.
    const double fx = std::clamp(x - 0.5, 0.0, w - 1.0), fy = std::clamp(y - 0.5, 0.0, h - 1.0);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double tx = fx - x0, ty = fy - y0;
    const auto px = [&](int xx, int yy) { return static_cast<double>(gray.at(xx, yy)); };
    const double top = px(x0, y0) + (px(x1, y0) - px(x0, y0)) * tx;
    const double bottom = px(x0, y1) + (px(x1, y1) - px(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

double GreyView::meanAround(double x, double y, double radius) const {
    const int w = gray.width, h = gray.height;
    const int x0 = std::clamp(static_cast<int>(std::floor(x - radius)), 0, w - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor(x + radius)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(y - radius)), 0, h - 1);
    const int y1 = std::clamp(static_cast<int>(std::floor(y + radius)), 0, h - 1);
    // Dividing by the clipped window's area keeps means at the border unbiased.
    return static_cast<double>(table.windowSum(x0, y0, x1, y1)) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1));
}

}  // namespace qr
