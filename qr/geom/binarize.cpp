#include "qr/geom/binarize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <numeric>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "qr/geom/sse2.h"

namespace qr {

int windowRadius(int width, int height) { return std::max(15, std::min(width, height) / 8) / 2; }

namespace {

// Row offsets from a width held in a register: the image's own accessor reads its width again
// after every store to the output, and this pass ran about a third slower with it.
std::size_t indexOf(int x, int y, int w) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); }

// storage holding n pixels: kept as it is when it has that size already (every pixel is written
// after), else freed before new storage is taken.
std::vector<std::uint8_t> sized(std::vector<std::uint8_t> storage, std::size_t n) {
    if (storage.size() != n) {
        storage = std::vector<std::uint8_t>();
        storage.resize(n);
    }
    return storage;
}

// Below this many pixels a threshold runs on the calling thread: starting threads costs more
// than the bands save.
constexpr std::size_t kLeastPixelsForBands = 250'000;

// Runs band(y0, y1) over rows [0, h) cut into up to threads bands of whole rows, the first on the
// calling thread. Each band writes only its own rows, so the output is the same however it is cut.
template <typename Band>
void inBands(int h, int threads, std::size_t pixels, const Band& band) {
    const int count = std::clamp(threads, 1, std::max(h, 1));
    if (count == 1 || pixels < kLeastPixelsForBands) {
        band(0, h);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
    const auto run = [&](int i) {
        try {
            band(h * i / count, h * (i + 1) / count);
        } catch (...) {
            errors[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;  // joined on leaving, also when a start fails
        others.reserve(static_cast<std::size_t>(count - 1));
        for (int i = 1; i < count; ++i) others.emplace_back(run, i);
        run(0);
    }
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

// Any window and percent: column and prefix sums in 32 bits as in the fast path (exact while a
// window's sum fits), the test in 64; of the negative, 100 ((255 - g) area + 1) <= (255 area - sum) p.
// Rows [y0, y1): the column sums start as they stand after row y0 - 1, the rows
// y0 - 1 - r to y0 - 1 + r within the image. The pixel goes to bit bit of its byte, the bits of
// keep kept.
void thresholdAnyWindow(const GrayImage& gray, int r, std::uint64_t p, bool negative, BinaryImage& image, int y0, int y1, int bit = 0,
                        std::uint8_t keep = 0) {
    const int w = gray.width, h = gray.height;
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0), prefix(static_cast<std::size_t>(w) + 1, 0);
    for (int y = std::max(0, y0 - 1 - r); y < std::min(h, y0 + r); ++y)
        for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += gray.at(x, y);
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < w; ++x) {
            if (y + r <= h - 1) columns[static_cast<std::size_t>(x)] += gray.at(x, y + r);
            if (y - r - 1 >= 0) columns[static_cast<std::size_t>(x)] -= gray.at(x, y - r - 1);
            prefix[static_cast<std::size_t>(x) + 1] = prefix[static_cast<std::size_t>(x)] + columns[static_cast<std::size_t>(x)];
        }
        const std::uint64_t rows = static_cast<std::uint64_t>(std::min(h - 1, y + r) - std::max(0, y - r) + 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
            std::uint64_t sum = prefix[static_cast<std::size_t>(x1) + 1] - prefix[static_cast<std::size_t>(x0)];
            const std::uint64_t area = rows * static_cast<std::uint64_t>(x1 - x0 + 1);
            std::uint64_t g = gray.at(x, y);
            if (negative) g = 255 - g, sum = 255 * area - sum;
            // g * area < floor(sum * p / 100)  <=>  100 * (g * area + 1) <= sum * p
            std::uint8_t& out = image.at(x, y);
            out = static_cast<std::uint8_t>((out & keep) | (100 * (g * area + 1) <= sum * p ? 1u << bit : 0u));
        }
    }
}

// The rows of a threshold's test: the grey row, m area in 16-bit halves, or where m area is below
// 2^22 instead as pairs (low 7 bits, the rest) side by side, the negative's offsets, the prefix sums
// a window's width apart; with Merge, the output bit and the bits of the output kept.
struct RowFactors {
    const std::uint8_t* in;
    const std::uint16_t* factorsLow;
    const std::uint16_t* factorsHigh;
    const std::uint16_t* pairs;
};

struct TestInputs : RowFactors {
    const std::uint32_t* offsets;
    const std::uint32_t* lo;
    const std::uint32_t* hi;
    std::uint32_t m;
    int bit = 0;
    std::uint8_t keep = 0;
};

#if TESMO_SSE2
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// g f for the eight pixels from column at, g in 16-bit lanes, f the pixels' factors. Paired: as
// one multiply-add of (g, 128 g) by (f mod 128, f / 128), every term within the signed 16 and 31
// bits it takes; else g fl as whole 32-bit products, plus the low half of g fh moved up 16 bits.
template <bool Paired, class Inputs>
void productsOf(const Inputs& t, __m128i g16, int at, __m128i products[2]) {
    if constexpr (Paired) {
        const __m128i scaled = _mm_slli_epi16(g16, 7);
        products[0] = _mm_madd_epi16(_mm_unpacklo_epi16(g16, scaled), load(t.pairs + 2 * at));
        products[1] = _mm_madd_epi16(_mm_unpackhi_epi16(g16, scaled), load(t.pairs + 2 * at + 8));
    } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i factorLow = load(t.factorsLow + at), factorHigh = load(t.factorsHigh + at);
        const __m128i productLow = _mm_mullo_epi16(g16, factorLow), productHigh = _mm_mulhi_epu16(g16, factorLow);
        const __m128i high = _mm_mullo_epi16(g16, factorHigh);
        products[0] = _mm_add_epi32(_mm_unpacklo_epi16(productLow, productHigh), _mm_unpacklo_epi16(zero, high));
        products[1] = _mm_add_epi32(_mm_unpackhi_epi16(productLow, productHigh), _mm_unpackhi_epi16(zero, high));
    }
}

// The test of thresholdSmallWindow sixteen pixels at a time from column from below w, the same
// arithmetic as its scalar loop, which takes the pixels from the returned column on: compilers
// vectorise that loop only at their highest settings, and it is about half of a threshold's time.
template <bool Signed, bool Negative, bool Paired, bool Merge>
int testRow(const TestInputs& t, std::uint8_t* out, int from, int w) {
    const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi32(static_cast<int>(t.m));
    const __m128i one = _mm_set1_epi8(static_cast<char>(1u << t.bit)), keeps = _mm_set1_epi8(static_cast<char>(t.keep));
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    int x = from;
    for (; x + 16 <= w; x += 16) {
        const __m128i g = load(t.in + x);
        __m128i light[4];  // all ones where the test fails
        for (int half = 0; half < 2; ++half) {
            const int at = x + 8 * half;
            const __m128i g16 = half ? _mm_unpackhi_epi8(g, zero) : _mm_unpacklo_epi8(g, zero);
            __m128i products[2];
            productsOf<Paired>(t, g16, at, products);
            for (int quarter = 0; quarter < 2; ++quarter) {
                const int i = at + 4 * quarter;
                const __m128i product = products[quarter];
                const __m128i sum = _mm_sub_epi32(load(t.hi + i), load(t.lo + i));
                __m128i left, right;
                if constexpr (Negative) {
                    left = _mm_add_epi32(sum, load(t.offsets + i));
                    right = product;
                } else {
                    left = _mm_add_epi32(product, m);
                    right = sum;
                }
                if constexpr (!Signed) {
                    left = _mm_xor_si128(left, bias);
                    right = _mm_xor_si128(right, bias);
                }
                light[2 * half + quarter] = _mm_cmpgt_epi32(left, right);
            }
        }
        const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(light[0], light[1]), _mm_packs_epi32(light[2], light[3]));
        __m128i bytes = _mm_andnot_si128(packed, one);
        if constexpr (Merge) bytes = _mm_or_si128(bytes, _mm_and_si128(load(out + x), keeps));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    }
    return x;
}
#else
template <bool Signed, bool Negative, bool Paired, bool Merge>
int testRow(const TestInputs&, std::uint8_t*, int from, int) {
    return from;
}
#endif

// The row sums of the next row from those of the last: s[x] += p (entering[0..x] - leaving[0..x])
// modulo 2^32 for x from from below w, with carried the change's sum left of from; returns it up to
// w. With SSE2 sixteen columns a step: the changes' running sums within eight columns in 16-bit
// lanes (they lie within +-2,040), times p into 32 bits, and the carry taken on by one addition of
// the step's total, so that steps do not wait on each other's sums. The scalar loop is the
// fallback and takes the row's end.
std::uint32_t advanceSums(const std::uint8_t* entering, const std::uint8_t* leaving, std::int16_t p16, std::uint32_t* s, int from, int w,
                          std::uint32_t carried) {
    int x = from;
#if TESMO_SSE2
    const __m128i zero = _mm_setzero_si128(), p = _mm_set1_epi16(p16);
    __m128i carry = _mm_set1_epi32(static_cast<int>(carried));
    for (; x + 16 <= w; x += 16) {
        const __m128i e = load(entering + x), l = load(leaving + x);
        __m128i halves[2] = {_mm_sub_epi16(_mm_unpacklo_epi8(e, zero), _mm_unpacklo_epi8(l, zero)),
                             _mm_sub_epi16(_mm_unpackhi_epi8(e, zero), _mm_unpackhi_epi8(l, zero))};
        __m128i changes[4];
        for (int k = 0; k < 2; ++k) {
            __m128i d = halves[k];
            d = _mm_add_epi16(d, _mm_slli_si128(d, 2));
            d = _mm_add_epi16(d, _mm_slli_si128(d, 4));
            d = _mm_add_epi16(d, _mm_slli_si128(d, 8));
            const __m128i low = _mm_mullo_epi16(d, p), high = _mm_mulhi_epi16(d, p);
            changes[2 * k] = _mm_unpacklo_epi16(low, high);
            changes[2 * k + 1] = _mm_unpackhi_epi16(low, high);
        }
        // The first eight columns' total in every lane, and with it the carry for the next eight.
        const __m128i first = _mm_shuffle_epi32(changes[1], 0xff), second = _mm_add_epi32(carry, first);
        const __m128i adds[4] = {_mm_add_epi32(changes[0], carry), _mm_add_epi32(changes[1], carry), _mm_add_epi32(changes[2], second),
                                 _mm_add_epi32(changes[3], second)};
        for (int k = 0; k < 4; ++k) {
            __m128i* at = reinterpret_cast<__m128i*>(s + x + 4 * k);
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), adds[k]));
        }
        carry = _mm_add_epi32(carry, _mm_add_epi32(first, _mm_shuffle_epi32(changes[3], 0xff)));
    }
    carried = static_cast<std::uint32_t>(_mm_cvtsi128_si32(carry));
#endif
    for (; x < w; ++x) {
        carried += static_cast<std::uint32_t>((entering[x] - leaving[x]) * p16);
        s[x] += carried;
    }
    return carried;
}

// The usual case: percent at most 100 and windows below 168,000 pixels. The test is taken as
// m (g area + 1) <= sum * q with m = 100 / d and q = p / d for d = gcd(100, p), which keeps
// both sides within 32 bits there, and within 31, where a signed comparison is cheaper in vector
// code, at 80, 88, 94 and 100 % for all those windows. Negative: the test of the negative (grey
// 255 - g, sum 255 area - sum), rearranged to q sum + c <= m g area with
// c = m + (m - q) 255 area, whose terms are all non-negative and within the same bounds.
// Rows [y0, y1), the column sums started as in thresholdAnyWindow. Merge: the pixel goes to bit
// bit of its byte, the bits of keep kept.
template <bool Signed, bool Negative, bool Merge = false>
void thresholdSmallWindow(const GrayImage& gray, int r, std::uint32_t p, std::uint32_t m, BinaryImage& image, int y0, int y1, int bit = 0,
                          std::uint8_t keep = 0) {
    const int w = gray.width, h = gray.height;
    const auto rowOf = [&](int y) { return gray.pixels.data() + indexOf(0, y, w); };
    // sums[i] is p times the sum of the window's rows over the columns left of i - r, clamped to
    // the image, so that every pixel's window sum comes out already multiplied by p as
    // sums[x + 2r + 1] - sums[x], also at the borders. They may wrap modulo 2^32; the differences
    // stay exact. From row to row they change by the running sums of the entering row less the
    // leaving one.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(r) + 2, 0);
    std::uint32_t* const s = sums.data() + r + 1;
    // m times the window's width at each column; times the row count per row.
    std::vector<std::uint32_t> widths(static_cast<std::size_t>(w));
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(r) + 1;
    const bool paired = m * side * side < (std::uint64_t{1} << 22);
    std::vector<std::uint16_t> factors(2 * static_cast<std::size_t>(w));
    std::uint16_t* const factorsLow = factors.data();
    std::uint16_t* const factorsHigh = factors.data() + w;
    for (int x = 0; x < w; ++x) widths[static_cast<std::size_t>(x)] = m * static_cast<std::uint32_t>(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
    // The negative's c, and (m - q) 255 times the window's width for it.
    std::vector<std::uint32_t> offsets(Negative ? static_cast<std::size_t>(w) : 0), offsetWidths(offsets.size());
    for (std::size_t x = 0; x < offsetWidths.size(); ++x) offsetWidths[x] = (m - p) * 255 * (widths[x] / m);
    const std::vector<std::uint8_t> blank(static_cast<std::size_t>(w), 0);
    const std::int16_t p16 = static_cast<std::int16_t>(p);
    {
        std::vector<std::uint32_t> columns(static_cast<std::size_t>(w), 0);
        for (int y = std::max(0, y0 - 1 - r); y < std::min(h, y0 + r); ++y) {
            const std::uint8_t* row = rowOf(y);
            for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += static_cast<std::uint32_t>(row[x] * p16);
        }
        std::uint32_t running = 0;
        for (int x = 0; x < w; ++x) s[x] = running += columns[static_cast<std::size_t>(x)];
    }
    int factorRows = -1;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* entering = y + r <= h - 1 ? rowOf(y + r) : blank.data();
        const std::uint8_t* leaving = y - r - 1 >= 0 ? rowOf(y - r - 1) : blank.data();
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        if (rows != factorRows) {
            // Every row near the top and bottom. Columns whose window lies inside the image share
            // one value, written without a multiplication for each.
            const std::uint32_t count = static_cast<std::uint32_t>(rows);
            const auto put = [&](std::size_t i, std::uint32_t factor, std::uint32_t offset) {
                if (paired) {
                    factors[2 * i] = static_cast<std::uint16_t>(factor & 127);
                    factors[2 * i + 1] = static_cast<std::uint16_t>(factor >> 7);
                } else {
                    factorsLow[i] = static_cast<std::uint16_t>(factor);
                    factorsHigh[i] = static_cast<std::uint16_t>(factor >> 16);
                }
                if constexpr (Negative) offsets[i] = offset;
            };
            const auto border = [&](int from, int to) {
                for (int x = from; x < to; ++x) {
                    const std::size_t i = static_cast<std::size_t>(x);
                    put(i, widths[i] * count, Negative ? m + offsetWidths[i] * count : 0);
                }
            };
            const int insideFrom = std::min(r, w), insideTo = std::max(insideFrom, w - r);
            border(0, insideFrom);
            if (insideFrom < insideTo) {
                const std::size_t first = static_cast<std::size_t>(insideFrom);
                const std::uint32_t factor = widths[first] * count, offset = Negative ? m + offsetWidths[first] * count : 0;
                for (int x = insideFrom; x < insideTo; ++x) put(static_cast<std::size_t>(x), factor, offset);
            }
            border(insideTo, w);
            factorRows = rows;
        }
        const std::uint8_t* in = rowOf(y);
        std::uint8_t* out = image.pixels.data() + indexOf(0, y, w);
        const TestInputs inputs{{in, factorsLow, factorsHigh, factors.data()}, offsets.data(), sums.data(), sums.data() + 2 * r + 1, m, bit, keep};
        // The row in stretches of kStretch columns, each tested as soon as its windows' sums are
        // in: whole rows of columns, sums and factors outgrew the first-level cache on 4K images.
        // A pixel's window ends r columns to its right; tests stop at whole vectors until the row's end.
        constexpr int kStretch = 256;
        std::uint32_t carried = 0;
        int tested = 0;
        for (int x0 = 0; x0 < w; x0 += kStretch) {
            const int x1 = std::min(w, x0 + kStretch);
            carried = advanceSums(entering, leaving, p16, s, x0, x1, carried);
            int upto = w;
            if (x1 == w)
                std::fill(s + w, sums.data() + sums.size(), s[w - 1]);
            else
                upto = tested + std::max(0, x1 - r - tested) / 16 * 16;
            const int vectors = paired ? testRow<Signed, Negative, true, Merge>(inputs, out, tested, upto)
                                       : testRow<Signed, Negative, false, Merge>(inputs, out, tested, upto);
            for (int x = vectors; x < upto; ++x) {
                // g f in 16-bit multiplications: f's high half is below 2^7, so g times it fits.
                const std::uint16_t g = in[x];
                const std::uint32_t product =
                    paired ? static_cast<std::uint32_t>(g) * (inputs.pairs[2 * x] + 128u * inputs.pairs[2 * x + 1])
                           : static_cast<std::uint32_t>(g) * inputs.factorsLow[x] +
                                 (static_cast<std::uint32_t>(static_cast<std::uint16_t>(g * inputs.factorsHigh[x])) << 16);
                std::uint32_t left = product + m, right = inputs.hi[x] - inputs.lo[x];
                if constexpr (Negative) left = right + inputs.offsets[x], right = product;
                bool dark;
                if constexpr (Signed)
                    dark = static_cast<std::int32_t>(left) <= static_cast<std::int32_t>(right);
                else
                    dark = left <= right;
                if constexpr (Merge)
                    out[x] = static_cast<std::uint8_t>((out[x] & keep) | (dark ? 1u << bit : 0u));
                else
                    out[x] = dark ? 1 : 0;
            }
            tested = upto;
        }
    }
}

// One plane of thresholdPlanes: its percent, polarity and bit.
struct PlaneTest {
    std::uint32_t p;
    bool negative;
    int bit;
};

// The rows of thresholdPlanes' tests: the grey row, f = d area in 16-bit halves or, where it is
// below 2^22, as pairs (low 7 bits, the rest) side by side, 255 d area + d and 255 area for the
// negative, the unscaled prefix sums a window's width apart; d; and kShared words each for the left
// sides and sums the planes share, from the first column tested on.
struct PlaneInputs : RowFactors {
    const std::uint32_t* bases;
    const std::uint32_t* fulls;
    const std::uint32_t* lo;
    const std::uint32_t* hi;
    std::uint32_t d;
    int split;  // the sums kept as 16-bit pairs (low split bits, the rest), when not 0
    std::uint32_t* lefts;
    std::uint32_t* leftsNegative;
    std::uint32_t* sums;
    std::uint32_t* sumsNegative;
};

constexpr int kShared = 256;

#if TESMO_SSE2
// v times c (below 2^15 in every 16-bit lane) modulo 2^32 in each 32-bit lane: the products of v's
// low halves whole, those of its high halves moved up 16 bits.
__m128i timesSmall(__m128i v, __m128i c) { return _mm_add_epi32(_mm_mullo_epi16(v, c), _mm_slli_epi32(_mm_mulhi_epu16(v, c), 16)); }

// The tests of thresholdPlanes sixteen pixels at a time from column from below w, at most kShared
// columns on, as its scalar loop takes them, which goes on from the returned column. First the
// sides all planes share, then each plane over them: one loop over every plane at once kept too
// many vectors for the registers. Unsigned comparisons as signed ones of values less 2^31.
template <bool Signed, bool Paired, bool Positive, bool Negative>
int testPlanesRow(const PlaneInputs& t, const PlaneTest* planes, int count, std::uint8_t keep, std::uint8_t* out, int from, int w) {
    const __m128i zero = _mm_setzero_si128(), d = _mm_set1_epi32(static_cast<int>(t.d)), keeps = _mm_set1_epi8(static_cast<char>(keep));
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const auto flip = [&](__m128i v) { return Signed ? v : _mm_xor_si128(v, bias); };
    const auto store = [](std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    // A sum as (sum mod 2^split, sum / 2^split) in the halves of its lane: a multiply-add by
    // (q, q 2^split) then takes q sum in one instruction.
    // Unsplit: the sum itself, the shifted copy masked out.
    const __m128i lows = _mm_set1_epi32(t.split ? (1 << t.split) - 1 : -1), highs = _mm_set1_epi32(t.split ? static_cast<int>(0xffff0000u) : 0);
    const __m128i up = _mm_cvtsi32_si128(16 - t.split);
    const auto pairOf = [&](__m128i v) { return _mm_or_si128(_mm_and_si128(v, lows), _mm_and_si128(_mm_sll_epi32(v, up), highs)); };
    const int end = from + std::min(kShared, std::max(0, w - from) / 16 * 16);
    const auto shared = [from](std::uint32_t* row, int i) { return row + (i - from); };
    for (int x = from; x < end; x += 16) {
        const __m128i g = load(t.in + x);
        for (int half = 0; half < 2; ++half) {
            const int at = x + 8 * half;
            const __m128i g16 = half ? _mm_unpackhi_epi8(g, zero) : _mm_unpacklo_epi8(g, zero);
            __m128i products[2];
            productsOf<Paired>(t, g16, at, products);
            for (int quarter = 0; quarter < 2; ++quarter) {
                const int i = at + 4 * quarter;
                const __m128i sum = _mm_sub_epi32(load(t.hi + i), load(t.lo + i));
                if constexpr (Positive) {
                    store(shared(t.sums, i), pairOf(sum));
                    store(shared(t.lefts, i), flip(_mm_add_epi32(products[quarter], d)));
                }
                if constexpr (Negative) {
                    store(shared(t.sumsNegative, i), pairOf(_mm_sub_epi32(load(t.fulls + i), sum)));
                    store(shared(t.leftsNegative, i), flip(_mm_sub_epi32(load(t.bases + i), products[quarter])));
                }
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), keep ? _mm_and_si128(load(out + x), keeps) : zero);
    }
    for (int k = 0; k < count; ++k) {
        const std::uint32_t* lefts = (planes[k].negative ? t.leftsNegative : t.lefts) - from;
        const std::uint32_t* sums = (planes[k].negative ? t.sumsNegative : t.sums) - from;
        const __m128i q = _mm_set1_epi16(static_cast<std::int16_t>(planes[k].p)), bit = _mm_set1_epi8(static_cast<char>(1u << planes[k].bit));
        const auto test = [&](auto times) {
            for (int x = from; x < end; x += 16) {
                __m128i light[4];  // all ones where the test fails
                for (int quarter = 0; quarter < 4; ++quarter) {
                    const int i = x + 4 * quarter;
                    light[quarter] = _mm_cmpgt_epi32(load(lefts + i), flip(times(load(sums + i))));
                }
                const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(light[0], light[1]), _mm_packs_epi32(light[2], light[3]));
                __m128i* at = reinterpret_cast<__m128i*>(out + x);
                _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), _mm_andnot_si128(packed, bit)));
            }
        };
        const auto factorsOf = [&](const PlaneTest& plane) { return _mm_set1_epi32(static_cast<int>(plane.p | (plane.p << t.split) << 16)); };
        const __m128i factors = factorsOf(planes[k]);
        if (t.split && k + 1 < count && planes[k + 1].negative == planes[k].negative) {
            // Two planes of one polarity a loop, on the same loads.
            const __m128i other = factorsOf(planes[k + 1]), otherBit = _mm_set1_epi8(static_cast<char>(1u << planes[k + 1].bit));
            for (int x = from; x < end; x += 16) {
                __m128i light[4], otherLight[4];
                for (int quarter = 0; quarter < 4; ++quarter) {
                    const int i = x + 4 * quarter;
                    const __m128i left = load(lefts + i), sum = load(sums + i);
                    light[quarter] = _mm_cmpgt_epi32(left, flip(_mm_madd_epi16(sum, factors)));
                    otherLight[quarter] = _mm_cmpgt_epi32(left, flip(_mm_madd_epi16(sum, other)));
                }
                const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(light[0], light[1]), _mm_packs_epi32(light[2], light[3]));
                const __m128i otherPacked =
                    _mm_packs_epi16(_mm_packs_epi32(otherLight[0], otherLight[1]), _mm_packs_epi32(otherLight[2], otherLight[3]));
                __m128i* at = reinterpret_cast<__m128i*>(out + x);
                const __m128i bits = _mm_or_si128(_mm_andnot_si128(packed, bit), _mm_andnot_si128(otherPacked, otherBit));
                _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), bits));
            }
            ++k;
        } else if (t.split)
            test([&](__m128i v) { return _mm_madd_epi16(v, factors); });
        else if (planes[k].p == 1)
            test([](__m128i v) { return v; });
        else
            test([&](__m128i v) { return timesSmall(v, q); });
    }
    return end;
}
#else
template <bool Signed, bool Paired, bool Positive, bool Negative>
int testPlanesRow(const PlaneInputs&, const PlaneTest*, int, std::uint8_t, std::uint8_t*, int from, int) {
    return from;
}
#endif

// Several thresholds of thresholdSmallWindow's kind (percents at most 100, windows below 168,000
// pixels) from one set of window sums, each to its own bit of the output bytes, the bits of keep
// kept. The sums are not scaled by a percent: every test is taken over one denominator d, a divisor
// of 100 that each plane's 100 / gcd(100, percent) divides, as d (g area + 1) <= q sum with
// q = percent d / 100, of the negative d ((255 - g) area + 1) <= q (255 area - sum), both sides
// within 32 bits there (Signed: within 31). The left sides do not depend on the percent, so a
// further plane costs a multiplication by its q and a comparison. Rows [y0, y1), the column sums
// started as in thresholdAnyWindow.
template <bool Signed>
void thresholdPlanes(const GrayImage& gray, int r, const std::vector<PlaneTest>& planes, std::uint32_t d, std::uint8_t keep, BinaryImage& image,
                     int y0, int y1) {
    const int w = gray.width, h = gray.height;
    const std::size_t width = static_cast<std::size_t>(w);
    const auto rowOf = [&](int y) { return gray.pixels.data() + indexOf(0, y, w); };
    // As in thresholdSmallWindow, unscaled.
    std::vector<std::uint32_t> sums(width + 2 * static_cast<std::size_t>(r) + 2, 0);
    std::uint32_t* const s = sums.data() + r + 1;
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(r) + 1;
    const bool paired = d * side * side < (std::uint64_t{1} << 22);
    // The sums split for the multiply-add where q 2^split and sum / 2^split both fit in 15 bits.
    std::uint32_t most = 0, least = ~0u;
    for (const PlaneTest& t : planes) most = std::max(most, t.p), least = std::min(least, t.p);
    int split = 14 - std::bit_width(std::max(most, 1u)) + 1;
    if (least <= 1 || split <= 0 || (255 * side * side >> split) >= (1u << 15)) split = 0;
    std::vector<std::uint16_t> factors(2 * width);
    std::uint16_t* const factorsLow = factors.data();
    std::uint16_t* const factorsHigh = factors.data() + w;
    // No more memory than binarize takes: the negative's rows only when a plane needs them.
    const bool negative = std::any_of(planes.begin(), planes.end(), [](const PlaneTest& t) { return t.negative; });
    std::vector<std::uint32_t> bases(negative ? width : 0), fulls(negative ? width : 0), shared(4 * kShared);
    const std::vector<std::uint8_t> blank(width, 0);
    {
        std::vector<std::uint32_t> columns(width, 0);
        for (int y = std::max(0, y0 - 1 - r); y < std::min(h, y0 + r); ++y) {
            const std::uint8_t* row = rowOf(y);
            for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] += row[x];
        }
        std::uint32_t running = 0;
        for (int x = 0; x < w; ++x) s[x] = running += columns[static_cast<std::size_t>(x)];
    }
    const int count = static_cast<int>(planes.size());
    const bool positive = std::any_of(planes.begin(), planes.end(), [](const PlaneTest& t) { return !t.negative; });
    using Test = int (*)(const PlaneInputs&, const PlaneTest*, int, std::uint8_t, std::uint8_t*, int, int);
    const Test testRowOf = paired ? (!negative ? testPlanesRow<Signed, true, true, false>
                                     : positive ? testPlanesRow<Signed, true, true, true> : testPlanesRow<Signed, true, false, true>)
                                  : (!negative ? testPlanesRow<Signed, false, true, false>
                                     : positive ? testPlanesRow<Signed, false, true, true> : testPlanesRow<Signed, false, false, true>);
    int factorRows = -1;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* entering = y + r <= h - 1 ? rowOf(y + r) : blank.data();
        const std::uint8_t* leaving = y - r - 1 >= 0 ? rowOf(y - r - 1) : blank.data();
        const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        if (rows != factorRows) {
            // Every row near the top and bottom: columns whose window lies inside the image share
            // one value, written without a multiplication for each (as in thresholdSmallWindow).
            const auto put = [&](int from, int to, bool inside) {
                for (int x = from; x < to;) {
                    const std::uint32_t columns = static_cast<std::uint32_t>(std::min(w - 1, x + r) - std::max(0, x - r) + 1);
                    const std::uint32_t area = columns * static_cast<std::uint32_t>(rows), factor = d * area;
                    const int end = inside ? to : x + 1;
                    const std::size_t i0 = static_cast<std::size_t>(x), i1 = static_cast<std::size_t>(end);
                    if (paired) {
                        for (std::size_t i = i0; i < i1; ++i) {
                            factors[2 * i] = static_cast<std::uint16_t>(factor & 127);
                            factors[2 * i + 1] = static_cast<std::uint16_t>(factor >> 7);
                        }
                    } else {
                        std::fill(factorsLow + i0, factorsLow + i1, static_cast<std::uint16_t>(factor));
                        std::fill(factorsHigh + i0, factorsHigh + i1, static_cast<std::uint16_t>(factor >> 16));
                    }
                    if (negative) {
                        std::fill(bases.begin() + static_cast<std::ptrdiff_t>(i0), bases.begin() + static_cast<std::ptrdiff_t>(i1), 255 * factor + d);
                        std::fill(fulls.begin() + static_cast<std::ptrdiff_t>(i0), fulls.begin() + static_cast<std::ptrdiff_t>(i1), 255 * area);
                    }
                    x = end;
                }
            };
            const int insideFrom = std::min(r, w), insideTo = std::max(insideFrom, w - r);
            put(0, insideFrom, false);
            put(insideFrom, insideTo, true);
            put(insideTo, w, false);
            factorRows = rows;
        }
        const std::uint8_t* in = rowOf(y);
        std::uint8_t* out = image.pixels.data() + indexOf(0, y, w);
        const PlaneInputs inputs{{in, factorsLow, factorsHigh, factors.data()}, bases.data(), fulls.data(), sums.data(), sums.data() + 2 * r + 1, d, split,
                                 shared.data(), shared.data() + kShared, shared.data() + 2 * kShared, shared.data() + 3 * kShared};
        constexpr int kStretch = 256;
        std::uint32_t carried = 0;
        int tested = 0;
        for (int x0 = 0; x0 < w; x0 += kStretch) {
            const int x1 = std::min(w, x0 + kStretch);
            carried = advanceSums(entering, leaving, 1, s, x0, x1, carried);
            int upto = w;
            if (x1 == w)
                std::fill(s + w, sums.data() + sums.size(), s[w - 1]);
            else
                upto = tested + std::max(0, x1 - r - tested) / 16 * 16;
            int vectors = tested;
            for (int done = -1; done != vectors && vectors < upto;) {
                done = vectors;
                vectors = testRowOf(inputs, planes.data(), count, keep, out, vectors, upto);
            }
            for (int x = vectors; x < upto; ++x) {
                const std::uint32_t factor = paired ? inputs.pairs[2 * x] + 128u * inputs.pairs[2 * x + 1]
                                                    : inputs.factorsLow[x] + (static_cast<std::uint32_t>(inputs.factorsHigh[x]) << 16);
                const std::uint32_t product = in[x] * factor, sum = inputs.hi[x] - inputs.lo[x];
                std::uint32_t byte = out[x] & keep;
                for (const PlaneTest& plane : planes) {
                    const std::uint32_t left = plane.negative ? inputs.bases[x] - product : product + d;
                    const std::uint32_t right = plane.p * (plane.negative ? inputs.fulls[x] - sum : sum);
                    if (left <= right) byte |= 1u << plane.bit;
                }
                out[x] = static_cast<std::uint8_t>(byte);
            }
            tested = upto;
        }
    }
}

}  // namespace

BinaryImage binarize(const GrayImage& gray, int percent) { return binarize(gray, percent, windowRadius(gray.width, gray.height)); }

namespace {

BinaryImage localMean(const GrayImage& gray, int percent, int radius, bool negative, int threads, std::vector<std::uint8_t> storage) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    const int w = gray.width, h = gray.height;
    if (w <= 0 || h <= 0) return image;
    // A buffer too short for its size gives an empty image rather than a read past its end.
    if (gray.pixels.size() / static_cast<std::size_t>(w) < static_cast<std::size_t>(h)) return BinaryImage{};
    image.pixels = sized(std::move(storage), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // A window reaching past every border already covers the image; a larger radius changes
    // nothing but would overflow the row arithmetic.
    const int r = std::min(std::max(radius, 0), std::max(w, h));
    const std::uint64_t p = static_cast<std::uint64_t>(std::max(percent, 0));
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(r) + 1, largestArea = side * side;
    const std::uint64_t d = std::gcd(std::uint64_t{100}, p), m = 100 / d, q = p / d;
    const std::uint64_t largest = std::max(m * (255 * largestArea + 1), q * 255 * largestArea);
    const std::uint32_t q32 = static_cast<std::uint32_t>(q), m32 = static_cast<std::uint32_t>(m);
    const auto band = [&](int y0, int y1) {
        if (p > 100 || largestArea >= 168000) {
            thresholdAnyWindow(gray, r, p, negative, image, y0, y1);
        } else if (largest < (std::uint64_t{1} << 31)) {
            if (negative)
                thresholdSmallWindow<true, true>(gray, r, q32, m32, image, y0, y1);
            else
                thresholdSmallWindow<true, false>(gray, r, q32, m32, image, y0, y1);
        } else {
            if (negative)
                thresholdSmallWindow<false, true>(gray, r, q32, m32, image, y0, y1);
            else
                thresholdSmallWindow<false, false>(gray, r, q32, m32, image, y0, y1);
        }
    };
    inBands(h, threads, image.pixels.size(), band);
    return image;
}

}  // namespace

BinaryImage binarize(const GrayImage& gray, int percent, int radius, int threads, std::vector<std::uint8_t> storage) {
    return localMean(gray, percent, radius, false, threads, std::move(storage));
}

BinaryImage binarizeNegative(const GrayImage& gray, int percent, int radius, int threads, std::vector<std::uint8_t> storage) {
    return localMean(gray, percent, radius, true, threads, std::move(storage));
}

BinaryImage binarizePlanes(const GrayImage& gray, int radius, std::span<const PlaneThreshold> planes, int threads,
                           std::vector<std::uint8_t> storage) {
    BinaryImage image;
    image.width = gray.width;
    image.height = gray.height;
    const int w = gray.width, h = gray.height;
    if (w <= 0 || h <= 0) return image;
    if (gray.pixels.size() / static_cast<std::size_t>(w) < static_cast<std::size_t>(h)) return BinaryImage{};
    image.pixels = sized(std::move(storage), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (planes.empty()) return image;
    image.plane = std::clamp(planes[0].bit, 0, 7);
    const int r = std::min(std::max(radius, 0), std::max(w, h));
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(r) + 1, largestArea = side * side;
    std::vector<PlaneTest> tests, scaled;
    std::uint8_t written = 0;
    bool anyWindow = largestArea >= 168000;
    std::uint32_t d = 1;
    for (const PlaneThreshold& plane : planes) {
        const int bit = std::clamp(plane.bit, 0, 7);
        const std::uint32_t p = static_cast<std::uint32_t>(std::max(plane.percent, 0));
        anyWindow = anyWindow || p > 100;
        tests.push_back({p, plane.negative, bit});
        written = static_cast<std::uint8_t>(written | 1u << bit);
        d = std::lcm(d, 100 / std::gcd(100u, p));
    }
    for (const PlaneTest& t : tests) scaled.push_back({t.p * d / 100, t.negative, t.bit});
    const std::uint8_t keep = static_cast<std::uint8_t>(~written);
    const bool fits31 = d * (255 * largestArea + 1) < (std::uint64_t{1} << 31);
    // One plane alone: the test of binarize, which costs less than the shared sides.
    const std::uint32_t m = d, q = tests[0].p * d / 100;
    const bool small31 = std::max<std::uint64_t>(m * (255 * largestArea + 1), q * 255 * largestArea) < (std::uint64_t{1} << 31);
    const auto band = [&](int y0, int y1) {
        if (anyWindow) {
            for (const PlaneTest& t : tests)
                thresholdAnyWindow(gray, r, t.p, t.negative, image, y0, y1, t.bit, static_cast<std::uint8_t>(~(1u << t.bit)));
        } else if (tests.size() == 1) {
            const PlaneTest& t = tests[0];
            if (small31)
                t.negative ? thresholdSmallWindow<true, true, true>(gray, r, q, m, image, y0, y1, t.bit, keep)
                           : thresholdSmallWindow<true, false, true>(gray, r, q, m, image, y0, y1, t.bit, keep);
            else
                t.negative ? thresholdSmallWindow<false, true, true>(gray, r, q, m, image, y0, y1, t.bit, keep)
                           : thresholdSmallWindow<false, false, true>(gray, r, q, m, image, y0, y1, t.bit, keep);
        } else if (fits31) {
            thresholdPlanes<true>(gray, r, scaled, d, keep, image, y0, y1);
        } else {
            thresholdPlanes<false>(gray, r, scaled, d, keep, image, y0, y1);
        }
    };
    inBands(h, threads, image.pixels.size(), band);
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

namespace {

// Counts of the pixels [from, to) into four tables of 256, so that runs of one grey value do not
// wait on each other's increments. With SSE2, sixteen pixels of one grey value (level areas of
// screens) are counted at once.
void countGreys(const std::uint8_t* in, std::size_t from, std::size_t to, std::uint32_t* counts) {
    std::size_t i = from;
#if TESMO_SSE2
    for (; i + 17 <= to; i += 16) {
        // Each of the seventeen pixels from i equal to the next: all sixteen are in[i].
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)) == 0xffff) {
            counts[in[i]] += 16;
            continue;
        }
        for (std::size_t k = i; k < i + 16; k += 4) {
            ++counts[in[k]];
            ++counts[256 + in[k + 1]];
            ++counts[512 + in[k + 2]];
            ++counts[768 + in[k + 3]];
        }
    }
#endif
    for (; i + 4 <= to; i += 4) {
        ++counts[in[i]];
        ++counts[256 + in[i + 1]];
        ++counts[512 + in[i + 2]];
        ++counts[768 + in[i + 3]];
    }
    for (; i < to; ++i) ++counts[in[i]];
}

}  // namespace

std::array<double, 256> greyHistogram(const GrayImage& gray, int threads) {
    const int w = gray.width, h = gray.height;
    const std::size_t n = gray.pixels.size();
    const std::uint8_t* in = gray.pixels.data();
    const bool rows = w > 0 && h > 0 && n / static_cast<std::size_t>(w) >= static_cast<std::size_t>(h);
    const int bands = rows ? std::clamp(threads, 1, h) : 1;
    // Tables of each band, added up after: integer counts, the same however the rows are cut.
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(bands) * 4 * 256, 0);
    if (bands == 1 || n < kLeastPixelsForBands) {
        countGreys(in, 0, n, counts.data());
    } else {
        inBands(bands, bands, n, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b)
                countGreys(in, indexOf(0, h * b / bands, w), b + 1 == bands ? n : indexOf(0, h * (b + 1) / bands, w),
                           counts.data() + static_cast<std::size_t>(b) * 1024);
        });
    }
    std::array<double, 256> histogram{};
    for (std::size_t v = 0; v < 256; ++v) {
        std::uint64_t count = 0;
        for (std::size_t t = v; t < counts.size(); t += 256) count += counts[t];
        histogram[v] = static_cast<double>(count);
    }
    return histogram;
}

namespace {

// out[k] = 1 where in[k] <= level (AtLeast: in[k] >= level) for k in [from, to). With SSE2
// sixty-four pixels a step by unsigned minimum or maximum and an equality, which compilers do
// not find for the plain loop because the output might alias the level; the plain loop, with
// the level in a local, is the fallback and takes the ends.
template <bool AtLeast>
void compareEvery(const std::uint8_t* in, std::uint8_t* out, std::size_t from, std::size_t to, std::uint8_t level) {
    std::size_t k = from;
#if TESMO_SSE2
    const __m128i bound = _mm_set1_epi8(static_cast<char>(level)), one = _mm_set1_epi8(1);
    const auto dark = [&](std::size_t at) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i clamped = AtLeast ? _mm_max_epu8(g, bound) : _mm_min_epu8(g, bound);
        return _mm_and_si128(_mm_cmpeq_epi8(clamped, g), one);
    };
    for (; k + 64 <= to; k += 64) {
        const __m128i a = dark(k), b = dark(k + 16), c = dark(k + 32), d = dark(k + 48);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 48), d);
    }
    for (; k + 16 <= to; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), dark(k));
#endif
    for (; k < to; ++k) out[k] = static_cast<std::uint8_t>(AtLeast ? in[k] >= level : in[k] <= level);
}

// compareEvery over every pixel, in bands of rows on threads.
template <bool AtLeast>
BinaryImage everyPixel(const GrayImage& gray, int threads, std::uint8_t level, std::vector<std::uint8_t> storage) {
    const std::size_t n = gray.pixels.size();
    const std::uint8_t* in = gray.pixels.data();
    BinaryImage image{gray.width, gray.height, sized(std::move(storage), n)};
    std::uint8_t* out = image.pixels.data();
    const int w = gray.width, h = gray.height;
    const bool rows = w > 0 && h > 0 && n / static_cast<std::size_t>(w) >= static_cast<std::size_t>(h);
    if (!rows) {
        compareEvery<AtLeast>(in, out, 0, n, level);
    } else {
        inBands(h, threads, n, [&](int y0, int y1) { compareEvery<AtLeast>(in, out, indexOf(0, y0, w), y1 == h ? n : indexOf(0, y1, w), level); });
    }
    return image;
}

}  // namespace

BinaryImage binarizeGlobal(const GrayImage& gray) { return binarizeGlobal(gray, greyHistogram(gray)); }

BinaryImage binarizeGlobal(const GrayImage& gray, const std::array<double, 256>& histogram, int threads, std::vector<std::uint8_t> storage) {
    const std::uint8_t level = static_cast<std::uint8_t>(otsuLevel(histogram));
    return everyPixel<false>(gray, threads, level, std::move(storage));
}

BinaryImage binarizeGlobalNegative(const GrayImage& gray, const std::array<double, 256>& histogram, int threads,
                                   std::vector<std::uint8_t> storage) {
    std::array<double, 256> mirrored;
    for (std::size_t v = 0; v < 256; ++v) mirrored[v] = histogram[255 - v];
    // 255 - g <= level  <=>  g >= 255 - level
    const std::uint8_t from = static_cast<std::uint8_t>(255 - otsuLevel(mirrored));
    return everyPixel<true>(gray, threads, from, std::move(storage));
}

}  // namespace qr
