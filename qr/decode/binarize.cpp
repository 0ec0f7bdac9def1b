#include "qr/decode/binarize.h"

#include <algorithm>
#include <array>

namespace qr {

int windowRadius(int width, int height) { return std::max(15, std::min(width, height) / 8) / 2; }

BinaryImage binarize(const GrayImage& gray, int percent) { return binarize(gray, percent, windowRadius(gray.width, gray.height)); }

BinaryImage binarize(const GrayImage& gray, int percent, int radius) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    const int w = gray.width, h = gray.height;
    if (w <= 0 || h <= 0) return image;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const int r = std::max(radius, 0);
    const std::uint64_t p = static_cast<std::uint64_t>(std::max(percent, 0));
    const auto rowOf = [&](int y) { return gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };

    // columns[x] sums column x over the window's rows; prefix[x] sums columns[0..x-1]. Both may
    // wrap modulo 2^32; window sums taken from them stay exact.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0), prefix(static_cast<std::size_t>(w) + 1, 0);
    const std::vector<std::uint8_t> blank(static_cast<std::size_t>(w), 0);
    for (int y = 0; y < (r <= h - 1 ? r : h); ++y) {
        const std::uint8_t* row = rowOf(y);
        for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += row[x];
    }
    // With every window below 168,430 pixels, 100 (g area + 1) and sum * p fit in 32 bits.
    const std::uint64_t largestArea = static_cast<std::uint64_t>(2 * r + 1) * static_cast<std::uint64_t>(2 * r + 1);
    const bool narrow = largestArea < 168000 && p <= 100;
    const std::uint32_t p32 = static_cast<std::uint32_t>(narrow ? p : 0);
    // Below 84,000 pixels per window both sides even fit in 31 bits, and a signed comparison
    // is cheaper than an unsigned one in vector code.
    const bool signed31 = narrow && largestArea < 84000;

    for (int y = 0; y < h; ++y) {
        // Slide the window down one row (the first row only adds) and rebuild the prefix sums.
        const std::uint8_t* entering = y + r <= h - 1 ? rowOf(y + r) : blank.data();
        const std::uint8_t* leaving = y - r - 1 >= 0 ? rowOf(y - r - 1) : blank.data();
        std::uint32_t* cols = columns.data();
        std::uint32_t* sums = prefix.data();
        for (int x = 0; x < w; ++x) cols[x] = cols[x] + entering[x] - leaving[x];
        // Four at a time, so the running sum's chain of additions is a quarter as long.
        std::uint32_t running = 0;
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const std::uint32_t a = cols[x], b = a + cols[x + 1], c = b + cols[x + 2], d = c + cols[x + 3];
            sums[x + 1] = running + a;
            sums[x + 2] = running + b;
            sums[x + 3] = running + c;
            sums[x + 4] = running + d;
            running += d;
        }
        for (; x < w; ++x) {
            running += cols[x];
            sums[x + 1] = running;
        }

        const std::uint64_t rows = static_cast<std::uint64_t>(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
        const std::uint8_t* in = rowOf(y);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const auto general = [&](int x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const std::uint64_t sum = sums[x1 + 1] - sums[x0];
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            // g * area < floor(sum * p / 100)  <=>  100 * (g * area + 1) <= sum * p
            out[x] = 100 * (in[x] * area + 1) <= sum * p ? 1 : 0;
        };
        const int interiorBegin = r, interiorEnd = w - r;  // columns whose window is not cut off
        if (!narrow || interiorBegin >= interiorEnd) {
            for (int x = 0; x < w; ++x) general(x);
            continue;
        }
        // 100 (g area + 1) = g (100 area) + 100: one product per pixel.
        const std::uint32_t area100 = 100u * static_cast<std::uint32_t>(rows) * static_cast<std::uint32_t>(2 * r + 1);
        // Border columns, where the window narrows: the same test, in 32 bits as well.
        const std::uint32_t rows32 = static_cast<std::uint32_t>(rows);
        const auto border = [&](int x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const std::uint32_t columnArea100 = 100u * rows32 * static_cast<std::uint32_t>(x1 - x0 + 1);
            out[x] = in[x] * columnArea100 + 100u <= (sums[x1 + 1] - sums[x0]) * p32 ? 1 : 0;
        };
        for (int x = 0; x < interiorBegin; ++x) border(x);
        if (signed31) {
            for (int x = interiorBegin; x < interiorEnd; ++x)
                out[x] = static_cast<std::int32_t>(in[x] * area100 + 100u) <=
                                 static_cast<std::int32_t>((sums[x + r + 1] - sums[x - r]) * p32)
                             ? 1
                             : 0;
        } else {
            for (int x = interiorBegin; x < interiorEnd; ++x)
                out[x] = in[x] * area100 + 100u <= (sums[x + r + 1] - sums[x - r]) * p32 ? 1 : 0;
        }
        for (int x = interiorEnd; x < w; ++x) border(x);
    }
    return image;
}

int otsuLevel(const std::array<double, 256>& histogram) {
    double total = 0, sumAll = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[static_cast<std::size_t>(i)];
        sumAll += i * histogram[static_cast<std::size_t>(i)];
    }
    double weight = 0, sum = 0, best = -1;
    int level = 127;
    for (int t = 0; t < 255; ++t) {
        weight += histogram[static_cast<std::size_t>(t)];
        sum += t * histogram[static_cast<std::size_t>(t)];
        if (weight == 0) continue;
        if (weight == total) break;
        const double m0 = sum / weight, m1 = (sumAll - sum) / (total - weight);
        const double between = weight * (total - weight) * (m0 - m1) * (m0 - m1);
        if (between > best) best = between, level = t;
    }
    return level;
}

BinaryImage binarizeGlobal(const GrayImage& gray) {
    std::array<double, 256> histogram{};
    for (std::uint8_t p : gray.pixels) histogram[p] += 1;
    const int level = otsuLevel(histogram);
    BinaryImage image{gray.width, gray.height, std::vector<std::uint8_t>(gray.pixels.size(), 0)};
    for (std::size_t i = 0; i < gray.pixels.size(); ++i) image.pixels[i] = gray.pixels[i] <= level ? 1 : 0;
    return image;
}

}  // namespace qr
