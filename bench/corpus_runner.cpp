// Reads every image of the reading corpus (tools/corpus/generate.py) with tesmo,
// zbar and zxing-cpp on the same grey buffers, and prints per category and in all
// how many each decoder read correctly, read wrongly or failed to read, with the
// median and 95th-percentile time per image.
//
// Usage: corpus_runner CORPUS_DIR [--before] [--reps N] [--only CATEGORY] [--details FILE]
// --before adds a column "before": tesmo's standard search alone, without the harder search that
// follows it, measured in the same run as the rest.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// zbar first: its C++ wrappers clash with macros that ZXing defines.
#include <zbar.h>
#ifdef TESMO_ZXING3
// zxing-cpp 3.1.1 from a build folder of its own (bench/zxing.cmake), instead of Debian's 1.4.
#include "ReadBarcode.h"
#else
// Its text as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

#ifdef TESMO_HAVE_DECODER
#include "platform/charset.h"
#include "qr/decode/decode.h"
#endif
#ifdef TESMO_HAVE_DECODER
#include "qr/decode/binarize.h"
#include "qr/decode/decode_plan.h"
#endif

namespace {

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
#ifdef TESMO_HAVE_DECODER
    qr::GrayImage tesmo;  // the same pixels, made before the clock starts
#endif
};

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// Binary PGM (P5, maxval 255), as the generator writes it.
bool loadPgm(const std::string& path, Grey& image) {
    std::string blob;
    if (!readFile(path, blob) || blob.size() < 2 || blob.compare(0, 2, "P5") != 0) return false;
    std::size_t pos = 2;
    long fields[3] = {0, 0, 0};
    for (long& field : fields) {
        while (pos < blob.size() && (std::isspace(static_cast<unsigned char>(blob[pos])) || blob[pos] == '#')) {
            if (blob[pos] == '#') {
                while (pos < blob.size() && blob[pos] != '\n') ++pos;
            } else {
                ++pos;
            }
        }
        std::size_t start = pos;
        while (pos < blob.size() && std::isdigit(static_cast<unsigned char>(blob[pos]))) ++pos;
        if (start == pos) return false;
        field = std::strtol(blob.c_str() + start, nullptr, 10);
    }
    ++pos;  // the single whitespace after maxval
    if (fields[2] != 255 || fields[0] <= 0 || fields[1] <= 0) return false;
    const std::size_t size = static_cast<std::size_t>(fields[0]) * static_cast<std::size_t>(fields[1]);
    if (blob.size() < pos + size) return false;
    image.width = static_cast<int>(fields[0]);
    image.height = static_cast<int>(fields[1]);
    image.pixels.assign(blob.begin() + static_cast<std::ptrdiff_t>(pos),
                        blob.begin() + static_cast<std::ptrdiff_t>(pos + size));
    return true;
}

enum class Outcome { Correct, Wrong, Failed };

struct Decoder {
    std::string name;
    // Returns true with the bytes of the (first) symbol found, or its text as the decoder shows it
    // (UTF-8) when asText.
    std::function<bool(const Grey&, bool asText, std::string&)> decode;
    // The bytes of every symbol found, for images with several codes.
    std::function<std::vector<std::string>(const Grey&)> decodeAll;
};

// Per code over the images with several: codes read that are in the image (each counted once),
// codes read that are not, and codes in the images.
struct CodeTally {
    int read = 0;
    int wrong = 0;
    int total = 0;
};

// Categories whose truth is the text a reader shows, not the symbol's bytes: codes in other
// character sets than UTF-8.
const std::set<std::string> kTextCategories = {"kanji", "sjis8", "gb2312", "latin1", "eci"};

struct Tally {
    int correct = 0;
    int wrong = 0;
    int failed = 0;
    std::vector<double> millis;
    double slowest = 0;  // of the images up to one megapixel
    std::string slowestPath;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

std::vector<Decoder> makeDecoders(zbar::zbar_image_scanner_t* scanner, zbar::zbar_image_scanner_t* textScanner, bool before) {
    std::vector<Decoder> decoders;
#ifdef TESMO_HAVE_DECODER
    // The standard search alone: the three thresholds and the finder triples, nothing after.
    if (before)
        decoders.push_back({"before", [](const Grey& image, bool, std::string& text) {
                                qr::DecodeResult result;
                                qr::WorkBudget budget = qr::WorkBudget::forImage(image.width, image.height);
                                if (!qr::standardSearch(image.tesmo, result, budget)) return false;
                                text = result.bytes;
                                return true;
                            }, nullptr});
    decoders.push_back({"tesmo", [](const Grey& image, bool asText, std::string& text) {
                            if (!asText) return qr::decodeGray(image.tesmo, text);
                            qr::DecodeResult result;
                            if (!qr::decodeSymbol(image.tesmo, result, {platform::convertCharset, platform::userCharset(), {}}))
                                return false;
                            text = result.text;
                            return true;
                        },
                        [](const Grey& image) {
                            std::vector<std::string> all;
                            for (const qr::DecodeResult& result : qr::decodeAllSymbols(image.tesmo)) all.push_back(result.bytes);
                            return all;
                        }});
#endif
    decoders.push_back({"zbar", [scanner, textScanner](const Grey& image, bool asText, std::string& text) {
                            zbar::zbar_image_t* zimage = zbar::zbar_image_create();
                            zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
                            zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width),
                                                      static_cast<unsigned>(image.height));
                            zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
                            bool found = false;
                            if (zbar::zbar_scan_image(asText ? textScanner : scanner, zimage) > 0) {
                                for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage);
                                     symbol; symbol = zbar::zbar_symbol_next(symbol)) {
                                    if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
                                    text.assign(zbar::zbar_symbol_get_data(symbol),
                                                zbar::zbar_symbol_get_data_length(symbol));
                                    found = true;
                                    break;
                                }
                            }
                            zbar::zbar_image_destroy(zimage);
                            return found;
                        },
                        [scanner](const Grey& image) {
                            std::vector<std::string> all;
                            zbar::zbar_image_t* zimage = zbar::zbar_image_create();
                            zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
                            zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width),
                                                      static_cast<unsigned>(image.height));
                            zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
                            if (zbar::zbar_scan_image(scanner, zimage) > 0)
                                for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage); symbol;
                                     symbol = zbar::zbar_symbol_next(symbol))
                                    if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE)
                                        all.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
                            zbar::zbar_image_destroy(zimage);
                            return all;
                        }});
#ifdef TESMO_ZXING3
    decoders.push_back({"zxing3", [](const Grey& image, bool asText, std::string& text) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height,
                                                  ZXing::ImageFormat::Lum);
                            // Defaults otherwise, as a user of the library gets them.
                            ZXing::ReaderOptions options;
                            options.setFormats(ZXing::BarcodeFormat::QRCode);
                            const ZXing::Barcode result = ZXing::ReadBarcode(view, options);
                            if (!result.isValid()) return false;
                            if (asText) text = result.text(ZXing::TextMode::Plain);
                            else text.assign(result.bytes().begin(), result.bytes().end());
                            return true;
                        },
                        [](const Grey& image) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
                            ZXing::ReaderOptions options;
                            options.setFormats(ZXing::BarcodeFormat::QRCode);
                            std::vector<std::string> all;
                            for (const ZXing::Barcode& result : ZXing::ReadBarcodes(view, options))
                                if (result.isValid()) all.emplace_back(result.bytes().begin(), result.bytes().end());
                            return all;
                        }});
#else
    decoders.push_back({"zxing", [](const Grey& image, bool asText, std::string& text) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height,
                                                  ZXing::ImageFormat::Lum);
                            // Defaults otherwise, as a user of the library gets them.
                            ZXing::DecodeHints hints;
                            hints.setFormats(ZXing::BarcodeFormat::QRCode);
                            ZXing::Result result = ZXing::ReadBarcode(view, hints);
                            if (!result.isValid()) return false;
                            const auto& bytes = result.bytes();
                            if (asText) text = result.text();
                            else text.assign(bytes.begin(), bytes.end());
                            return true;
                        },
                        [](const Grey& image) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
                            ZXing::DecodeHints hints;
                            hints.setFormats(ZXing::BarcodeFormat::QRCode);
                            std::vector<std::string> all;
                            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
                                if (result.isValid()) all.emplace_back(result.bytes().begin(), result.bytes().end());
                            return all;
                        }});
#endif
    return decoders;
}

struct Entry {
    std::string category;
    std::string path;  // relative to the corpus folder
    std::string note;
};

std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string number(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string rpad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [--before] [--reps N] [--only CATEGORY] [--details FILE]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    int reps = 3;
    std::string only;
    std::string detailsPath;
    bool before = false;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--before") {
            before = true;
            --i;
        } else if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        } else if (option == "--reps") {
            reps = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--only") {
            only = argv[i + 1];
        } else if (option == "--details") {
            detailsPath = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    std::vector<Entry> entries;
    {
        std::ifstream manifest(root + "/manifest.tsv");
        if (!manifest) {
            std::fprintf(stderr, "no manifest.tsv in %s\n", root.c_str());
            return 2;
        }
        std::string line;
        while (std::getline(manifest, line)) {
            std::size_t a = line.find('\t');
            std::size_t b = line.find('\t', a + 1);
            if (a == std::string::npos) continue;
            Entry entry{line.substr(0, a), line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1),
                        b == std::string::npos ? "" : line.substr(b + 1)};
            if (only.empty() || entry.category == only) entries.push_back(entry);
        }
    }

    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Raw bytes, as the other decoders give them, instead of a guessed character set.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    zbar::zbar_image_scanner_t* textScanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(textScanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(textScanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    const std::vector<Decoder> decoders = makeDecoders(scanner, textScanner, before);

    std::vector<std::string> order;
    std::map<std::string, std::vector<Tally>> tallies;
    std::vector<Tally> total(decoders.size());
    std::vector<CodeTally> codes(decoders.size()), firstOnly(decoders.size());
    bool anySeveral = false;
    std::ofstream details;
    if (!detailsPath.empty()) details.open(detailsPath);

    for (const Entry& entry : entries) {
        Grey image;
        const std::string imagePath = root + "/" + entry.path;
        if (!loadPgm(imagePath, image)) {
            std::fprintf(stderr, "cannot read %s\n", imagePath.c_str());
            return 2;
        }
#ifdef TESMO_HAVE_DECODER
        image.tesmo.width = image.width;
        image.tesmo.height = image.height;
        image.tesmo.pixels = image.pixels;
#endif
        const std::string base = imagePath.substr(0, imagePath.size() - 4);
        std::vector<std::string> truths(1);
        if (!readFile(base + ".txt", truths[0])) {
            std::fprintf(stderr, "no ground truth for %s\n", imagePath.c_str());
            return 2;
        }
        for (int k = 1;; ++k) {
            std::string alternative;
            if (!readFile(base + ".alt" + std::to_string(k) + ".txt", alternative)) break;
            truths.push_back(alternative);
        }
        if (!tallies.count(entry.category)) {
            order.push_back(entry.category);
            tallies[entry.category].resize(decoders.size());
        }
        if (details.is_open()) details << entry.path;
        const bool asText = kTextCategories.count(entry.category) > 0;
        for (std::size_t d = 0; d < decoders.size(); ++d) {
            double best = 1e300;
            std::string text;
            bool found = false;
            for (int rep = 0; rep < reps; ++rep) {
                std::string attempt;
                const auto start = std::chrono::steady_clock::now();
                const bool ok = decoders[d].decode(image, asText, attempt);
                const auto stop = std::chrono::steady_clock::now();
                best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
                if (rep == 0) {
                    found = ok;
                    text = attempt;
                }
            }
            Outcome outcome = Outcome::Failed;
            if (found) {
                outcome = std::find(truths.begin(), truths.end(), text) != truths.end() ? Outcome::Correct
                                                                                       : Outcome::Wrong;
            }
            for (Tally* tally : {&tallies[entry.category][d], &total[d]}) {
                tally->millis.push_back(best);
                if (static_cast<long long>(image.width) * image.height <= 1'000'000 && best > tally->slowest) {
                    tally->slowest = best;
                    tally->slowestPath = entry.path;
                }
                if (outcome == Outcome::Correct) ++tally->correct;
                if (outcome == Outcome::Wrong) ++tally->wrong;
                if (outcome == Outcome::Failed) ++tally->failed;
            }
            if (details.is_open()) {
                details << '\t' << decoders[d].name << '='
                        << (outcome == Outcome::Correct ? "ok" : outcome == Outcome::Wrong ? "WRONG" : "fail") << ' '
                        << number(best, 2);
            }
        }
        if (truths.size() > 1) {
            anySeveral = true;
            for (std::size_t d = 0; d < decoders.size(); ++d) {
                std::string first;
                if (decoders[d].decode(image, false, first)) {
                    const bool known = std::find(truths.begin(), truths.end(), first) != truths.end();
                    ++(known ? firstOnly[d].read : firstOnly[d].wrong);
                }
                std::vector<std::string> read;
                if (decoders[d].decodeAll) read = decoders[d].decodeAll(image);
                else if (decoders[d].decode(image, false, first)) read.push_back(first);
                std::vector<char> matched(truths.size(), 0);
                for (const std::string& text : read) {
                    bool known = false;
                    for (std::size_t t = 0; t < truths.size(); ++t)
                        if (truths[t] == text) {
                            known = true;
                            if (!matched[t]) {
                                matched[t] = 1;
                                ++codes[d].read;
                                break;
                            }
                        }
                    if (!known) ++codes[d].wrong;
                }
                codes[d].total += static_cast<int>(truths.size());
            }
        }
        if (details.is_open()) details << '\t' << entry.note << '\n';
    }

    // One row per category: for each decoder correct / wrong / failed and the times in ms.
    std::string header = pad("category", 10) + rpad("n", 5);
    for (const Decoder& decoder : decoders) {
        header += " | " + pad(decoder.name, 6) + rpad("ok", 4) + rpad("wrong", 6) + rpad("fail", 5) + rpad("med", 8) +
                  rpad("p95", 8);
    }
    std::cout << header << '\n' << std::string(header.size(), '-') << '\n';
    auto printRow = [&](const std::string& name, const std::vector<Tally>& row) {
        std::string line = pad(name, 10) + rpad(std::to_string(row.empty() ? 0 : row[0].millis.size()), 5);
        for (std::size_t d = 0; d < row.size(); ++d) {
            const Tally& t = row[d];
            line += " | " + std::string(6, ' ') + rpad(std::to_string(t.correct), 4) + rpad(std::to_string(t.wrong), 6) +
                    rpad(std::to_string(t.failed), 5) + rpad(number(percentile(t.millis, 0.5), 2), 8) +
                    rpad(number(percentile(t.millis, 0.95), 2), 8);
        }
        std::cout << line << '\n';
    };
    for (const std::string& category : order) printRow(category, tallies[category]);
    std::cout << std::string(header.size(), '-') << '\n';
    printRow("all", total);
    std::cout << "times: ms per image, best of " << reps << " runs; ok/wrong/fail: images\n";
    for (std::size_t d = 0; d < decoders.size(); ++d)
        std::cout << "slowest image up to 1 megapixel, " << decoders[d].name << ": " << number(total[d].slowest, 2)
                  << " ms (" << total[d].slowestPath << ")\n";
    if (anySeveral) {
        // Images with several codes, counted per code: every code each decoder reports.
        std::cout << "\nevery code of the images with several (" << codes[0].total << " codes):\n";
        for (std::size_t d = 0; d < decoders.size(); ++d)
            std::cout << "  " << pad(decoders[d].name, 7) << " all: " << rpad(std::to_string(codes[d].read), 4) << " read, "
                      << codes[d].wrong << " wrong;  first only: " << rpad(std::to_string(firstOnly[d].read), 4) << " read, "
                      << firstOnly[d].wrong << " wrong\n";
    }

    zbar::zbar_image_scanner_destroy(scanner);
    zbar::zbar_image_scanner_destroy(textScanner);
    return 0;
}
