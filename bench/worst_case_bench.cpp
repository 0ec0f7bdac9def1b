// decodeGray on adversarial but realistic screen content: how long one drag can keep the
// window waiting, and how much memory an 8K region needs.
// Every image is generated here; the times are per image (one decodeGray call). The adversarial
// families run at 2, 8 and 33 megapixels, and a closing table gives, per size, the worst median
// time and the peak memory per megapixel (run with --benchmark_repetitions=N for medians).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/counting_allocator.h"
#include "qr/decode/decode.h"
#include "qr/encode/encode.h"
#include "tests/support/screens.h"

namespace {

using Rng = qrtest::XorShift;

using qrtest::blank;
using qrtest::checkerboard;
using qrtest::drawSymbol;
using qrtest::fill;
using qrtest::finderGrid;
using qrtest::noise;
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

// Every run's time and peak, by benchmark name, for the closing table.
struct Runs {
    std::vector<double> seconds;
    std::size_t peak = 0;
    std::size_t pixels = 0;
    std::string size;  // the size class, empty for the screens outside the table
};
std::map<std::string, Runs>& allRuns() {
    static std::map<std::string, Runs> runs;
    return runs;
}

void measure(benchmark::State& state, const std::string& name, const std::string& size,
             const std::function<qr::GrayImage()>& make) {
    const qr::GrayImage image = make();
    bool ok = false;
    std::size_t peak = 0;
    Runs& runs = allRuns()[name];
    runs.size = size;
    runs.pixels = image.pixels.size();
    for (auto _ : state) {
        std::string text;
        const std::size_t before = bench::resetPeak();
        const auto start = std::chrono::steady_clock::now();
        ok = qr::decodeGray(image, text);
        runs.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = bench::peakBytes() - before;
        runs.peak = std::max(runs.peak, peak);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["decoded"] = ok ? 1 : 0;
    state.counters["pixels"] = static_cast<double>(image.pixels.size());
    state.counters["peak_bytes_per_pixel"] = static_cast<double>(peak) / static_cast<double>(image.pixels.size());
}

void add(const std::string& name, const std::string& size, std::function<qr::GrayImage()> make) {
    benchmark::RegisterBenchmark(name.c_str(), [name, size, make](benchmark::State& state) { measure(state, name, size, make); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

qr::GrayImage textureOf(const std::vector<std::uint8_t>& bytes, int width, int height) {
    std::vector<std::uint8_t> input = bytes;
    // texture() takes at most 4096 a side; wider images repeat it.
    const int w = std::min(width, 4096), h = std::min(height, 4096);
    input[0] = static_cast<std::uint8_t>((w - 21) & 0xFF), input[1] = static_cast<std::uint8_t>((w - 21) >> 8);
    input[2] = static_cast<std::uint8_t>((h - 21) & 0xFF), input[3] = static_cast<std::uint8_t>((h - 21) >> 8);
    const qr::GrayImage piece = qrtest::texture(input.data(), input.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    qr::GrayImage g = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                piece.pixels[static_cast<std::size_t>(y % piece.height) * static_cast<std::size_t>(piece.width) + static_cast<std::size_t>(x % piece.width)];
    return g;
}

// Tiled textures in texture()'s layout (the size bytes are set per image): a finder-like tile,
// a sheared stripe tile, and a tile crossed with a checkerboard and noise.
const std::vector<std::uint8_t> kFinderTile = {0, 0, 0, 0, 0, 255, 7, 7, 0, 0, 0, 0,
                                               0xFE, 0x82, 0xBA, 0xBA, 0xBA, 0x82, 0xFE, 0x00};
const std::vector<std::uint8_t> kShearedTile = {0, 0, 0, 0, 20, 230, 6, 1, 1 | (1 << 3), 0, 0, 0, 0xE4};
const std::vector<std::uint8_t> kCrossedTile = {0, 0, 0, 0, 0, 255, 4, 4, 1, 2 | 4, 5, 24, 0x96, 0x69};

// family_WxH (built with snprintf: g++ 12 warns wrongly about chained string concatenation).
std::string named(const std::string& family, int width, int height) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s_%dx%d", family.c_str(), width, height);
    return buffer;
}

void registerAll() {
    add("one_code_screen_1920x1080", "", oneCodeScreen);
    add("page_of_84_codes_1920x1080", "", [] { return pageOfCodes(false); });
    add("page_of_84_mirrored_codes_1920x1080", "", [] { return pageOfCodes(true); });
    add("finder_grid_1296_1920x1080", "", finderGrid);
    add("stripes_2px_1920x1080", "", [] { return stripes(2); });
    add("stripes_6px_1920x1080", "", [] { return stripes(6); });
    add("screenshot_7680x4320", "", [] { return screenshot8k(false); });
    add("screenshot_with_code_7680x4320", "", [] { return screenshot8k(true); });
    add("strip_8000x21", "", strip);
    // The reviewer's inverted finder grids (about 2 MP each).
    add("inverted_finder_grid_5249x400", "2 MP", [] { return qrtest::invertedFinderGrid(5249, 400); });
    add("inverted_finder_grid_1448x1448", "2 MP", [] { return qrtest::invertedFinderGrid(1448, 1448); });

    const struct {
        const char* size;
        int width, height;
    } sizes[] = {{"2 MP", 1920, 1080}, {"8 MP", 3840, 2160}, {"33 MP", 7680, 4320}};
    for (const auto& s : sizes) {
        const int w = s.width, h = s.height;
        add(named("inverted_finder_grid", w, h), s.size, [w, h] { return qrtest::invertedFinderGrid(w, h); });
        for (int cell = 1; cell <= 8; ++cell) {
            char family[32];
            std::snprintf(family, sizeof family, "checkerboard_%dpx", cell);
            add(named(family, w, h), s.size, [w, h, cell] { return checkerboard(w, h, cell); });
        }
        add(named("texture_finder_tile", w, h), s.size, [w, h] { return textureOf(kFinderTile, w, h); });
        add(named("texture_sheared", w, h), s.size, [w, h] { return textureOf(kShearedTile, w, h); });
        add(named("texture_crossed", w, h), s.size, [w, h] { return textureOf(kCrossedTile, w, h); });
        add(named("noise_1px", w, h), s.size, [w, h] { return noise(w, h, 1); });
        add(named("noise_2px", w, h), s.size, [w, h] { return noise(w, h, 2); });
        add(named("noise_3px", w, h), s.size, [w, h] { return noise(w, h, 3); });
        add(named("many_codes", w, h), s.size, [w, h] { return qrtest::manyCodes(w, h); });
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Per size class: the slowest family by median time, and the largest peak per megapixel.
void printTable() {
    std::printf("\n%-6s %6s %10s %10s  %-40s %12s  %-40s\n", "size", "cases", "worst ms", "ms/MP", "slowest",
                "peak MB/MP", "largest peak");
    for (const char* size : {"2 MP", "8 MP", "33 MP"}) {
        int cases = 0;
        double worst = -1, worstPerMp = 0, peakPerMp = -1;
        std::string slowest, largest;
        for (const auto& [name, runs] : allRuns()) {
            if (runs.size != size || runs.seconds.empty()) continue;
            ++cases;
            const double mp = static_cast<double>(runs.pixels) / 1e6;
            const double t = median(runs.seconds);
            if (t > worst) worst = t, worstPerMp = 1000 * t / mp, slowest = name;
            const double p = static_cast<double>(runs.peak) / 1e6 / mp;
            if (p > peakPerMp) peakPerMp = p, largest = name;
        }
        if (cases) std::printf("%-6s %6d %10.1f %10.1f  %-40s %12.2f  %-40s\n", size, cases, 1000 * worst, worstPerMp,
                               slowest.c_str(), peakPerMp, largest.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
