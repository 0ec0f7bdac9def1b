// decodeGray against zxing-cpp's ReadBarcode (Debian's 1.4, or 3.1.1 with TESMO_ZXING3_BUILD:
// bench/zxing.cmake) and zbar on the same grey buffers, one core, on every scene of
// bench_scenes.h: the first code of each image. Ends with a table per scene and the ratios.
// Photo scenes come from the generated corpus (--corpus=DIR; tools/corpus/run.sh makes it).
// zbar first: its C++ wrappers clash with macros that ZXing defines.
#include <zbar.h>

#ifdef TESMO_ZXING3
// zxing-cpp 3.1.1 from a build folder of its own (bench/zxing.cmake), instead of Debian's 1.4.
#include "ReadBarcode.h"
#else
#include <ZXing/ReadBarcode.h>
#endif
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_scenes.h"
#include "qr/decode/decode.h"

namespace {

#ifdef TESMO_ZXING3
constexpr const char* kZxing = "zxing3";
#else
constexpr const char* kZxing = "zxing";
#endif

int known(const std::vector<std::string>& truths, const std::string& text) {
    return std::find(truths.begin(), truths.end(), text) != truths.end() ? 1 : 0;
}

int tesmoRead(const qr::GrayImage& image, const std::vector<std::string>& truths) {
    std::string text;
    return qr::decodeGray(image, text) ? known(truths, text) : 0;
}

int zxingRead(const qr::GrayImage& image, const std::vector<std::string>& truths) {
    const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
#ifdef TESMO_ZXING3
    ZXing::ReaderOptions hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Barcode result = ZXing::ReadBarcode(view, hints);
#else
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
#endif
    if (!result.isValid()) return 0;
    return known(truths, std::string(result.bytes().begin(), result.bytes().end()));
}

int zbarRead(const qr::GrayImage& image, const std::vector<std::string>& truths) {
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
    int found = 0;
    if (zbar::zbar_scan_image(scanner, zimage) > 0)
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage); symbol; symbol = zbar::zbar_symbol_next(symbol))
            if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE) {
                found = known(truths, std::string(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol)));
                break;
            }
    zbar::zbar_image_destroy(zimage);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = bench::corpusFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::vector<bench::Reader> readers = {{"tesmo", tesmoRead}, {kZxing, zxingRead}, {"zbar", zbarRead, false}};
    const std::vector<bench::Scene>& scenes = bench::scenes(corpus);
    bench::registerReads(readers, scenes);
    bench::SceneReporter reporter(readers, {{"tesmo", kZxing}, {"tesmo", "zbar"}}, scenes);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
