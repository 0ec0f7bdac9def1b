#include "qr/geom/grey_sums.h"

#include <algorithm>

#include "qr/geom/sse2.h"

namespace qr {
namespace {

// out[x + 1] = above[x + 1] + row[0] + ... + row[x] for x below w, modulo 2^32. With SSE2
// sixteen pixels a step: their running sums within the step in 16-bit lanes (at most
// 16 * 255), widened and added to the carry and the row above.
void sumRow(const std::uint8_t* row, const std::uint32_t* above, std::uint32_t* out, int w) {
    std::uint32_t rowSum = 0;
    int x = 0;
#if TESMO_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= w; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        __m128i halves[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
        for (__m128i& h : halves) {
            h = _mm_add_epi16(h, _mm_slli_si128(h, 2));
            h = _mm_add_epi16(h, _mm_slli_si128(h, 4));
            h = _mm_add_epi16(h, _mm_slli_si128(h, 8));
        }
        // The second half's sums start from the first half's total, its last lane in every lane.
        const auto total = [](__m128i h) {
            const __m128i high = _mm_shufflehi_epi16(h, 0xff);
            return _mm_unpackhi_epi64(high, high);
        };
        halves[1] = _mm_add_epi16(halves[1], total(halves[0]));
        const __m128i carry = _mm_set1_epi32(static_cast<int>(rowSum));
        const __m128i sums[4] = {_mm_unpacklo_epi16(halves[0], zero), _mm_unpackhi_epi16(halves[0], zero),
                                 _mm_unpacklo_epi16(halves[1], zero), _mm_unpackhi_epi16(halves[1], zero)};
        for (int k = 0; k < 4; ++k) {
            const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x + 1 + 4 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 1 + 4 * k), _mm_add_epi32(up, _mm_add_epi32(sums[k], carry)));
        }
        rowSum += static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(sums[3], 0xff)));
    }
#endif
    for (; x < w; ++x) {
        rowSum += row[x];
        out[x + 1] = above[x + 1] + rowSum;
    }
}

}  // namespace

GreySums buildGreySums(const GrayImage& gray) {
    GreySums table;
    table.width = gray.width;
    table.height = gray.height;
    const std::size_t stride = static_cast<std::size_t>(std::max(gray.width, 0)) + 1;
    table.sums = std::make_unique_for_overwrite<std::uint32_t[]>(stride * (static_cast<std::size_t>(std::max(gray.height, 0)) + 1));
    std::fill(table.sums.get(), table.sums.get() + stride, 0u);
    for (int y = 0; y < gray.height; ++y) {
        std::uint32_t* out = table.sums.get() + static_cast<std::size_t>(y + 1) * stride;
        out[0] = 0;
        sumRow(gray.row(y), out - stride, out, gray.width);
    }
    return table;
}

}  // namespace qr
