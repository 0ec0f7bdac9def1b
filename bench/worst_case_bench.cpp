// decodeGray on adversarial but realistic screen content: how long one drag can keep the
// window waiting, and how much memory an 8K region needs.
// Every image is generated here; the times are per image (one decodeGray call).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "qr/decode/decode.h"
#include "qr/encode/encode.h"
#include "tests/support/screens.h"

// Counting allocator: the live and peak bytes of every global new, to weigh a decode against its image.
namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
constexpr std::size_t kHeader = 16;  // keeps the payload 16-byte aligned

void* countedAlloc(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = liveBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void countedFree(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }

namespace {

struct Rng {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

using qrtest::blank;
using qrtest::drawSymbol;
using qrtest::fill;
using qrtest::finderGrid;
using qrtest::pageOfCodes;

// Rows of glyph-like strokes, as text on a screen: each glyph a few 1-2 pixel bars in an 8 x 14 cell.
void drawText(qr::GrayImage& g, int x0, int y0, int w, int h, Rng& rng) {
    for (int line = y0; line + 14 <= y0 + h; line += 20)
        for (int x = x0; x + 8 <= x0 + w;) {
            if (rng.below(6) == 0) {  // space between words
                x += 8;
                continue;
            }
            const int bars = 2 + rng.below(3);
            for (int b = 0; b < bars; ++b) {
                if (rng.below(2)) fill(g, x + rng.below(6), line + rng.below(4), 1 + rng.below(2), 8 + rng.below(6), 30);
                else fill(g, x + rng.below(3), line + 2 + rng.below(10), 3 + rng.below(4), 1 + rng.below(2), 30);
            }
            x += 8;
        }
}

qr::GrayImage checkerboard(int cell) {
    qr::GrayImage g = blank(1920, 1080);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.pixels[static_cast<std::size_t>(y) * g.width + x] = ((x / cell + y / cell) % 2) ? 0 : 255;
    return g;
}

qr::GrayImage noise(int width, int height, int block) {
    qr::GrayImage g = blank(width, height);
    Rng rng{12345};
    for (int y = 0; y < height; y += block)
        for (int x = 0; x < width; x += block) fill(g, x, y, block, block, rng.below(2) ? 0 : 255);
    return g;
}

qr::GrayImage stripes(int period) {
    qr::GrayImage g = blank(1920, 1080);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.pixels[static_cast<std::size_t>(y) * g.width + x] = (x % period) < period / 2 ? 0 : 255;
    return g;
}

// An 8K screenshot: window frames, toolbars, columns of text, a photo-like noisy area,
// and one code in the lower right when withCode is set.
qr::GrayImage screenshot8k(bool withCode) {
    qr::GrayImage g = blank(7680, 4320, 240);
    Rng rng{777};
    for (int win = 0; win < 6; ++win) {
        const int x = (win % 3) * 2560 + 40, y = (win / 3) * 2160 + 40;
        fill(g, x, y, 2480, 2080, 255);
        fill(g, x, y, 2480, 60, 200);                   // title bar
        for (int b = 0; b < 12; ++b) fill(g, x + 20 + b * 50, y + 70, 36, 36, 90);  // toolbar icons
        drawText(g, x + 30, y + 130, 1500, 1900, rng);
        // photo-like area: smooth gradient with grain
        for (int py = y + 130; py < y + 1030; ++py)
            for (int px = x + 1600; px < x + 2440; ++px)
                g.pixels[static_cast<std::size_t>(py) * g.width + px] =
                    static_cast<std::uint8_t>((px - x + py - y) / 12 % 200 + rng.below(40));
    }
    if (withCode && !drawSymbol(g, "https://example.com/found-it", 7680 - 700, 4320 - 700, 12)) std::abort();
    return g;
}

qr::GrayImage strip() {
    qr::GrayImage g = blank(8000, 21);
    Rng rng{99};
    drawText(g, 0, 3, 8000, 18, rng);
    return g;
}

qr::GrayImage oneCodeScreen() {
    qr::GrayImage g = blank(1920, 1080);
    Rng rng{5};
    drawText(g, 40, 40, 1200, 1000, rng);
    if (!drawSymbol(g, "https://example.com/one", 1400, 400, 6)) std::abort();
    return g;
}

void measure(benchmark::State& state, const std::function<qr::GrayImage()>& make) {
    const qr::GrayImage image = make();
    bool ok = false;
    std::size_t peak = 0;
    for (auto _ : state) {
        std::string text;
        const std::size_t before = liveBytes.load();
        peakBytes.store(before);
        ok = qr::decodeGray(image, text);
        peak = peakBytes.load() - before;
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["decoded"] = ok ? 1 : 0;
    state.counters["pixels"] = static_cast<double>(image.pixels.size());
    state.counters["peak_bytes_per_pixel"] = static_cast<double>(peak) / static_cast<double>(image.pixels.size());
}

#define WORST_CASE(name, ...)                                                              \
    BENCHMARK_CAPTURE(measure, name, [] { return __VA_ARGS__; })                           \
        ->Unit(benchmark::kMillisecond)                                                    \
        ->Iterations(1)

WORST_CASE(one_code_screen_1920x1080, oneCodeScreen());
WORST_CASE(page_of_84_codes_1920x1080, pageOfCodes(false));
WORST_CASE(page_of_84_mirrored_codes_1920x1080, pageOfCodes(true));
WORST_CASE(finder_grid_1296_1920x1080, finderGrid());
WORST_CASE(checkerboard_4px_1920x1080, checkerboard(4));
WORST_CASE(checkerboard_1px_1920x1080, checkerboard(1));
WORST_CASE(noise_1px_1920x1080, noise(1920, 1080, 1));
WORST_CASE(noise_3px_1920x1080, noise(1920, 1080, 3));
WORST_CASE(noise_2px_7680x4320, noise(7680, 4320, 2));
WORST_CASE(stripes_2px_1920x1080, stripes(2));
WORST_CASE(stripes_6px_1920x1080, stripes(6));
WORST_CASE(screenshot_7680x4320, screenshot8k(false));
WORST_CASE(screenshot_with_code_7680x4320, screenshot8k(true));
WORST_CASE(strip_8000x21, strip());

}  // namespace

BENCHMARK_MAIN();
