#include "qr/decode/plan/multi_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "qr/decode/plan/decode_plan.h"
#include "qr/decode/locate/finder_search.h"
#include "qr/decode/locate/finder_triples.h"
#include "qr/decode/sample/grid_sampling.h"
#include "qr/geom/binarize.h"
#include "qr/geom/sse2.h"
#include "qr/symbol/version.h"

namespace qr {
namespace {

// After symbols were found, the harder search looks for more only in images up to this size
// (a selection, a photo), a few times at most: on whole screens one pass costs too much.
constexpr std::size_t kLargestHarderRounds = 1'100'000;
constexpr int kHarderRounds = 8;
// Modules around a symbol found that the evidence of texture leaves out.
constexpr double kTextureMargin = 3;

PixelPoint centreOf(const std::array<PixelPoint, 4>& quad) {
    return {(quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4, (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4};
}

bool insideAny(const std::vector<DecodeResult>& found, double x, double y) {
    for (const DecodeResult& r : found)
        if (insideQuad(r.corners, x, y)) return true;
    return false;
}

// The same content where a symbol was already read: the same symbol seen again.
bool alreadyFound(const std::vector<DecodeResult>& found, const DecodeResult& result) {
    const PixelPoint centre = centreOf(result.corners);
    for (const DecodeResult& r : found) {
        if (r.bytes != result.bytes) continue;
        const PixelPoint other = centreOf(r.corners);
        if (insideQuad(r.corners, centre.x, centre.y) || insideQuad(result.corners, other.x, other.y)) return true;
    }
    return false;
}

bool glyphLike(const GrayImage& gray, const FinderCentre& f);

// Reads every symbol whose finders this binary image (of gray) shows. True when a plausible
// triple failed and none of its finders was taken by a symbol read: another threshold might read
// it, unless, where a symbol was read, all three are glyphs. The candidates outside the symbols
// known before are added to seen; failed: the triples whose grid was not read, as indices into
// them.
bool searchThreshold(const GrayImage& gray, const BinaryImage& binary, std::vector<DecodeResult>& found, WorkBudget& budget,
                     std::vector<FinderCentre>& seen, std::vector<FinderTriple>& failed) {
    std::vector<FinderCentre> list = findFinderCentres(binary, budget);
    std::erase_if(list, [&](const FinderCentre& f) { return insideAny(found, f.x, f.y); });
    seen.insert(seen.end(), list.begin(), list.end());
    if (list.size() < 3) return false;
    std::vector<char> taken(list.size(), 0);
    forEachTriple(list, kManySymbolTriples, binary.width, binary.height, budget, [&](const FinderTriple& t) {
        const auto c = static_cast<std::size_t>(t.corner), u = static_cast<std::size_t>(t.column), v = static_cast<std::size_t>(t.row);
        if (taken[c] || taken[u] || taken[v]) return false;
        if (!budget.spend(1)) return true;
        DecodeResult result;
        if (!sampleGrid(binary, list[c], list[u], list[v], result, budget)) {
            if (budget.spent()) return true;
            failed.push_back(t);
            return false;
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!taken[i] && insideQuad(result.corners, list[i].x, list[i].y)) taken[i] = 1;
        if (!alreadyFound(found, result)) found.push_back(std::move(result));
        return false;
    });
    // Glyphs, weighed once each where the answer counts.
    std::vector<signed char> glyph(list.size(), -1);
    const auto isGlyph = [&](int i) {
        signed char& known = glyph[static_cast<std::size_t>(i)];
        if (known < 0) known = glyphLike(gray, list[static_cast<std::size_t>(i)]) ? 1 : 0;
        return known == 1;
    };
    return std::any_of(failed.begin(), failed.end(), [&](const FinderTriple& t) {
        if (taken[static_cast<std::size_t>(t.corner)] || taken[static_cast<std::size_t>(t.column)] || taken[static_cast<std::size_t>(t.row)])
            return false;
        return found.empty() || !(isGlyph(t.corner) && isGlyph(t.column) && isGlyph(t.row));
    });
}

// The candidates of the search for one symbol over a threshold: the first seen, as many as it takes.
std::vector<FinderCentre> oneSymbolCandidates(const BinaryImage& binary, std::span<const FinderCentre> seen, const WorkBudget& budget) {
    std::vector<FinderCentre> list(seen.begin(), seen.end());
    const std::size_t limit = asFoundLimit(binary.width, binary.height, budget);
    if (list.size() > limit) list.resize(limit);
    return list;
}

// The triples of the search for one symbol over the same candidates, as readAffineTriples takes
// them: the many-symbol triples look only at each corner's nearest mates, and among the
// candidates of text around a large symbol its own finders may lie farther. A triple whose grid
// failed over these candidates (failed) fails again: it is not sampled twice. Returns where it
// stopped.
std::optional<std::size_t> readAsOneSymbol(const BinaryImage& binary, const std::vector<FinderCentre>& list, std::vector<DecodeResult>& found,
                                           WorkBudget& budget, const std::vector<FinderTriple>& failed, TripleRange range) {
    // Looked up for every triple: thousands of both on a photograph's texture.
    const auto key = [](const FinderTriple& t) { return std::tuple{t.corner, t.column, t.row}; };
    std::vector<std::tuple<int, int, int>> sampled;
    sampled.reserve(failed.size());
    for (const FinderTriple& f : failed) sampled.push_back(key(f));
    std::sort(sampled.begin(), sampled.end());
    DecodeResult result;
    std::optional<std::size_t> stopped;
    if (readAffineTriples(binary, list, result, budget, range, stopped,
                          [&](const FinderTriple& t) { return std::binary_search(sampled.begin(), sampled.end(), key(t)); }))
        found.push_back(std::move(result));
    return stopped;
}

// Paints the symbol and margin modules around it in the grey of its quiet zone, so that the
// harder search, which finds one symbol a pass, finds the next one instead.
void cover(GrayImage& gray, const DecodeResult& symbol, double margin = 1) {
    const double side = sideOfVersion(std::max(1, symbol.version));
    const PixelPoint centre = centreOf(symbol.corners);
    const auto scaled = [&](double margin) {
        std::array<PixelPoint, 4> quad;
        const double k = (side + 2 * margin) / side;
        for (std::size_t i = 0; i < 4; ++i)
            quad[i] = {centre.x + (symbol.corners[i].x - centre.x) * k, centre.y + (symbol.corners[i].y - centre.y) * k};
        return quad;
    };
    const std::array<PixelPoint, 4> quiet = scaled(2), area = scaled(margin);
    std::uint64_t sum = 0, count = 0;
    for (std::size_t i = 0; i < 4; ++i)
        for (int step = 0; step < 16; ++step) {
            const PixelPoint& p = quiet[i];
            const PixelPoint& q = quiet[(i + 1) % 4];
            const double x = p.x + (q.x - p.x) * step / 16, y = p.y + (q.y - p.y) * step / 16;
            if (!(x >= 0 && y >= 0 && x < gray.width && y < gray.height)) continue;
            sum += gray.at(static_cast<int>(x), static_cast<int>(y));
            ++count;
        }
    const std::uint8_t value = count ? static_cast<std::uint8_t>(sum / count) : 255;
    double left = area[0].x, right = left, top = area[0].y, bottom = top;
    for (const PixelPoint& p : area) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const int x0 = static_cast<int>(std::max(0.0, std::floor(left))), x1 = static_cast<int>(std::min<double>(gray.width, std::ceil(right)));
    const int y0 = static_cast<int>(std::max(0.0, std::floor(top))), y1 = static_cast<int>(std::min<double>(gray.height, std::ceil(bottom)));
    // The crosses of a point with the four edges sum to twice the quad's signed area, whatever the
    // point: where the area is not zero, insideQuad holds where every cross has the area's sign,
    // an intersection of half-planes, so a row's pixels inside are one run. Its ends are computed
    // and then settled with insideQuad itself, so that the same pixels are painted as one by one.
    if (x0 >= x1 || y0 >= y1) return;
    double area2 = 0;
    for (std::size_t i = 0; i < 4; ++i) area2 += area[i].x * area[(i + 1) % 4].y - area[(i + 1) % 4].x * area[i].y;
    if (!(std::abs(area2) > 1e-6)) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (insideQuad(area, x + 0.5, y + 0.5)) gray.at(x, y) = value;
        return;
    }
    const double sign = area2 > 0 ? 1 : -1;
    const auto inside = [&](int x, int y) { return insideQuad(area, x + 0.5, y + 0.5); };
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        double low = x0, high = x1 - 1.0;
        for (std::size_t i = 0; i < 4 && low <= high; ++i) {
            const PixelPoint& p = area[i];
            const PixelPoint& q = area[(i + 1) % 4];
            // sign * ((q.x - p.x) * (cy - p.y) - (q.y - p.y) * (cx - p.x)) >= 0, as a bound on cx.
            const double a = sign * ((q.x - p.x) * (cy - p.y) + (q.y - p.y) * p.x), b = sign * (q.y - p.y);
            if (b > 0) high = std::min(high, a / b - 0.5);
            else if (b < 0) low = std::max(low, a / b - 0.5);
            else if (a < 0) high = low - 1;
        }
        if (!(low <= high + 2)) continue;
        int first = std::clamp(static_cast<int>(std::ceil(low)), x0, x1 - 1), last = std::clamp(static_cast<int>(std::floor(high)), x0, x1 - 1);
        while (first > x0 && inside(first - 1, y)) --first;
        while (first <= last && !inside(first, y)) ++first;
        while (last < x1 - 1 && inside(last + 1, y)) ++last;
        while (last >= first && !inside(last, y)) --last;
        if (first <= last) std::fill_n(gray.row(y) + first, last - first + 1, value);
    }
}

// Whether a harder pass could start a symbol not read yet: it saw three candidates outside
// every symbol read (a triple), or more than it keeps.
bool roomIn(const PassCandidates& pass, const std::vector<DecodeResult>& found) {
    return pass.full || std::count_if(pass.candidates.begin(), pass.candidates.end(), [&](const FinderCentre& f) {
                            return !insideAny(found, f.x, f.y);
                        }) >= 3;
}

// The passes the next search over the rest need not run again: those the last one ran without
// reading (the last pass it ran read, and may hold another symbol) and that saw no room for a
// symbol outside the ones found; painting the found symbols out changed nothing they could use.
// Nor the doubled image's passes, unless a symbol found needed them: they are the most costly of
// the search, and a symbol that small beside one read at its own size shows as texture.
PassSet unchanged(const std::vector<PassCandidates>& passes, const std::vector<DecodeResult>& found, bool tiny) {
    PassSet set = tiny ? 0 : doubledPasses();
    for (std::size_t i = 0; i + 1 < passes.size(); ++i)
        if (!roomIn(passes[i], found)) set |= PassSet{1} << passes[i].pass;
    return set;
}

// Swings of at least least along count values stride apart: rises and falls between a low and a
// high, so that a ramp (a blurred or shallow edge) counts once however it is stepped.
int swings(const std::uint8_t* p, std::size_t stride, int count, int least) {
    int low = p[0], high = p[0], direction = 0, found = 0;
    for (int i = 1; i < count; ++i) {
        const int v = p[static_cast<std::size_t>(i) * stride];
        if (direction >= 0 && high - v >= least) {
            direction = -1, low = v, ++found;
        } else if (direction <= 0 && v - low >= least) {
            direction = 1, high = v, ++found;
        }
        low = std::min(low, v), high = std::max(high, v);
    }
    return found;
}

// Whether some column swings at least three times by least (swings); with SSE2 sixteen columns
// at a time, the same steps in each lane.
bool anyColumnSwings(const GrayImage& gray, int least) {
    const std::size_t w = static_cast<std::size_t>(gray.width);
    std::size_t x0 = 0;
#if TESMO_SSE2
    const __m128i step = _mm_set1_epi8(static_cast<char>(least)), one = _mm_set1_epi8(1), three = _mm_set1_epi8(3);
    for (; x0 + 16 <= w; x0 += 16) {
        // Per column: the low and high since the last swing, whether it may fall or rise next
        // (all ones), the swings counted up to 3.
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray.row(0) + x0)), high = low;
        __m128i fall = _mm_set1_epi8(-1), rise = fall, found = _mm_setzero_si128();
        for (int y = 1; y < gray.height; ++y) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray.row(y) + x0));
            const __m128i below = _mm_subs_epu8(high, v), above = _mm_subs_epu8(v, low);
            const __m128i down = _mm_and_si128(fall, _mm_cmpeq_epi8(_mm_max_epu8(below, step), below));
            const __m128i up = _mm_andnot_si128(down, _mm_and_si128(rise, _mm_cmpeq_epi8(_mm_max_epu8(above, step), above)));
            low = _mm_or_si128(_mm_and_si128(down, v), _mm_andnot_si128(down, _mm_min_epu8(low, v)));
            high = _mm_or_si128(_mm_and_si128(up, v), _mm_andnot_si128(up, _mm_max_epu8(high, v)));
            fall = _mm_andnot_si128(down, _mm_or_si128(fall, up));
            rise = _mm_andnot_si128(up, _mm_or_si128(rise, down));
            found = _mm_min_epu8(_mm_adds_epu8(found, _mm_and_si128(_mm_or_si128(down, up), one)), three);
            if (((y & 15) == 0 || y + 1 == gray.height) && _mm_movemask_epi8(_mm_cmpeq_epi8(found, three))) return true;
        }
    }
#endif
    for (; x0 < w; ++x0)
        if (swings(gray.pixels.data() + x0, w, gray.height, least) >= 3) return true;
    return false;
}

// The least swing of grey that stands out from the image's noise, as the squares of kBlock
// pixels outside the symbols found show it: kNoise times the lower quartile of their mean steps
// between pixels kSpan apart in a row (apart, so that noise a blur has smoothed still shows; each
// step taken up to kClip, so that edges weigh little); at least kLeast. The lower quartile, not
// the median: where little but a blurred symbol is left, most squares are its own.
constexpr int kBlock = 24;
constexpr int kLeast = 8;

int leastSwing(const GrayImage& gray, const std::vector<DecodeResult>& found) {
    constexpr int kClip = 32;
    constexpr int kSpan = 3;
    constexpr double kNoise = 4.5;
    const int w = gray.width, h = gray.height;
    std::vector<double> steps;
    for (int by = 0; by < h; by += kBlock)
        for (int bx = 0; bx < w; bx += kBlock) {
            const int x1 = std::min(w - kSpan, bx + kBlock), y1 = std::min(h, by + kBlock);
            if (x1 <= bx || insideAny(found, bx + kBlock / 2, by + kBlock / 2)) continue;
            int sum = 0;
            if (x1 - bx == kBlock) {
                // A whole square's rows in loops of fixed length, added up per column: what a
                // compiler turns into vector steps without a sum across each row.
                std::array<std::uint16_t, kBlock> columns{};
                static_assert(kBlock * kClip <= 0xFFFF, "a column's sum fits");
                for (int y = by; y < y1; ++y) {
                    const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + bx;
                    for (std::size_t i = 0; i < static_cast<std::size_t>(kBlock); ++i)
                        columns[i] = static_cast<std::uint16_t>(columns[i] + std::min(kClip, std::abs(row[i + kSpan] - row[i])));
                }
                for (const std::uint16_t c : columns) sum += c;
            } else {
                for (int y = by; y < y1; ++y) {
                    const std::uint8_t* row = gray.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + bx;
                    for (int i = 0; i < x1 - bx; ++i) sum += std::min(kClip, std::abs(row[i + kSpan] - row[i]));
                }
            }
            steps.push_back(static_cast<double>(sum) / ((x1 - bx) * (y1 - by)));
        }
    if (steps.empty()) return kLeast;
    const auto low = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 4);
    std::nth_element(steps.begin(), low, steps.end());
    return std::max(kLeast, static_cast<int>(std::ceil(kNoise * *low)));
}

// Whether the pixels of [x0, x1] x [y0, y1] are drawn one by one, as a screen draws text without
// smoothing: every pixel that lies between its two neighbours in a row or a column, at least
// least from each, has the grey of a flat area there (a third colour one pixel wide between
// two others). Blur, scaling, smoothing and compression put greys of no flat area on edges.
// Nothing is, where the image shows noise (a photograph).
bool drawnSharp(const GrayImage& gray, int x0, int y0, int x1, int y1, int least) {
    if (least > kLeast) return false;
    x0 = std::max(1, x0), y0 = std::max(1, y0);
    x1 = std::min(gray.width - 2, x1), y1 = std::min(gray.height - 2, y1);
    const std::ptrdiff_t stride = gray.width;
    const int near = std::max(1, least / 2);
    const auto close = [near](int a, int b) { return std::abs(a - b) < near; };
    // The greys of flat areas, made when the first pixel between others needs them: pixels that
    // match a neighbour along a row and one along a column.
    std::optional<std::array<bool, 256>> flat;
    const auto flatGreys = [&] {
        std::array<bool, 256> greys{};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::uint8_t* p = gray.pixels.data() + gray.offset(x, y);
                if ((close(p[0], p[-1]) || close(p[0], p[1])) && (close(p[0], p[-stride]) || close(p[0], p[stride])))
                    for (int v = std::max(0, p[0] - near + 1); v <= std::min(255, p[0] + near - 1); ++v) greys[static_cast<std::size_t>(v)] = true;
            }
        return greys;
    };
    const auto between = [least](int a, int v, int b) { return (v - a >= least && b - v >= least) || (a - v >= least && v - b >= least); };
    const auto pixelFails = [&](const std::uint8_t* p) {
        if (!between(p[-1], p[0], p[1]) && !between(p[-stride], p[0], p[stride])) return false;
        if (!flat) flat = flatGreys();
        return !(*flat)[p[0]];
    };
#if TESMO_SSE2
    // Few pixels lie between others: sixteen are tested at once, and those that do one by one.
    // The answer does not depend on the order, so a row's last sixteen may overlap its first.
    if (x1 - x0 + 1 >= 16) {
        const __m128i step = _mm_set1_epi8(static_cast<char>(least));
        const auto rises = [&](__m128i from, __m128i to) {
            const __m128i d = _mm_subs_epu8(to, from);
            return _mm_cmpeq_epi8(_mm_max_epu8(d, step), d);
        };
        const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const auto betweenOf = [&](__m128i a, __m128i v, __m128i b) {
            return _mm_or_si128(_mm_and_si128(rises(a, v), rises(v, b)), _mm_and_si128(rises(v, a), rises(b, v)));
        };
        for (int y = y0; y <= y1; ++y)
            for (const int x : {x0, x1 - 15}) {
                const std::uint8_t* p = gray.pixels.data() + gray.offset(x, y);
                const __m128i v = load(p);
                const __m128i row = betweenOf(load(p - 1), v, load(p + 1)), column = betweenOf(load(p - stride), v, load(p + stride));
                for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(row, column))); mask != 0; mask &= mask - 1)
                    if (pixelFails(p + std::countr_zero(mask))) return false;
            }
        return true;
    }
#endif
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (pixelFails(gray.pixels.data() + gray.offset(x, y))) return false;
    return true;
}

// Whether some square of kBlock pixels swings from dark to light and back three times along three
// of its rows and three of its columns: the modules of a symbol up to several pixels, sharp or
// blurred, do; flat areas, noise, gradients and the edges and corners of a sheet seen at an
// angle do not. Nor do squares drawn sharp: a symbol drawn so shows its finders to the exact
// scans, and those are evidence of their own.
bool textured(const GrayImage& gray, int least) {
    const int w = gray.width, h = gray.height;
    const std::size_t stride = static_cast<std::size_t>(w);
    const auto at = [&](int x, int y) { return gray.pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x); };
    for (int by = 0; by < h; by += kBlock)
        for (int bx = 0; bx < w; bx += kBlock) {
            const int x1 = std::min(w - 1, bx + kBlock), y1 = std::min(h - 1, by + kBlock);
            const int across = x1 - bx + 1, down = y1 - by + 1;
            // No swing where the range is narrower than one: most squares, rows and columns,
            // cheaply.
            std::array<std::uint8_t, kBlock + 1> rowLow, rowHigh, columnLow, columnHigh;
            std::uint8_t low = 255, high = 0;
            for (int j = 0; j < down; ++j) {
                const std::uint8_t* row = at(bx, by + j);
                std::uint8_t rl = 255, rh = 0;
                if (across == kBlock + 1) {
                    // Two overlapping runs of 16: loops a compiler turns into a few vector steps.
                    constexpr int kRun = 16, kOther = kBlock + 1 - kRun;
                    for (int i = 0; i < kRun; ++i)
                        rl = std::min(rl, std::min(row[i], row[i + kOther])), rh = std::max(rh, std::max(row[i], row[i + kOther]));
                } else {
                    for (int i = 0; i < across; ++i) rl = std::min(rl, row[i]), rh = std::max(rh, row[i]);
                }
                rowLow[static_cast<std::size_t>(j)] = rl, rowHigh[static_cast<std::size_t>(j)] = rh;
                low = std::min(low, rl), high = std::max(high, rh);
            }
            if (high - low < least) continue;
            // A symbol's modules swing between its dark and light, most of the square's range
            // wherever the square lies on it; noise beside the edge of a sheet swings by a small
            // part of the edge's step.
            const int swing = std::max(least, (high - low) / 4);
            int rows = 0, columns = 0;
            for (int j = 0; j < down && rows < 3; ++j)
                if (rowHigh[static_cast<std::size_t>(j)] - rowLow[static_cast<std::size_t>(j)] >= swing)
                    rows += swings(at(bx, by + j), 1, across, swing) >= 3 ? 1 : 0;
            if (rows < 3) continue;
            columnLow.fill(255), columnHigh.fill(0);
            for (int j = 0; j < down; ++j) {
                const std::uint8_t* row = at(bx, by + j);
                for (std::size_t i = 0; i < static_cast<std::size_t>(across); ++i)
                    columnLow[i] = std::min(columnLow[i], row[i]), columnHigh[i] = std::max(columnHigh[i], row[i]);
            }
            for (int i = 0; i < across && columns < 3; ++i)
                if (columnHigh[static_cast<std::size_t>(i)] - columnLow[static_cast<std::size_t>(i)] >= swing)
                    columns += swings(at(bx + i, by), stride, down, swing) >= 3 ? 1 : 0;
            if (columns >= 3 && !drawnSharp(gray, bx, by, x1, y1, least)) return true;
        }
    return false;
}

// Whether a finder candidate outside every symbol read stands out from the noise: a row and a
// column through its centre swing from dark to light and back across it, as a finder's rings do.
// Noise at the scale of a pixel makes candidates of the exact scans too, on every photograph.
bool unexplained(const GrayImage& gray, const std::vector<DecodeResult>& found, const FinderCentre& f, int least) {
    if (insideAny(found, f.x, f.y)) return false;
    const int r = static_cast<int>(std::ceil(3.5 * f.moduleSize)) + 1;
    const int cx = static_cast<int>(f.x), cy = static_cast<int>(f.y);
    const int x0 = std::max(0, cx - r), x1 = std::min(gray.width - 1, cx + r);
    const int y0 = std::max(0, cy - r), y1 = std::min(gray.height - 1, cy + r);
    if (cx < 0 || cy < 0 || cx >= gray.width || cy >= gray.height) return true;
    const std::size_t stride = static_cast<std::size_t>(gray.width);
    const auto at = [&](int x, int y) { return gray.pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x); };
    bool row = false, column = false;
    for (int d = -1; d <= 1; ++d) {
        const int y = std::clamp(cy + d, 0, gray.height - 1), x = std::clamp(cx + d, 0, gray.width - 1);
        row = row || swings(at(x0, y), 1, x1 - x0 + 1, least) >= 3;
        column = column || swings(at(x, y0), stride, y1 - y0 + 1, least) >= 3;
    }
    return row && column;
}

// Whether the finder and separator around a candidate are drawn sharp (drawnSharp).
bool sharpAround(const GrayImage& gray, const FinderCentre& f, int least) {
    const int r = static_cast<int>(std::ceil(4.5 * f.moduleSize)) + 1;
    const int cx = static_cast<int>(f.x), cy = static_cast<int>(f.y);
    return drawnSharp(gray, cx - r, cy - r, cx + r, cy + r, least);
}

// Whether a candidate drawn sharp is a glyph's, not a finder's: the light next to its centre's
// dark reaches out of a box that holds the whole finder however it is turned or seen, where a
// finder's outer ring closes its light ring in; or, at two pixels a module or more, the centre's
// dark itself reaches out, where the light ring, at least the diagonal of a pixel wide however
// it is turned, closes the centre in. Light-on-dark candidates: the same with dark and light
// swapped. Where the test cannot tell (smaller modules, the box leaves the image), it is no
// glyph. Blur may open a thin ring: candidates not drawn sharp are not tested.
bool ringOpen(const GrayImage& gray, const FinderCentre& f, int least, bool lightOnDark) {
    const int reach = static_cast<int>(std::ceil(7 * f.moduleSize)) + 2;
    const int cx = static_cast<int>(f.x), cy = static_cast<int>(f.y);
    const int x0 = cx - reach, y0 = cy - reach, x1 = cx + reach, y1 = cy + reach;
    if (x0 < 0 || y0 < 0 || x1 >= gray.width || y1 >= gray.height) return false;
    const int side = 2 * reach + 1;
    const auto grey = [&](int x, int y) { const int v = gray.at(x0 + x, y0 + y); return lightOnDark ? 255 - v : v; };
    int high = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) high = std::max(high, grey(x, y));
    const int centre = grey(reach, reach);
    if (high - centre < least) return false;
    const int level = (centre + high) / 2;
    // 0 unseen, 1 the centre's dark (8-connected), 2 the light next to it (4-connected).
    std::vector<std::uint8_t> mark(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    std::vector<int> stack;
    const auto at = [side](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x); };
    const auto fill = [&](int x, int y, bool dark, std::uint8_t label, bool diagonals) {
        // True when the filled part touches the box's edge.
        bool edge = false;
        stack.assign(1, y * side + x);
        mark[at(x, y)] = label;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % side, py = p / side;
            if (px == 0 || py == 0 || px == side - 1 || py == side - 1) {
                edge = true;
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
                    const int qx = px + dx, qy = py + dy;
                    if (mark[at(qx, qy)] || (grey(qx, qy) < level) != dark) continue;
                    mark[at(qx, qy)] = label;
                    stack.push_back(qy * side + qx);
                }
        }
        return edge;
    };
    if (fill(reach, reach, true, 1, true)) return f.moduleSize >= 2;
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x) {
            if (mark[at(x, y)] != 1) continue;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                if (!mark[at(x + dx, y + dy)] && fill(x + dx, y + dy, false, 2, false)) return true;
        }
    return false;
}

// A candidate of a glyph drawn sharp (ringOpen): at the least swing of all, since a screen's
// sharp text shows no noise; another threshold does not make it a finder.
bool glyphLike(const GrayImage& gray, const FinderCentre& f) { return sharpAround(gray, f, kLeast) && ringOpen(gray, f, kLeast, false); }

// Light-on-dark symbols show no finders to the scans of the image as given: the finder
// candidates of the negative, as the harder search's first pass over it scans it.
std::vector<FinderCentre> negativeCandidates(const GrayImage& gray, WorkBudget& budget, int threads) {
    if (!budget.spend(2 * static_cast<std::int64_t>(gray.width) * gray.height)) return {};
    return findFinderCentres(binarizeNegative(gray, standardPasses()[0].percent, windowRadius(gray.width, gray.height), threads), budget);
}

// seen: the finder candidates of the standard scans. The harder search runs again, over the
// image with the symbols found painted out, only while something no symbol read explains is
// left: a candidate of the exact scans that stands out from the noise (a symbol's other finders
// may show only to the tolerant ones), texture (blurred, tilted and tiny symbols show to no
// exact scan), a candidate of the negative's (large light-on-dark symbols). The tolerant scans'
// candidates are no evidence of their own: on a photograph the noise fills them, and a symbol
// they would find shows as texture. On a screen that draws its text sharp, glyphs make exact
// candidates of both polarities and texture everywhere: there, texture is no evidence, nor a
// candidate whose light ring is open, and a polarity that shows nothing skips its passes.
void searchHarderForTheRest(const GrayImage& gray, std::vector<DecodeResult>& found, WorkBudget& budget,
                            const std::vector<FinderCentre>& seen, int threads, HeldThresholds& held,
                            const std::function<void()>& deferred) {
    const bool cheap = gray.pixels.size() <= kLargestHarderRounds;
    std::vector<PassCandidates> passes;
    bool tiny = false;  // a symbol found in the doubled image
    const auto readByDoubled = [&] { return !passes.empty() && (doubledPasses() >> passes.back().pass & 1); };
    // The image with the symbols found painted out, made when first needed.
    GrayImage rest;
    std::size_t painted = 0;
    const auto paint = [&] {
        if (rest.pixels.empty()) rest = gray;
        for (; painted < found.size(); ++painted) cover(rest, found[painted]);
    };
    int least = 0;
    // Painting out changes the noise little; the least swing is measured once. It is never below
    // kLeast, and where no column swings by that (a screen's flat ground), it need not be
    // measured: see below.
    const auto measured = [&] {
        if (least) return true;
        if (!anyColumnSwings(rest, kLeast)) return false;
        if (!budget.spend(6 * static_cast<std::int64_t>(rest.width) * rest.height)) return false;
        least = leastSwing(rest, found);
        return true;
    };
    if (found.empty()) {
        // As for one symbol: whatever the image, the harder search gets one pass.
        DecodeResult result;
        const bool read = searchHarder(gray, result, budget, passes, 0, threads, &held);
        held.drop();
        if (read) {
            tiny = readByDoubled();
            found.push_back(std::move(result));
        }
        // The standard thresholds left for later: where the harder search read nothing, or the
        // first threshold saw finders outside what it read that stand out from the noise, as
        // below (on photographs its candidates are mostly noise).
        if (deferred && !read) deferred();
        if (deferred && read && std::any_of(seen.begin(), seen.end(), [&](const FinderCentre& f) { return !insideAny(found, f.x, f.y); })) {
            paint();
            if (measured() && std::any_of(seen.begin(), seen.end(), [&](const FinderCentre& f) { return unexplained(rest, found, f, least); })) {
                const std::size_t before = found.size();
                deferred();
                if (found.size() != before) least = 0;
            }
        }
        if (found.empty()) return;
    }
    if (!cheap || budget.spent()) return;
    paint();
    std::optional<std::vector<FinderCentre>> negative;
    // The passes that can read what is left, as a set of those left out; none when nothing is.
    const auto whatIsLeft = [&]() -> std::optional<PassSet> {
        if (!measured()) return std::nullopt;
        // Every candidate that stands out from the noise (the exact scans', the negative's: all
        // in the image) and every textured square has a column that swings three times by least
        // across it, and a column swings at least as often as any part of it, by least as by
        // more: where no column does, nothing is left.
        if (!anyColumnSwings(rest, least)) return std::nullopt;
        // A candidate not drawn sharp calls for every pass; one drawn sharp for the passes of
        // its polarity, unless it is a glyph's.
        bool darkOnLight = false;
        for (const FinderCentre& f : seen) {
            if (!unexplained(rest, found, f, least)) continue;
            if (!sharpAround(rest, f, least)) return 0;
            darkOnLight = darkOnLight || !ringOpen(rest, f, least, false);
        }
        if (textured(rest, least)) {
            // The outline of a curved or tilted symbol fits its edges within a module or two:
            // what of them the painting left is no texture of another symbol.
            GrayImage wider = rest;
            for (const DecodeResult& r : found) cover(wider, r, kTextureMargin);
            if (textured(wider, least)) return 0;
        }
        if (!negative) negative = negativeCandidates(gray, budget, threads);
        const bool lightOnDark = std::any_of(negative->begin(), negative->end(), [&](const FinderCentre& f) {
            return unexplained(rest, found, f, least) && !(sharpAround(rest, f, least) && ringOpen(rest, f, least, true));
        });
        // What is left shows in one polarity only (no texture): the other's passes need not run.
        if (!darkOnLight && !lightOnDark) return std::nullopt;
        return (darkOnLight ? 0 : ~negativePasses()) | (lightOnDark ? 0 : negativePasses());
    };
    for (int round = 0; round < kHarderRounds; ++round) {
        const std::optional<PassSet> left = whatIsLeft();
        if (!left) return;
        DecodeResult result;
        const PassSet omitted = unchanged(passes, found, tiny) | *left;
        passes.clear();
        if (!searchHarder(rest, result, budget, passes, omitted, threads) || alreadyFound(found, result)) return;
        tiny = tiny || readByDoubled();
        found.push_back(std::move(result));
        paint();
    }
}

}  // namespace

bool insideQuad(const std::array<PixelPoint, 4>& quad, double x, double y) {
    bool positive = false, negative = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const PixelPoint& p = quad[i];
        const PixelPoint& q = quad[(i + 1) % 4];
        const double cross = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        positive = positive || cross > 0;
        negative = negative || cross < 0;
    }
    return !(positive && negative);
}

std::vector<DecodeResult> findAllSymbols(const GrayImage& gray, WorkBudget& budget, int threads) {
    std::vector<DecodeResult> found;
    if (!searchable(gray)) return found;
    std::vector<FinderCentre> seen;
    HeldThresholds held;  // the standard thresholds, for the harder search's passes of the same window
    // Where the first threshold's search for one symbol stopped on a photo, to go on from there
    // with the thresholds left for later: the triples of its texture are thousands there, and
    // read nothing that the harder search's first pass does not; those of the symbols it reads
    // come first.
    std::optional<std::size_t> tail;
    // The standard thresholds from first on; where the first reads nothing on a photo, the rest
    // wait until the harder search has run (on photos it reads at its first pass, the wide
    // window), and the first of them is returned.
    const auto standard = [&](std::size_t first) {
        // As for one symbol, the harder search keeps half of the budget.
        const WorkBudget::Reserve harder(budget, budget.available() / 2);
        if (tail && found.empty() && !budget.spent() && budget.spend(static_cast<std::int64_t>(gray.width) * gray.height)) {
            // Its candidates and the triples the many-symbol search sampled, found again rather
            // than held through the harder search: as then, nothing was read, so it sampled all.
            BinaryImage binary = standardThreshold(held, gray, 0, true, threads);
            const std::vector<FinderCentre> list = findFinderCentres(binary, budget);
            std::vector<FinderTriple> failed;
            forEachTriple(list, kManySymbolTriples, binary.width, binary.height, budget, [&](const FinderTriple& t) {
                failed.push_back(t);
                return false;
            });
            readAsOneSymbol(binary, oneSymbolCandidates(binary, list, budget), found, budget, failed, {*tail, SIZE_MAX});
            held.giveBack(std::move(binary));
        }
        tail.reset();
        // The next threshold only while nothing was read or some plausible triple is left unread.
        for (std::size_t pass = first; pass < standardPasses().size(); ++pass) {
            if (first == 0 && pass > 0 && found.empty() && projectiveFirst(gray)) return pass;
            if (!budget.spend(static_cast<std::int64_t>(gray.width) * gray.height)) break;
            BinaryImage binary = standardThreshold(held, gray, pass, found.empty(), threads);
            const std::size_t before = seen.size();
            std::vector<FinderTriple> failed;
            const bool leftover = searchThreshold(gray, binary, found, budget, seen, failed);
            if (found.empty() && !budget.spent()) {
                std::vector<FinderCentre> list = oneSymbolCandidates(binary, std::span(seen).subspan(before), budget);
                const TripleRange range{0, pass == 0 ? firstLookTriples(gray, true) : SIZE_MAX};
                tail = readAsOneSymbol(binary, list, found, budget, failed, range);
            }
            held.giveBack(std::move(binary));
            if (budget.spent() || (!leftover && !found.empty())) break;
        }
        return std::size_t{0};
    };
    const std::size_t later = standard(0);
    if (!found.empty()) held.drop();
    std::function<void()> deferred;
    if (later) deferred = [&] { standard(later); held.drop(); };
    searchHarderForTheRest(gray, found, budget, seen, threads, held, deferred);
    return found;
}

void sortInReadingOrder(std::vector<DecodeResult>& results) {
    struct Box {
        double top, bottom, centreX;
        std::size_t index;
    };
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < results.size(); ++i) {
        Box box{results[i].corners[0].y, results[i].corners[0].y, 0, i};
        for (const PixelPoint& p : results[i].corners) box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
        const PixelPoint centre = centreOf(results[i].corners);
        box.centreX = centre.x;
        boxes.push_back(box);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<DecodeResult> ordered;
    ordered.reserve(results.size());
    while (!boxes.empty()) {
        const Box first = boxes.front();
        const auto rowEnd = std::stable_partition(boxes.begin(), boxes.end(), [&](const Box& b) { return b.top < first.bottom; });
        std::stable_sort(boxes.begin(), rowEnd, [](const Box& a, const Box& b) { return a.centreX < b.centreX; });
        for (auto it = boxes.begin(); it != rowEnd; ++it) ordered.push_back(std::move(results[it->index]));
        boxes.erase(boxes.begin(), rowEnd);
    }
    results = std::move(ordered);
}

}  // namespace qr
