#include "qr/decode/binarize.h"

#include <algorithm>
#include <array>

namespace qr {

int windowRadius(int width, int height) { return std::max(15, std::min(width, height) / 8) / 2; }

BinaryImage binarize(const GrayImage& gray, int percent) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    const int w = gray.width, h = gray.height;
    if (w <= 0 || h <= 0) return image;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const int r = windowRadius(w, h);
    const std::uint64_t p = static_cast<std::uint64_t>(std::max(percent, 0));
    const auto rowOf = [&](int y) { return gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };

    // columns[x] sums column x over the window's rows; prefix[x] sums columns[0..x-1]. Both may
    // wrap modulo 2^32; window sums taken from them stay exact.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0), prefix(static_cast<std::size_t>(w) + 1, 0);
    for (int y = 0; y <= std::min(h - 1, r); ++y) {
        const std::uint8_t* row = rowOf(y);
        for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += row[x];
    }
    std::array<std::uint64_t, 256> interiorLimit{};
    std::uint64_t limitArea = 0;
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            if (y + r <= h - 1) {
                const std::uint8_t* row = rowOf(y + r);
                for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += row[x];
            }
            if (y - r - 1 >= 0) {
                const std::uint8_t* row = rowOf(y - r - 1);
                for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] -= row[x];
            }
        }
        for (int x = 0; x < w; ++x) prefix[static_cast<std::size_t>(x) + 1] = prefix[static_cast<std::size_t>(x)] + columns[static_cast<std::size_t>(x)];

        const std::uint64_t rows = static_cast<std::uint64_t>(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
        const std::uint8_t* in = rowOf(y);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const auto general = [&](int x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const std::uint64_t sum = prefix[static_cast<std::size_t>(x1) + 1] - prefix[static_cast<std::size_t>(x0)];
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            // g * area < floor(sum * p / 100)  <=>  100 * (g * area + 1) <= sum * p
            out[x] = 100 * (in[x] * area + 1) <= sum * p ? 1 : 0;
        };
        const int interiorBegin = r, interiorEnd = w - r;  // columns whose window is not cut off
        if (interiorBegin >= interiorEnd || p == 0) {
            for (int x = 0; x < w; ++x) general(x);
            continue;
        }
        // Inside, the area is fixed for the row, so the test becomes sum >= ceil(100 (g area + 1) / p).
        const std::uint64_t area = rows * static_cast<std::uint64_t>(2 * r + 1);
        if (area != limitArea) {  // only the rows near the top and bottom change it
            for (unsigned g = 0; g < 256; ++g) interiorLimit[g] = (100 * (g * area + 1) + p - 1) / p;
            limitArea = area;
        }
        for (int x = 0; x < interiorBegin; ++x) general(x);
        const std::uint32_t* sums = prefix.data();
        for (int x = interiorBegin; x < interiorEnd; ++x)
            out[x] = static_cast<std::uint64_t>(sums[x + r + 1] - sums[x - r]) >= interiorLimit[in[x]] ? 1 : 0;
        for (int x = interiorEnd; x < w; ++x) general(x);
    }
    return image;
}

}  // namespace qr
