// Every code of a 3840 x 2160 desktop with ten codes (tests/support/screens.h): tesmo's
// decodeAllSymbols against zxing-cpp 3.1.1's ReadBarcodes on the same grey buffer, and the same
// screen without codes. decodeSymbol (the first code only) for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#ifdef TESMO_HAVE_ZXING3
#include <ReadBarcode.h>
#endif

#include "qr/decode/decode.h"
#include "tests/support/screens.h"

namespace {

const qr::GrayImage& screen(int codes) {
    static const qr::GrayImage withCodes = qrtest::screenWithCodes(10), without = qrtest::screenWithCodes(0);
    return codes ? withCodes : without;
}

int tesmoAll(const qr::GrayImage& image) { return static_cast<int>(qr::decodeAllSymbols(image).size()); }

int tesmoFirst(const qr::GrayImage& image) {
    qr::DecodeResult result;
    return qr::decodeSymbol(image, result) ? 1 : 0;
}

#ifdef TESMO_HAVE_ZXING3
int zxingAll(const qr::GrayImage& image) {
    ZXing::ReaderOptions options;
    options.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Barcodes found =
        ZXing::ReadBarcodes(ZXing::ImageView(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum), options);
    int valid = 0;
    for (const ZXing::Barcode& barcode : found) valid += barcode.isValid() ? 1 : 0;
    return valid;
}
#endif

template <int (*Read)(const qr::GrayImage&)>
void BM_read(benchmark::State& state) {
    const int codes = static_cast<int>(state.range(0));
    const qr::GrayImage& image = screen(codes);
    int read = 0;
    for (auto _ : state) {
        read = Read(image);
        benchmark::DoNotOptimize(read);
    }
    state.counters["codes_read"] = read;
    state.SetLabel(codes ? "3840x2160, 10 codes" : "3840x2160, no code");
}

// The medians of the repetitions side by side, with the ratio to zxing-cpp.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
            if (run.run_type != Run::RT_Aggregate && run.repetitions > 1) continue;
            const std::string name = run.benchmark_name();
            const std::string reader = name.substr(3, name.find('/') - 3);
            const int codes = std::stoi(name.substr(name.find('/') + 1));
            times_[codes][reader] = run.GetAdjustedRealTime();
            const auto counter = run.counters.find("codes_read");
            if (counter != run.counters.end()) reads_[codes][reader] = static_cast<int>(counter->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nscreen       reader        ms   codes  / zxing\n");
        for (const auto& [codes, readers] : times_)
            for (const auto& [reader, ms] : readers) {
                const auto zxing = readers.find("zxing_all");
                std::printf("%-12s %-10s %8.2f %5d %9.2f\n", codes ? "10 codes" : "no code", reader.c_str(), ms, reads_[codes][reader],
                            zxing != readers.end() ? ms / zxing->second : -1.0);
            }
    }

private:
    std::map<int, std::map<std::string, double>> times_;
    std::map<int, std::map<std::string, int>> reads_;
};

void BM_tesmo_all(benchmark::State& state) { BM_read<tesmoAll>(state); }
void BM_tesmo_first(benchmark::State& state) { BM_read<tesmoFirst>(state); }
#ifdef TESMO_HAVE_ZXING3
void BM_zxing_all(benchmark::State& state) { BM_read<zxingAll>(state); }
#endif

}  // namespace

BENCHMARK(BM_tesmo_all)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tesmo_first)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);
#ifdef TESMO_HAVE_ZXING3
BENCHMARK(BM_zxing_all)->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
