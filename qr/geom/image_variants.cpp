#include "qr/geom/image_variants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "qr/geom/grey_view.h"
#include "qr/geom/sse2.h"

namespace qr {

GrayImage negativeOf(const GrayImage& gray) {
    GrayImage out = gray;
    for (std::uint8_t& p : out.pixels) p = static_cast<std::uint8_t>(255 - p);
    return out;
}

namespace {

// The smoothed image: the mean of the 3 x 3 window.
struct Smooth {
    static constexpr int kRadius = 1;
    static std::uint8_t pixel(std::uint8_t, std::uint32_t sum, int area) { return static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>(area)); }
#if TESMO_SSE2
    static __m128i four(__m128i, __m128i sum) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(9))); }
#endif
};

// The sharpened image: p + 1.5 (p - mean) over the 9 x 9 window, in integers
// (5 p area - 3 sum) / (2 area), clamped to greys.
struct Sharpen {
    static constexpr int kRadius = 4;
    static std::uint8_t pixel(std::uint8_t p, std::uint32_t sum, int area) {
        const std::int64_t v = (5 * static_cast<std::int64_t>(p) * area - 3 * static_cast<std::int64_t>(sum)) / (2 * area);
        return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
    }
#if TESMO_SSE2
    // The packing to bytes clamps.
    static __m128i four(__m128i p, __m128i sum) {
        // 405 p - 3 sum, 405 = 256 + 128 + 16 + 4 + 1.
        const __m128i high = _mm_add_epi32(_mm_slli_epi32(p, 8), _mm_slli_epi32(p, 7));
        const __m128i low = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(p, 4), _mm_slli_epi32(p, 2)), p);
        const __m128i scaled = _mm_sub_epi32(_mm_add_epi32(high, low), _mm_add_epi32(_mm_slli_epi32(sum, 1), sum));
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(scaled), _mm_set1_ps(162)));
    }
#endif
};

// Each pixel from itself, the sum of the (2 kRadius + 1)^2 window around it cut off at the
// border, and that window's area. Inside, where the whole window is on the image, the area is a
// constant, and dividing by it a multiplication: the divisions took most of the time. With
// SSE2 four pixels a step there: the quotients of integers below 2^24 by the area, in single
// precision and truncated, are the integer ones (a quotient that is no integer lies at least
// 1 / (2 area) from one, far beyond the rounding of one division).
template <class Rule>
GrayImage fromWindows(const GrayImage& gray, const GreySums& table) {
    constexpr int r = Rule::kRadius, kWhole = (2 * r + 1) * (2 * r + 1);
    GrayImage out = gray;
    const int w = gray.width, h = gray.height;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
        const std::uint8_t* in = gray.row(y);
        std::uint8_t* to = out.row(y);
        const auto cut = [&](int from, int end) {
            for (int x = from; x < end; ++x) {
                const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
                to[x] = Rule::pixel(in[x], table.windowSum(x0, y0, x1, y1), (x1 - x0 + 1) * (y1 - y0 + 1));
            }
        };
        if (y1 - y0 != 2 * r || w <= 2 * r) {
            cut(0, w);
            continue;
        }
        cut(0, r);
        const std::uint32_t *top = table.row(y0), *bottom = table.row(y1 + 1);
        int x = r;
#if TESMO_SSE2
        const auto load = [](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= w - r; x += 4) {
            const __m128i sum = _mm_sub_epi32(_mm_add_epi32(load(bottom + x + r + 1), load(top + x - r)),
                                              _mm_add_epi32(load(bottom + x - r), load(top + x + r + 1)));
            std::int32_t bytes;
            std::memcpy(&bytes, in + x, 4);
            const __m128i p = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            const __m128i v = Rule::four(p, sum);
            bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), zero));
            std::memcpy(to + x, &bytes, 4);
        }
#endif
        for (; x < w - r; ++x) {
            const std::uint32_t sum = bottom[x + r + 1] - bottom[x - r] - top[x + r + 1] + top[x - r];
            to[x] = Rule::pixel(in[x], sum, kWhole);
        }
        cut(w - r, w);
    }
    return out;
}

}  // namespace

GrayImage smoothed(const GrayImage& gray, const GreySums& table) { return fromWindows<Smooth>(gray, table); }

GrayImage sharpened(const GrayImage& gray, const GreySums& table) { return fromWindows<Sharpen>(gray, table); }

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
