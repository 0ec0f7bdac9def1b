// Every code of each image: tesmo's decodeAllSymbols against zxing-cpp's ReadBarcodes (3.1.1
// when TESMO_ZXING3_BUILD names its build, bench/zxing.cmake; Debian's 1.4 otherwise) on the same
// grey buffers, one core, on every scene of bench_scenes.h (the 4K desktop with ten codes and the
// same without, photos of the generated corpus with --corpus=DIR, ...). decodeSymbol (the first
// code only) for comparison; tesmo_all_2t and tesmo_all_4t run the search's thresholds on two and
// four threads (run them under taskset with as many cores). Ends with a table per scene and the ratios.
#ifdef TESMO_ZXING3
#include "ReadBarcode.h"
#else
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_scenes.h"
#include "qr/decode/decode.h"

namespace {

#ifdef TESMO_ZXING3
constexpr const char* kZxingAll = "zxing3_all";
#else
constexpr const char* kZxingAll = "zxing_all";
#endif

// The truths among the codes read, each once.
int countKnown(const std::vector<std::string>& truths, const std::vector<std::string>& read) {
    int found = 0;
    for (const std::string& truth : truths) found += std::find(read.begin(), read.end(), truth) != read.end() ? 1 : 0;
    return found;
}

template <int Threads>
int tesmoAll(const qr::GrayImage& image, const std::vector<std::string>& truths) {
    std::vector<std::string> read;
    for (const qr::DecodeResult& result : qr::decodeAllSymbols(image, {}, {.threads = Threads})) read.push_back(result.bytes);
    return countKnown(truths, read);
}

int tesmoFirst(const qr::GrayImage& image, const std::vector<std::string>& truths) {
    qr::DecodeResult result;
    return qr::decodeSymbol(image, result) ? countKnown(truths, {result.bytes}) : 0;
}

int zxingAll(const qr::GrayImage& image, const std::vector<std::string>& truths) {
    const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    std::vector<std::string> read;
#ifdef TESMO_ZXING3
    ZXing::ReaderOptions options;
    options.setFormats(ZXing::BarcodeFormat::QRCode);
    for (const ZXing::Barcode& barcode : ZXing::ReadBarcodes(view, options))
#else
    ZXing::DecodeHints options;
    options.setFormats(ZXing::BarcodeFormat::QRCode);
    for (const ZXing::Result& barcode : ZXing::ReadBarcodes(view, options))
#endif
        if (barcode.isValid()) read.emplace_back(barcode.bytes().begin(), barcode.bytes().end());
    return countKnown(truths, read);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = bench::corpusFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::vector<bench::Reader> readers = {{"tesmo_all", tesmoAll<1>},    {kZxingAll, zxingAll},
                                                {"tesmo_first", tesmoFirst},   {"tesmo_all_2t", tesmoAll<2>},
                                                {"tesmo_all_4t", tesmoAll<4>}};
    const std::vector<bench::Scene>& scenes = bench::scenes(corpus);
    bench::registerReads(readers, scenes);
    bench::SceneReporter reporter(
        readers, {{"tesmo_all", kZxingAll}, {"tesmo_first", kZxingAll}, {"tesmo_all_2t", kZxingAll}, {"tesmo_all_4t", kZxingAll}}, scenes);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
