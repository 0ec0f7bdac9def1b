// decodeGray against zxing-cpp (Debian's 1.4, or 3.1.1 with TESMO_ZXING3_DIR: bench/zxing.cmake)
// and zbar on the same grey buffers:
// (a) 400 x 400 with a version-2 symbol at 6 px per module,
// (b) a 1920 x 1080 screen-like image with a version-10 symbol at 4 px per module,
// (c) a 3840 x 2160 screen-like image with a version-25 symbol at 3 px per module.
// zbar first: its C++ wrappers clash with macros that ZXing defines.
#include <zbar.h>

#ifdef TESMO_ZXING3
// zxing-cpp 3.1.1 from a build folder of its own (bench/zxing.cmake), instead of Debian's 1.4.
#include "ReadBarcode.h"
#else
#include <ZXing/ReadBarcode.h>
#endif
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "qr/decode/decode.h"
#include "qr/encode/encode.h"

namespace {

struct Scene {
    const char* name;
    qr::GrayImage image;
    std::string text;
};

std::string textOfLength(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back("https://example.com/tesmo?id=8f3a&page="[i % 39]);
    return s;
}

void fill(qr::GrayImage& g, int x0, int y0, int w, int h, std::uint8_t v) {
    for (int y = y0; y < y0 + h && y < g.height; ++y)
        for (int x = x0; x < x0 + w && x < g.width; ++x) g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] = v;
}

// Windows with title bars, lines of glyph-like strokes and a few icons, deterministic.
void drawScreenContent(qr::GrayImage& g) {
    unsigned seed = 12345;
    auto next = [&](unsigned range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(90 + (x + 2 * y) * 60 / (g.width + 2 * g.height));
    const int windows = g.width / 160;
    for (int i = 0; i < windows; ++i) {
        const int w = 300 + next(static_cast<unsigned>(g.width / 3)), h = 200 + next(static_cast<unsigned>(g.height / 3));
        const int x = next(static_cast<unsigned>(g.width - 100)), y = next(static_cast<unsigned>(g.height - 100));
        fill(g, x, y, w, h, 245);
        fill(g, x, y, w, 28, static_cast<std::uint8_t>(60 + next(120)));
        for (int line = y + 40; line + 12 < y + h; line += 18)
            for (int cx = x + 10; cx + 8 < x + w - 10; cx += 8 + next(3)) {
                if (next(7) == 0) { cx += 6; continue; }
                fill(g, cx, line + next(3), 1 + next(2), 8 + next(4), 30);
                fill(g, cx, line + 9, 5, 1 + next(2), 40);
            }
        for (int k = 0; k < 3; ++k) fill(g, x + 10 + 40 * k, y + h - 40, 32, 32, static_cast<std::uint8_t>(next(200)));
    }
}

void drawSymbol(qr::GrayImage& g, const std::string& text, int scale, int left, int top) {
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) return;
    fill(g, left - 4 * scale, top - 4 * scale, (symbol.side + 8) * scale, (symbol.side + 8) * scale, 255);
    for (int r = 0; r < symbol.side; ++r)
        for (int c = 0; c < symbol.side; ++c)
            if (symbol.modules[static_cast<std::size_t>(r * symbol.side + c)]) fill(g, left + c * scale, top + r * scale, scale, scale, 0);
}

Scene makeScene(const char* name, int width, int height, bool screen, std::size_t textLength, int scale, int left, int top) {
    Scene s{name, {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 240)}, textOfLength(textLength)};
    if (screen) drawScreenContent(s.image);
    drawSymbol(s.image, s.text, scale, left, top);
    return s;
}

// Byte capacities at M: 26 (v2), 213 (v10), 997 (v25); slightly less keeps those versions.
const Scene& scene(int index) {
    static const Scene scenes[] = {
        makeScene("a_400x400_v2", 400, 400, false, 24, 6, 113, 131),
        makeScene("b_1920x1080_v10", 1920, 1080, true, 200, 4, 1203, 517),
        makeScene("c_3840x2160_v25", 3840, 2160, true, 990, 3, 2417, 1333),
    };
    return scenes[index];
}

bool tesmoRead(const qr::GrayImage& image, std::string& text) { return qr::decodeGray(image, text); }

#ifdef TESMO_ZXING3
constexpr const char* kZxing = "zxing3";
#else
constexpr const char* kZxing = "zxing";
#endif

bool zxingRead(const qr::GrayImage& image, std::string& text) {
#ifdef TESMO_ZXING3
    ZXing::ReaderOptions hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Barcode result = ZXing::ReadBarcode(ZXing::ImageView(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum), hints);
#else
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum), hints);
#endif
    if (!result.isValid()) return false;
    text.assign(result.bytes().begin(), result.bytes().end());
    return true;
}

bool zbarRead(const qr::GrayImage& image, std::string& text) {
    static zbar::zbar_image_scanner_t* scanner = [] {
        zbar::zbar_image_scanner_t* s = zbar::zbar_image_scanner_create();
        zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
        zbar::zbar_image_scanner_set_config(s, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
        return s;
    }();
    zbar::zbar_image_t* zimage = zbar::zbar_image_create();
    zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
    bool found = false;
    if (zbar::zbar_scan_image(scanner, zimage) > 0)
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage); symbol; symbol = zbar::zbar_symbol_next(symbol))
            if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE) {
                text.assign(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
                found = true;
                break;
            }
    zbar::zbar_image_destroy(zimage);
    return found;
}

template <bool (*Read)(const qr::GrayImage&, std::string&)>
void BM_read(benchmark::State& state) {
    const Scene& s = scene(static_cast<int>(state.range(0)));
    state.SetLabel(s.name);
    std::string text;
    if (!Read(s.image, text) || text != s.text) {
        state.SkipWithError("did not read the symbol");
        return;
    }
    for (auto _ : state) {
        bool ok = Read(s.image, text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(text.data());
    }
}

// Collects the times so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
            const std::string name = run.benchmark_name();
            const int index = std::stoi(name.substr(name.find('/') + 1));
            const std::string reader = name.find("tesmo") != std::string::npos ? "tesmo" : name.find("zxing") != std::string::npos ? "zxing" : "zbar";
            times_[reader][index] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nimage              tesmo(ms) %7s(ms)   zbar(ms) tesmo/%-6s  tesmo/zbar\n", kZxing, kZxing);
        for (int i = 0; i < 3; ++i) {
            auto ms = [&](const char* r) { return times_[r].count(i) ? times_[r][i] : -1.0; };
            auto ratio = [&](const char* r) { return ms(r) > 0 && ms("tesmo") > 0 ? ms("tesmo") / ms(r) : -1.0; };
            std::printf("%-17s %10.3f %10.3f %10.3f %12.3f %11.3f\n", scene(i).name, ms("tesmo"), ms("zxing"), ms("zbar"), ratio("zxing"), ratio("zbar"));
        }
        std::printf("(-1 = that reader did not read the image)\n");
    }

private:
    std::map<std::string, std::map<int, double>> times_;
};

void BM_tesmo(benchmark::State& state) { BM_read<tesmoRead>(state); }
#ifdef TESMO_ZXING3
void BM_zxing3(benchmark::State& state) { BM_read<zxingRead>(state); }
#else
void BM_zxing(benchmark::State& state) { BM_read<zxingRead>(state); }
#endif
void BM_zbar(benchmark::State& state) { BM_read<zbarRead>(state); }

}  // namespace

BENCHMARK(BM_tesmo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#ifdef TESMO_ZXING3
BENCHMARK(BM_zxing3)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_zxing)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_zbar)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
