#include "qr/geom/image_variants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qr/geom/grey_view.h"

namespace qr {

GrayImage negativeOf(const GrayImage& gray) {
    GrayImage out = gray;
    for (std::uint8_t& p : out.pixels) p = static_cast<std::uint8_t>(255 - p);
    return out;
}

namespace {

// Each pixel from itself, the sum of the (2 radius + 1)^2 window around it cut off at the
// border, and that window's area.
template <class Pixel>
GrayImage fromWindows(const GrayImage& gray, const GreySums& table, int radius, Pixel pixel) {
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        const std::uint8_t* in = gray.row(y);
        std::uint8_t* to = out.row(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
            to[x] = pixel(in[x], table.windowSum(x0, y0, x1, y1), (x1 - x0 + 1) * (y1 - y0 + 1));
        }
    }
    return out;
}

}  // namespace

GrayImage smoothed(const GrayImage& gray, const GreySums& table) {
    return fromWindows(gray, table, 1, [](std::uint8_t, std::uint32_t sum, int area) {
        return static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>(area));
    });
}

GrayImage sharpened(const GrayImage& gray, const GreySums& table) {
    return fromWindows(gray, table, 4, [](std::uint8_t p, std::uint32_t sum, int area) {
        // p + 1.5 (p - mean), in integers: (5 p area - 3 sum) / (2 area).
        const std::int64_t v = (5 * static_cast<std::int64_t>(p) * area - 3 * static_cast<std::int64_t>(sum)) / (2 * area);
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
    });
}

GrayImage enlarged(const GrayImage& gray) {
    GrayImage out;
    out.width = 2 * gray.width;
    out.height = 2 * gray.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = static_cast<std::uint8_t>(std::lround(bilinear(gray, (x + 0.5) / 2, (y + 0.5) / 2)));
    return out;
}

bool darkFrame(const GrayImage& gray) {
    const int w = gray.width, h = gray.height, band = std::max(1, std::min(w, h) / 50);
    std::uint64_t frame = 0, all = 0, frameCount = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t p = gray.row(y)[x];
            all += p;
            if (x < band || y < band || x >= w - band || y >= h - band) frame += p, ++frameCount;
        }
    return frame * gray.pixels.size() < all * frameCount;
}

}  // namespace qr
