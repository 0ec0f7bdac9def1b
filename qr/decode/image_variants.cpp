/*
 * Derives altered copies of a grey image for further search attempts, and tells whether its border
 * is darker than the whole. The source image is left unchanged. The two neighbourhood filters take
 * each window's sum from four entries of a GreySums table, so their cost per pixel does not grow
 * with the window; the table must belong to the same image and have one more column and row than
 * it.
 */
#include "qr/decode/image_variants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qr {

GrayImage negativeOf(const GrayImage& gray) {
    GrayImage out = gray;
    for (std::uint8_t& p : out.pixels) p = static_cast<std::uint8_t>(255 - p);
    return out;
}

// Replaces each pixel by the mean of its 3 by 3 neighbourhood, rounded down. At the edges the
// window shrinks, to four pixels in a corner, and the divisor shrinks with it.
GrayImage smoothed(const GrayImage& gray, const GreySums& table) {
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    const auto t = [&](int x, int y) { return table.sums[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - 1), y1 = std::min(h - 1, y + 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - 1), x1 = std::min(w - 1, x + 1);
            // The window's far sides are inclusive, hence the + 1. Intermediate differences may
            // wrap, but unsigned arithmetic still ends at the right sum.
            const std::uint32_t sum = t(x1 + 1, y1 + 1) - t(x0, y1 + 1) - t(x1 + 1, y0) + t(x0, y0);
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>((x1 - x0 + 1) * (y1 - y0 + 1)));
        }
    }
    return out;
}

GrayImage sharpened(const GrayImage& gray, const GreySums& table) {
    constexpr int kRadius = 4;
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    const auto t = [&](int x, int y) { return table.sums[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - kRadius), y1 = std::min(h - 1, y + kRadius);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - kRadius), x1 = std::min(w - 1, x + kRadius);
            const std::uint32_t sum = t(x1 + 1, y1 + 1) - t(x0, y1 + 1) - t(x1 + 1, y0) + t(x0, y0);
            const int area = (x1 - x0 + 1) * (y1 - y0 + 1);
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            // p + 1.5 (p - mean), in integers: (5 p area - 3 sum) / (2 area).
            const std::int64_t p = gray.pixels[at];
            // With p = 100, area 81 and sum 6480 (mean 80) this is (40500 - 19440) / 162 = 130.
            // The sum is widened to a signed type because the difference can be negative, which
            // the clamp then turns into 0.
            const std::int64_t v = (5 * p * area - 3 * static_cast<std::int64_t>(sum)) / (2 * area);
            out.pixels[at] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
        }
    }
    return out;
}

GrayImage enlarged(const GrayImage& gray) {
    GrayImage out;
    out.width = 2 * gray.width;
    out.height = 2 * gray.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    GreySums none;
    const GreyView view{gray, none};
    // Output pixel centres are mapped back to source coordinates: columns 0 and 1 sample at 0.25
    // and 0.75, either side of source pixel 0's centre.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::lround(view.sample((x + 0.5) / 2, (y + 0.5) / 2)));
    return out;
}

bool darkFrame(const GrayImage& gray) {
    // The border is a fiftieth of the shorter side, at least one pixel: 10 for a 640 by 500 image.
    const int w = gray.width, h = gray.height, band = std::max(1, std::min(w, h) / 50);
    std::uint64_t frame = 0, all = 0, frameCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t p = gray.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            all += p;
            if (x < band || y < band || x >= w - band || y >= h - band) frame += p, ++frameCount;
        }
    // Compares the two means by cross-multiplying, which avoids dividing by zero: an empty image
    // gives false, as does a uniform one.
    return frame * gray.pixels.size() < all * frameCount;
}

}  // namespace qr
