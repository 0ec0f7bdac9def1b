#include "qr/decode/binarize.h"

#include <algorithm>

namespace qr {

SummedAreaTable buildSummedAreaTable(const GrayImage& gray) {
    SummedAreaTable table;
    table.width = gray.width;
    table.height = gray.height;
    const std::size_t stride = static_cast<std::size_t>(gray.width) + 1;
    table.sums.assign(stride * (static_cast<std::size_t>(gray.height) + 1), 0);
    for (int y = 0; y < gray.height; ++y) {
        const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(gray.width);
        const std::uint32_t* above = table.sums.data() + static_cast<std::size_t>(y) * stride;
        std::uint32_t* out = table.sums.data() + static_cast<std::size_t>(y + 1) * stride;
        std::uint32_t rowSum = 0;
        for (int x = 0; x < gray.width; ++x) {
            rowSum += row[x];
            out[x + 1] = above[x + 1] + rowSum;
        }
    }
    return table;
}

int windowRadius(int width, int height) { return std::max(15, std::min(width, height) / 8) / 2; }

BinaryImage binarize(const GrayImage& gray, const SummedAreaTable& table, int percent) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    image.pixels.assign(gray.pixels.size(), 0);
    const int w = gray.width, h = gray.height;
    const int r = windowRadius(w, h);
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    const std::uint64_t p = static_cast<std::uint64_t>(percent);
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
        const std::uint32_t* top = table.sums.data() + static_cast<std::size_t>(y0) * stride;
        const std::uint32_t* bottom = table.sums.data() + static_cast<std::size_t>(y1 + 1) * stride;
        const std::uint64_t rows = static_cast<std::uint64_t>(y1 - y0 + 1);
        const std::uint8_t* in = gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const std::uint32_t sum = bottom[x1 + 1] - bottom[x0] - top[x1 + 1] + top[x0];
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            // g * area < floor(sum * p / 100)  <=>  100 * (g * area + 1) <= sum * p
            out[x] = 100 * (in[x] * area + 1) <= sum * p ? 1 : 0;
        }
    }
    return image;
}

}  // namespace qr
