#include "qr/geom/binarize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace qr {

int windowRadius(int width, int height) { return std::max(15, std::min(width, height) / 8) / 2; }

namespace {

// Row offsets from a width held in a register: the image's own accessor reads its width again
// after every store to the output, and this pass ran about a third slower with it.
std::size_t indexOf(int x, int y, int w) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); }

// Any window and percent: column and prefix sums in 32 bits as in the fast path (exact while a
// window's sum fits), the test in 64.
void thresholdAnyWindow(const GrayImage& gray, int r, std::uint64_t p, BinaryImage& image) {
    const int w = gray.width, h = gray.height;
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0), prefix(static_cast<std::size_t>(w) + 1, 0);
    for (int y = 0; y < std::min(r, h); ++y)
        for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += gray.at(x, y);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (y + r <= h - 1) columns[static_cast<std::size_t>(x)] += gray.at(x, y + r);
            if (y - r - 1 >= 0) columns[static_cast<std::size_t>(x)] -= gray.at(x, y - r - 1);
            prefix[static_cast<std::size_t>(x) + 1] = prefix[static_cast<std::size_t>(x)] + columns[static_cast<std::size_t>(x)];
        }
        const std::uint64_t rows = static_cast<std::uint64_t>(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            const std::uint64_t sum = prefix[static_cast<std::size_t>(x1) + 1] - prefix[static_cast<std::size_t>(x0)];
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            // g * area < floor(sum * p / 100)  <=>  100 * (g * area + 1) <= sum * p
            image.at(x, y) = 100 * (gray.at(x, y) * area + 1) <= sum * p ? 1 : 0;
        }
    }
}

// The usual case: percent at most 100 and windows below 168,000 pixels. The test is taken as
// m (g area + 1) <= sum * q with m = 100 / d and q = p / d for d = gcd(100, p), which keeps
// both sides within 32 bits there, and within 31, where a signed comparison is cheaper in vector
// code, at 80, 88, 94 and 100 % for all those windows.
template <bool Signed>
void thresholdSmallWindow(const GrayImage& gray, int r, std::uint32_t p, std::uint32_t m, BinaryImage& image) {
    const int w = gray.width, h = gray.height;
    const auto rowOf = [&](int y) { return gray.pixels.data() + indexOf(0, y, w); };
    // columns[x] holds p times the sum of column x over the window's rows, so that window sums
    // come out already multiplied by p. sums[i] is the sum of columns left of i - r, clamped to
    // the image, so that every pixel's window sum is sums[x + 2r + 1] - sums[x], also at the
    // borders. Both may wrap modulo 2^32; the differences stay exact.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(r) + 2, 0);
    // m times the window's width at each column; times the row count per row.
    std::vector<std::uint32_t> widths(static_cast<std::size_t>(w));
    std::vector<std::uint16_t> factorsLow(static_cast<std::size_t>(w)), factorsHigh(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) widths[static_cast<std::size_t>(x)] = m * static_cast<std::uint32_t>(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
    const std::vector<std::uint8_t> blank(static_cast<std::size_t>(w), 0);
    const std::int16_t p16 = static_cast<std::int16_t>(p);
    for (int y = 0; y < std::min(r, h); ++y) {
        const std::uint8_t* row = rowOf(y);
        for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += static_cast<std::uint32_t>(row[x] * p16);
    }
    int factorRows = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* entering = y + r <= h - 1 ? rowOf(y + r) : blank.data();
        const std::uint8_t* leaving = y - r - 1 >= 0 ? rowOf(y - r - 1) : blank.data();
        std::uint32_t* cols = columns.data();
        // p (entering - leaving) lies within +-25,500: 16-bit lanes.
        for (int x = 0; x < w; ++x)
            cols[x] += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>((entering[x] - leaving[x]) * p16)));
        std::uint32_t* s = sums.data() + r + 1;
        // One chain of additions, written out four to an iteration: the loop of one was as
        // fast only when the compiler happened to align it well.
        std::uint32_t running = 0;
        int i = 0;
        for (; i + 4 <= w; i += 4) {
            running += cols[i];
            s[i] = running;
            running += cols[i + 1];
            s[i + 1] = running;
            running += cols[i + 2];
            s[i + 2] = running;
            running += cols[i + 3];
            s[i + 3] = running;
        }
        for (; i < w; ++i) {
            running += cols[i];
            s[i] = running;
        }
        std::fill(s + w, sums.data() + sums.size(), running);

        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        if (rows != factorRows) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t factor = widths[static_cast<std::size_t>(x)] * static_cast<std::uint32_t>(rows);
                factorsLow[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(factor);
                factorsHigh[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(factor >> 16);
            }
            factorRows = rows;
        }
        const std::uint8_t* in = rowOf(y);
        std::uint8_t* out = image.pixels.data() + indexOf(0, y, w);
        const std::uint16_t* fl = factorsLow.data();
        const std::uint16_t* fh = factorsHigh.data();
        const std::uint32_t* lo = sums.data();
        const std::uint32_t* hi = sums.data() + 2 * r + 1;
        for (int x = 0; x < w; ++x) {
            // g f in 16-bit multiplications: f's high half is below 2^7, so g times it fits.
            const std::uint16_t g = in[x];
            const std::uint32_t product = static_cast<std::uint32_t>(g) * fl[x] + (static_cast<std::uint32_t>(static_cast<std::uint16_t>(g * fh[x])) << 16);
            const std::uint32_t left = product + m, right = hi[x] - lo[x];
            if constexpr (Signed)
                out[x] = static_cast<std::int32_t>(left) <= static_cast<std::int32_t>(right) ? 1 : 0;
            else
                out[x] = left <= right ? 1 : 0;
        }
    }
}

}  // namespace

BinaryImage binarize(const GrayImage& gray, int percent) { return binarize(gray, percent, windowRadius(gray.width, gray.height)); }

BinaryImage binarize(const GrayImage& gray, int percent, int radius) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    const int w = gray.width, h = gray.height;
    if (w <= 0 || h <= 0) return image;
    // A buffer too short for its size gives an empty image rather than a read past its end.
    if (gray.pixels.size() / static_cast<std::size_t>(w) < static_cast<std::size_t>(h)) return BinaryImage{};
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    // A window reaching past every border already covers the image; a larger radius changes
    // nothing but would overflow the row arithmetic.
    const int r = std::min(std::max(radius, 0), std::max(w, h));
    const std::uint64_t p = static_cast<std::uint64_t>(std::max(percent, 0));
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(r) + 1, largestArea = side * side;
    const std::uint64_t d = std::gcd(std::uint64_t{100}, p), m = 100 / d, q = p / d;
    const std::uint64_t largest = std::max(m * (255 * largestArea + 1), q * 255 * largestArea);
    if (p > 100 || largestArea >= 168000)
        thresholdAnyWindow(gray, r, p, image);
    else if (largest < (std::uint64_t{1} << 31))
        thresholdSmallWindow<true>(gray, r, static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(m), image);
    else
        thresholdSmallWindow<false>(gray, r, static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(m), image);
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
    // Counted in four integer tables, so that runs of one grey value do not wait on each other's
    // increments; the counts are exact in doubles.
    const std::size_t n = gray.pixels.size();
    const std::uint8_t* in = gray.pixels.data();
    std::vector<std::uint32_t> counts(4 * 256, 0);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[in[i]];
        ++counts[256 + in[i + 1]];
        ++counts[512 + in[i + 2]];
        ++counts[768 + in[i + 3]];
    }
    for (; i < n; ++i) ++counts[in[i]];
    std::array<double, 256> histogram{};
    for (std::size_t v = 0; v < 256; ++v)
        histogram[v] = static_cast<double>(static_cast<std::uint64_t>(counts[v]) + counts[256 + v] + counts[512 + v] + counts[768 + v]);
    const std::uint8_t level = static_cast<std::uint8_t>(otsuLevel(histogram));
    BinaryImage image{gray.width, gray.height, std::vector<std::uint8_t>(n, 0)};
    std::uint8_t* out = image.pixels.data();
    for (std::size_t k = 0; k < n; ++k) out[k] = in[k] <= level ? 1 : 0;
    return image;
}

}  // namespace qr
