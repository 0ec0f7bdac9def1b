#pragma once
// The runs of one row of a binary image, as the finder scans walk them: the pixels where the
// darkness changes, found sixty-four at a time, and the windows of five runs that start on a
// dark one, which the scans test for finder ratios.
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qr/geom/sse2.h"

namespace qr {

// Bit i set where byte i of the 64 at p has a bit of mask (a dark pixel): the portable way, eight
// bytes at a time, bit 7 of each byte set when the byte is not zero and gathered into one byte by
// a multiply (byte i to bit 56 + i).
inline std::uint64_t blockDarkBitsPortable(const std::uint8_t* p, std::uint8_t mask = 0xff) {
    constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7full, ones = 0x0101010101010101ull;
    const std::uint64_t masks = ones * mask;
    std::uint64_t dark = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t v = 0;
        for (int k = 7; k >= 0; --k) v = (v << 8) | p[8 * i + k];
        v &= masks;
        const std::uint64_t marks = ((((v & lows) + lows) | v) >> 7) & ones;
        dark |= ((marks * 0x0102040810204080ull) >> 56) << (8 * i);
    }
    return dark;
}

#if TESMO_SSE2
// The same from four vector compares.
inline std::uint64_t blockDarkBits(const std::uint8_t* p, std::uint8_t mask = 0xff) {
    const __m128i zero = _mm_setzero_si128(), masks = _mm_set1_epi8(static_cast<char>(mask));
    std::uint64_t light = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), masks);
        light |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
    }
    return ~light;
}

// Whether the 64 pixels at p are all dark (dark) or all light: a uniform stretch, told by
// fewer instructions than its bits.
inline bool uniformBlock(const std::uint8_t* p, bool dark, std::uint8_t mask = 0xff) {
    const __m128i masks = _mm_set1_epi8(static_cast<char>(mask));
    const __m128i v0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), masks);
    const __m128i v1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), masks);
    const __m128i v2 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), masks);
    const __m128i v3 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), masks);
    const __m128i zero = _mm_setzero_si128();
    if (dark) {
        const __m128i least = _mm_min_epu8(_mm_min_epu8(v0, v1), _mm_min_epu8(v2, v3));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) == 0;
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xffff;
}
inline void prefetch(const std::uint8_t* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }
#else
inline std::uint64_t blockDarkBits(const std::uint8_t* p, std::uint8_t mask = 0xff) { return blockDarkBitsPortable(p, mask); }

inline void prefetch(const std::uint8_t*) {}

inline bool uniformBlock(const std::uint8_t* p, bool dark, std::uint8_t mask = 0xff) {
    if (dark) return blockDarkBitsPortable(p, mask) == ~std::uint64_t{0};
    std::uint64_t any = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t v;
        std::memcpy(&v, p + 8 * i, 8);
        any |= v;
    }
    return (any & 0x0101010101010101ull * mask) == 0;
}
#endif

// The runs of one row: edges()[0] = 0, edges()[k] the first pixel of run k, edges()[runs()] the
// row's width. Run k is dark when k has the parity of firstDark(). Read row after row into one.
class RowRuns {
public:
    explicit RowRuns(int width)
        : edges_(static_cast<std::size_t>(width) + 2), marks_(static_cast<std::size_t>(width) / 2 + 1) {}

    // next: the row the scan reads after this one, fetched into the cache meanwhile (or null).
    // mask: the bits of a byte that make its pixel dark (the image's plane).
    void read(const std::uint8_t* row, int width, const std::uint8_t* next = nullptr, std::uint8_t mask = 0xff) {
        int* out = edges_.data() + 1;
        int n = 0;
        if (width > 0) {
            std::uint64_t before = (row[0] & mask) != 0;  // the darkness of the pixel before x
            // Sixty-four pixels at a time, one bit a pixel where the darkness changes; a uniform
            // stretch gives none and costs a few instructions.
            const auto edges = [&](int x, std::uint64_t dark, std::uint64_t valid) {
                std::uint64_t changes = (dark ^ ((dark << 1) | before)) & valid;
                before = dark >> 63;
                while (changes) {
                    out[n++] = x + std::countr_zero(changes);
                    changes &= changes - 1;
                }
            };
            int x = 0;
            for (; x + 64 <= width; x += 64) {
                if (next) prefetch(next + x);
                if (!uniformBlock(row + x, before != 0, mask)) edges(x, blockDarkBits(row + x, mask), ~std::uint64_t{0});
            }
            if (x < width) {
                // The row's last pixels, light beyond its end.
                std::uint8_t last[64] = {};
                std::memcpy(last, row + x, static_cast<std::size_t>(width - x));
                edges(x, blockDarkBits(last, mask), (std::uint64_t{1} << (width - x)) - 1);
            }
        }
        edges_[0] = 0;
        out[n] = width;
        runs_ = width > 0 ? n + 1 : 0;
        firstDark_ = width > 0 && (row[0] & mask) == 0 ? 1 : 0;
        const int darkRuns = (runs_ - firstDark_ + 1) / 2;
        windows_ = darkRuns > 2 ? darkRuns - 2 : 0;
    }

    // Windows of five runs starting on a dark one: window w spans edges()[firstDark() + 2w] to
    // edges()[firstDark() + 2w + 5], the run edges that windowEdges() + 2w points to.
    int windows() const { return windows_; }
    const int* windowEdges() const { return edges_.data() + firstDark_; }
    // One byte a window, for the scans' marks.
    std::uint8_t* marks() { return marks_.data(); }

    // Calls visit(w) for every window w whose mark is not zero, in order.
    template <class Visit>
    void forEachMarked(Visit visit) const {
        int w = 0;
        for (; w + 8 <= windows_; w += 8) {
            std::uint64_t word;
            std::memcpy(&word, marks_.data() + w, 8);
            if (!word) continue;
            for (int i = 0; i < 8; ++i)
                if (marks_[static_cast<std::size_t>(w + i)]) visit(w + i);
        }
        for (; w < windows_; ++w)
            if (marks_[static_cast<std::size_t>(w)]) visit(w);
    }

    int runs() const { return runs_; }
    int firstDark() const { return firstDark_; }
    const int* edges() const { return edges_.data(); }

private:
    std::vector<int> edges_;
    std::vector<std::uint8_t> marks_;
    int runs_ = 0;
    int windows_ = 0;
    int firstDark_ = 0;
};

}  // namespace qr
