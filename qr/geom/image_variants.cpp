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

// Each pixel from itself, the sum of the (2 Radius + 1)^2 window around it cut off at the
// border, and that window's area. Inside, where the whole window is on the image, the area is a
// constant, and dividing by it a multiplication: the divisions took most of the time.
template <int Radius, class Pixel>
GrayImage fromWindows(const GrayImage& gray, const GreySums& table, Pixel pixel) {
    constexpr int kWhole = (2 * Radius + 1) * (2 * Radius + 1);
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - Radius), y1 = std::min(h - 1, y + Radius);
        const std::uint8_t* in = gray.row(y);
        std::uint8_t* to = out.row(y);
        const auto cut = [&](int from, int end) {
            for (int x = from; x < end; ++x) {
                const int x0 = std::max(0, x - Radius), x1 = std::min(w - 1, x + Radius);
                to[x] = pixel(in[x], table.windowSum(x0, y0, x1, y1), (x1 - x0 + 1) * (y1 - y0 + 1));
            }
        };
        if (y1 - y0 != 2 * Radius || w <= 2 * Radius) {
            cut(0, w);
            continue;
        }
        cut(0, Radius);
        const std::uint32_t *top = table.row(y0), *bottom = table.row(y1 + 1);
        for (int x = Radius; x < w - Radius; ++x) {
            const std::uint32_t sum = bottom[x + Radius + 1] - bottom[x - Radius] - top[x + Radius + 1] + top[x - Radius];
            to[x] = pixel(in[x], sum, kWhole);
        }
        cut(w - Radius, w);
    }
    return out;
}

}  // namespace

GrayImage smoothed(const GrayImage& gray, const GreySums& table) {
    return fromWindows<1>(gray, table, [](std::uint8_t, std::uint32_t sum, int area) {
        return static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>(area));
    });
}

GrayImage sharpened(const GrayImage& gray, const GreySums& table) {
    return fromWindows<4>(gray, table, [](std::uint8_t p, std::uint32_t sum, int area) {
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
