// Reads every image of the reading corpus (tools/corpus/generate.py) with tesmo,
// zbar and zxing-cpp on the same grey buffers, and prints per category and in all
// how many each decoder read correctly, read wrongly or failed to read, with the
// median and 95th-percentile time per image.
//
// A second table reads the same images with every decoder's every-code search (tesmo's
// decodeAllSymbols, zxing-cpp's ReadBarcodes, all of zbar's symbols): an image counts as read
// when any code found is its truth.
//
// Usage: corpus_runner CORPUS_DIR [--before] [--reps N] [--only CATEGORY[,CATEGORY...]]
//                      [--details FILE] [--samples DIR|none]
// --before adds a column "before": tesmo's standard search alone, without the harder search that
// follows it, measured in the same run as the rest.
// --samples: a folder of photographs and screenshots in folders qrcode-1 ... qrcode-7 (each
// NAME.png|jpg|webp|gif with its text in NAME.txt or its bytes in NAME.bin; NN-K images are parts
// of the message NN.txt). Each folder becomes categories zx1 ... zx7, and zx1r90, zx1r180 and
// zx1r270 for the images turned clockwise. Such a text names one code of the image: a code read
// that is not it counts as "oth", not as wrong. A part counts as read when its text is a piece of
// the message. CORPUS_DIR may be "none" to read the samples alone.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "cli/image_input.h"
#include "platform/charset.h"
#include "qr/decode/decode.h"
#include "qr/decode/plan/decode_plan.h"
#include "qr/geom/binarize.h"
#endif

namespace {

// One image as every decoder gets it: rows from top to bottom without padding, one byte per pixel,
// so pixels holds width * height bytes. The zbar and ZXing calls point straight into this buffer
// and rely on it staying unchanged while they run.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
#ifdef TESMO_HAVE_DECODER
    qr::GrayImage tesmo;  // the same pixels, made before the clock starts
#endif
};

// Sets out only when the file opens, and an empty file counts as read. The return value is also
// how main finds out that there is no further .altK.txt file.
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
    // The size test comes before the comparison so that a file of one byte is rejected as too
    // short.
    if (!readFile(path, blob) || blob.size() < 2 || blob.compare(0, 2, "P5") != 0) return false;
    std::size_t pos = 2;
    // Width, height and maxval, in the order in which the header gives them.
    long fields[3] = {0, 0, 0};
    for (long& field : fields) {
        while (pos < blob.size() && (std::isspace(static_cast<unsigned char>(blob[pos])) || blob[pos] == '#')) {
            // A comment is skipped up to its newline, which the next turn of the loop then takes
            // as ordinary whitespace. Comments and blanks can therefore alternate before any of
            // the three numbers.
            if (blob[pos] == '#') {
                while (pos < blob.size() && blob[pos] != '\n') ++pos;
            } else {
                ++pos;
            }
        }
        std::size_t start = pos;
        while (pos < blob.size() && std::isdigit(static_cast<unsigned char>(blob[pos]))) ++pos;
        // No digit where a number has to stand, or the end of the file, makes the header invalid.
        if (start == pos) return false;
        field = std::strtol(blob.c_str() + start, nullptr, 10);
    }
    // Exactly one byte is skipped, since the first pixels may have the values of whitespace
    // characters themselves. For "P5\n4 2\n255\n" the pixels start at offset 11, and the file
    // needs 11 + 8 = 19 bytes.
    ++pos;  // the single whitespace after maxval
    if (fields[2] != 255 || fields[0] <= 0 || fields[1] <= 0) return false;
    const std::size_t size = static_cast<std::size_t>(fields[0]) * static_cast<std::size_t>(fields[1]);
    // A file cut short is refused, while bytes after the last pixel are ignored.
    if (blob.size() < pos + size) return false;
    image.width = static_cast<int>(fields[0]);
    image.height = static_cast<int>(fields[1]);
    image.pixels.assign(blob.begin() + static_cast<std::ptrdiff_t>(pos),
                        blob.begin() + static_cast<std::ptrdiff_t>(pos + size));
    return true;
}

#ifdef TESMO_HAVE_DECODER
// Any format the command line reads, in the app's grey.
bool loadAnyImage(const std::string& path, Grey& image) {
    // Fills only the size and the pixels. The tesmo copy is left to main, which makes it after
    // turning the image.
    std::string blob, error;
    cli::BgrxImage colour;
    if (!readFile(path, blob) || !cli::loadImage(blob, colour, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    const qr::GrayImage grey = qr::grayFromBgrx(colour.pixels.data(), colour.width, colour.height);
    image.width = grey.width;
    image.height = grey.height;
    image.pixels = grey.pixels;
    return true;
}
#endif

// Turned clockwise by a multiple of 90 degrees.
void rotate(Grey& image, int degrees) {
    // Expects 0, 90, 180 or 270, the values that addSamples produces; the last branch of the loop
    // is the one for 270.
    if (degrees % 360 == 0) return;
    const int w = image.width, h = image.height;
    const bool swap = degrees % 180 != 0;
    // Quarter turns exchange the sides, and the target index has to use the new width. In an image
    // 3 wide and 2 high, the top left pixel (0, 0) goes to (1, 0) for 90 degrees, the top right of
    // the 2 x 3 result, and to (0, 2) for 270, its bottom left.
    const int nw = swap ? h : w;
    std::vector<std::uint8_t> out(image.pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            if (degrees == 90) tx = h - 1 - y, ty = x;
            else if (degrees == 180) tx = w - 1 - x, ty = h - 1 - y;
            else tx = y, ty = w - 1 - x;
            out[static_cast<std::size_t>(ty) * static_cast<std::size_t>(nw) + static_cast<std::size_t>(tx)] =
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
        }
    image.pixels.swap(out);
    image.width = nw;
    image.height = swap ? w : h;
}

// Other: a code that is not the sample's (whose text names only one of the image's codes).
enum class Outcome { Correct, Wrong, Other, Failed };

// One column of the tables. decode is set for every decoder, but decodeAll may be null, as for
// "before", so it has to be tested before a call. Output strings count only when decode returns
// true.
struct Decoder {
    std::string name;
    // Returns true with the bytes of the (first) symbol found, or its text as the decoder shows it
    // (UTF-8) when asText.
    std::function<bool(const Grey&, bool asText, std::string&)> decode;
    // Every symbol found, as bytes or as text.
    std::function<std::vector<std::string>(const Grey&, bool asText)> decodeAll;
};

// Per code over the images with several: codes read that are in the image (each counted once),
// codes read that are not, and codes in the images.
struct CodeTally {
    // For one decoder, read never exceeds total, because each truth is matched at most once; wrong
    // has no such bound.
    int read = 0;
    int wrong = 0;
    int total = 0;
};

// Categories whose truth is the text a reader shows, not the symbol's bytes: codes in other
// character sets than UTF-8.
const std::set<std::string> kTextCategories = {"kanji", "sjis8", "gb2312", "latin1", "eci"};

// The results of one decoder over one group of images. Each image adds one to exactly one of the
// four outcomes and one entry to millis, so the size of millis is also the number of images.
struct Tally {
    int correct = 0;
    int wrong = 0;
    int other = 0;
    int failed = 0;
    std::vector<double> millis;
    double slowest = 0;  // of the images up to one megapixel
    std::string slowestPath;
};

// Takes a copy, because sorting must not disturb the order in the tally. With 10 times, the
// fraction 0.5 gives rank 5 and 0.95 gives ceil(9.5) = 10, the largest; nothing is averaged
// between neighbours, so the median of 4 values is the second.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    // Keeps a fraction of 0 from giving rank 0, whose index rank - 1 would wrap around.
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

// The order of the list is the order of the columns, with "before" first when asked for. The
// lambdas keep the two scanner pointers without owning them, so main may destroy the scanners only
// after the last decode.
std::vector<Decoder> makeDecoders(zbar::zbar_image_scanner_t* scanner, zbar::zbar_image_scanner_t* textScanner, bool before) {
    std::vector<Decoder> decoders;
#ifdef TESMO_HAVE_DECODER
    // The standard search alone: the three thresholds and the finder triples, nothing after.
    if (before)
        decoders.push_back({"before", [](const Grey& image, bool, std::string& text) {
                                qr::DecodeResult result;
                                // A new budget for every call, since the search is handed it to
                                // work with; one shared between images would make a result depend
                                // on the images before it.
                                qr::WorkBudget budget = qr::WorkBudget::forImage(image.width, image.height);
                                if (!qr::standardSearch(image.tesmo, result, budget)) return false;
                                text = result.bytes;
                                return true;
                            }, nullptr});
    // Uses the cheaper interface for bytes and asks for a character set conversion only when the
    // truth is a text. Both paths read image.tesmo, not image.pixels, so the copy has to be in
    // place before the call.
    decoders.push_back({"tesmo", [](const Grey& image, bool asText, std::string& text) {
                            if (!asText) return qr::decodeGray(image.tesmo, text);
                            qr::DecodeResult result;
                            if (!qr::decodeSymbol(image.tesmo, result, {platform::convertCharset, platform::userCharset(), {}}))
                                return false;
                            text = result.text;
                            return true;
                        },
                        [](const Grey& image, bool asText) {
                            std::vector<std::string> all;
                            const qr::TextOptions options{platform::convertCharset, platform::userCharset(), {}};
                            for (const qr::DecodeResult& result : qr::decodeAllSymbols(image.tesmo, options))
                                all.push_back(asText ? result.text : result.bytes);
                            return all;
                        }});
#endif
    // The scanner is chosen by the kind of truth: the one set to binary returns the symbol's
    // bytes, the other the text as zbar converts it.
    decoders.push_back({"zbar", [scanner, textScanner](const Grey& image, bool asText, std::string& text) {
                            zbar::zbar_image_t* zimage = zbar::zbar_image_create();
                            zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
                            zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width),
                                                      static_cast<unsigned>(image.height));
                            // The null handler tells zbar not to free the buffer, which stays
                            // owned by the Grey image and has to outlive zimage.
                            zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
                            bool found = false;
                            // The result is the number of symbols, 0 for none and negative for an
                            // error, so both of the latter end as not found.
                            if (zbar::zbar_scan_image(asText ? textScanner : scanner, zimage) > 0) {
                                for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage);
                                     symbol; symbol = zbar::zbar_symbol_next(symbol)) {
                                    if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
                                    // Copied with its explicit length, because the data may
                                    // contain zero bytes, and before the image is destroyed,
                                    // because the symbols belong to its results.
                                    text.assign(zbar::zbar_symbol_get_data(symbol),
                                                zbar::zbar_symbol_get_data_length(symbol));
                                    found = true;
                                    break;
                                }
                            }
                            // Reached whether or not a symbol was found, as the loop leaves by
                            // break and not by return; otherwise every repetition would leak an
                            // image.
                            zbar::zbar_image_destroy(zimage);
                            return found;
                        },
                        [scanner, textScanner](const Grey& image, bool asText) {
                            std::vector<std::string> all;
                            zbar::zbar_image_t* zimage = zbar::zbar_image_create();
                            zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
                            zbar::zbar_image_set_size(zimage, static_cast<unsigned>(image.width),
                                                      static_cast<unsigned>(image.height));
                            zbar::zbar_image_set_data(zimage, image.pixels.data(), image.pixels.size(), nullptr);
                            // The same steps as the search for the first code, but without the
                            // break: each QR symbol is copied in the order in which zbar lists it.
                            if (zbar::zbar_scan_image(asText ? textScanner : scanner, zimage) > 0)
                                for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage); symbol;
                                     symbol = zbar::zbar_symbol_next(symbol))
                                    if (zbar::zbar_symbol_get_type(symbol) == zbar::ZBAR_QRCODE)
                                        all.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
                            zbar::zbar_image_destroy(zimage);
                            return all;
                        }});
#ifdef TESMO_ZXING3
    decoders.push_back({"zxing3", [](const Grey& image, bool asText, std::string& text) {
                            // The view only refers to the pixels and copies nothing. Lum means one
                            // grey byte per pixel, which is the layout of Grey.
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height,
                                                  ZXing::ImageFormat::Lum);
                            // Defaults otherwise, as a user of the library gets them.
                            ZXing::ReaderOptions options;
                            options.setFormats(ZXing::BarcodeFormat::QRCode);
                            const ZXing::Barcode result = ZXing::ReadBarcode(view, options);
                            // An invalid result means that nothing was decoded, so text is left
                            // alone and the image counts as failed.
                            if (!result.isValid()) return false;
                            if (asText) text = result.text(ZXing::TextMode::Plain);
                            else text.assign(result.bytes().begin(), result.bytes().end());
                            return true;
                        },
                        [](const Grey& image, bool asText) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
                            ZXing::ReaderOptions options;
                            options.setFormats(ZXing::BarcodeFormat::QRCode);
                            std::vector<std::string> all;
                            for (const ZXing::Barcode& result : ZXing::ReadBarcodes(view, options))
                                if (result.isValid())
                                    all.push_back(asText ? result.text(ZXing::TextMode::Plain)
                                                         : std::string(result.bytes().begin(), result.bytes().end()));
                            return all;
                        }});
#else
    // Follows the same steps as the zxing3 branch through the older interface, with hints instead
    // of options. Only one of the two is compiled, so the tables hold a single ZXing column, and
    // its name tells which one it is.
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
                        [](const Grey& image, bool asText) {
                            ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
                            ZXing::DecodeHints hints;
                            hints.setFormats(ZXing::BarcodeFormat::QRCode);
                            std::vector<std::string> all;
                            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
                                if (result.isValid())
                                    all.push_back(asText ? result.text() : std::string(result.bytes().begin(), result.bytes().end()));
                            return all;
                        }});
#endif
    return decoders;
}

// Decides how an image is loaded, how its truth is compared and to which group of the table it
// adds: Generated has to match exactly, Sample may yield another code of the same picture, and
// Part yields a piece of a longer message.
enum class Source { Generated, Sample, Part };

// One image to read. addSamples fills it by position, so a new member belongs at the end or that
// initializer has to change too.
struct Entry {
    std::string category;
    std::string path;   // relative to the corpus folder, or a sample's own path
    std::string note;
    Source source = Source::Generated;
    int rotation = 0;   // samples: turned clockwise by this many degrees
    // Stays empty for generated images, whose truth files main derives from path.
    std::string truth;  // samples: the file with the expected text or bytes
    bool asText = false;
};

bool isImageName(const std::string& name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".gif"}) {
        const std::size_t n = std::char_traits<char>::length(ext);
        // The comparison is case-sensitive, and the name must be longer than the ending, so a file
        // called just ".png" is not taken.
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
    }
    return false;
}

// The sample folders' images, each with its truth, and turned three ways.
void addSamples(const std::string& root, const std::vector<std::string>& only, std::vector<Entry>& entries) {
    namespace fs = std::filesystem;
    for (int folder = 1; folder <= 7; ++folder) {
        const fs::path dir = fs::path(root) / ("qrcode-" + std::to_string(folder));
        // The folders are optional one by one, so a partial set of samples still runs.
        if (!fs::is_directory(dir)) continue;
        std::vector<std::string> names;
        for (const fs::directory_entry& file : fs::directory_iterator(dir))
            if (file.is_regular_file() && isImageName(file.path().filename().string()))
                names.push_back(file.path().filename().string());
        // A directory is listed in no defined order; sorting keeps the tables and the details file
        // comparable between runs.
        std::sort(names.begin(), names.end());
        for (int rotation : {0, 90, 180, 270}) {
            // Folder 3 gives zx3, zx3r90, zx3r180 and zx3r270. The --only list is compared with
            // the whole name, so "zx3" selects the images as they are and none of the turned ones.
            const std::string category =
                "zx" + std::to_string(folder) + (rotation ? "r" + std::to_string(rotation) : std::string());
            if (!only.empty() && std::find(only.begin(), only.end(), category) == only.end()) continue;
            for (const std::string& name : names) {
                // Starts as a whole sample compared as text; the branches below correct this for
                // byte files and for parts.
                Entry entry{category, (dir / name).string(), "", Source::Sample, rotation, "", true};
                const std::string base = (dir / fs::path(name).stem()).string();
                // Searched in the whole path, whose folder name has a dash of its own, as in
                // qrcode-1. The later test against the length of dir makes sure that the dash
                // found belongs to the file name.
                const std::size_t dash = base.rfind('-');
                // The image's own files come first, so 12-3.png uses 12-3.txt if it exists, then
                // 12-3.bin, and only then counts as a part of the message in 12.txt.
                if (fs::exists(base + ".txt")) {
                    entry.truth = base + ".txt";
                } else if (fs::exists(base + ".bin")) {
                    entry.truth = base + ".bin";
                    // A .bin file holds the symbol's bytes, so the decoders must not convert them
                    // to text.
                    entry.asText = false;
                } else if (dash != std::string::npos && dash > dir.string().size() &&
                           fs::exists(base.substr(0, dash) + ".txt")) {
                    entry.truth = base.substr(0, dash) + ".txt";
                    entry.source = Source::Part;
                } else {
                    // An image without a truth cannot be judged. It is reported and skipped
                    // instead of ending the run, and it is reported again for each rotation.
                    std::fprintf(stderr, "no expected text for %s; left out\n", entry.path.c_str());
                    continue;
                }
                entry.note = rotation ? "turned " + std::to_string(rotation) : "";
                entries.push_back(entry);
            }
        }
    }
}

// Whether one code read is the entry's: its truth, or for a part a non-empty piece of the message.
bool matches(const Entry& entry, const std::vector<std::string>& truths, const std::string& read) {
    // The test for emptiness matters because find locates an empty string at position 0 of any
    // message. A part has a single truth, the whole message, hence truths[0].
    if (entry.source == Source::Part) return !read.empty() && truths[0].find(read) != std::string::npos;
    return std::find(truths.begin(), truths.end(), read) != truths.end();
}

// One match is enough for Correct, even if other codes in the list match nothing; for images with
// several codes main counts those separately in CodeTally. The search for a first code passes a
// list of at most one.
Outcome judge(const Entry& entry, const std::vector<std::string>& truths, const std::vector<std::string>& read) {
    if (read.empty()) return Outcome::Failed;
    for (const std::string& text : read)
        if (matches(entry, truths, text)) return Outcome::Correct;
    // A generated image lists its codes in full, so anything else read is wrong. A sample's text
    // names just one of the codes in the picture, so another one proves no error.
    return entry.source == Source::Generated ? Outcome::Wrong : Outcome::Other;
}

// Text longer than the width is kept whole, which shifts the row but loses nothing.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string number(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The counterpart of pad for numbers: the blanks go in front, so the digits line up on the right.
std::string rpad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Correct: return "ok";
        case Outcome::Wrong: return "WRONG";
        case Outcome::Other: return "other";
        // Failed leaves the switch and shares the return below it, which also gives the function a
        // result on every path.
        case Outcome::Failed: break;
    }
    return "fail";
}

// The start of a text on one line: control characters escaped.
std::string excerpt(const std::string& text) {
    std::string out;
    // The limit applies to the bytes written, not to those read: an escaped control character
    // takes four of the 48. With 47 letters before a two-byte character, its first byte reaches 48
    // and its second is still copied, because bytes of the form 10xxxxxx never end the loop.
    std::size_t i = 0;
    // Stops between characters, never inside one of UTF-8's sequences.
    for (; i < text.size() && (out.size() < 48 || (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += text[i];
        }
    }
    // The dots appear only if something was left out; a text that ends just at the limit is shown
    // without them.
    return out + (i < text.size() ? "..." : "");
}

void count(Tally& tally, Outcome outcome, double millis, const Grey& image, const std::string& path) {
    tally.millis.push_back(millis);
    // Widened before the multiplication, so that the sides of a large picture cannot overflow an
    // int. An image of 1000 x 1000 still counts, and with equal times the first one stays.
    if (static_cast<long long>(image.width) * image.height <= 1'000'000 && millis > tally.slowest) {
        tally.slowest = millis;
        tally.slowestPath = path;
    }
    if (outcome == Outcome::Correct) ++tally.correct;
    if (outcome == Outcome::Wrong) ++tally.wrong;
    if (outcome == Outcome::Other) ++tally.other;
    if (outcome == Outcome::Failed) ++tally.failed;
}

// Per category and for the groups: one tally per decoder column.
struct Table {
    // Position i in names, in each row and in the three groups stands for the same decoder. All
    // these vectors have to be resized to the number of names before count is called on them.
    std::vector<std::string> names;
    std::map<std::string, std::vector<Tally>> rows;
    // Every image adds to total and to just one of the other two, so generated and samples sum up
    // to total.
    std::vector<Tally> generated, samples, total;
};

void printTable(const Table& table, const std::vector<std::string>& order, const std::vector<Entry>& entries) {
    // The widths here have to match those in printRow. Each decoder takes 6 + 4 + 6 + 4 + 5 + 8 +
    // 8 = 41 characters after the separator, and the rows leave the 6 of its name blank.
    std::string header = pad("category", 10) + rpad("n", 5);
    for (const std::string& name : table.names)
        header += " | " + pad(name, 6) + rpad("ok", 4) + rpad("wrong", 6) + rpad("oth", 4) + rpad("fail", 5) + rpad("med", 8) +
                  rpad("p95", 8);
    std::cout << header << '\n' << std::string(header.size(), '-') << '\n';
    auto printRow = [&](const std::string& name, const std::vector<Tally>& row) {
        // Any column could give n, because each decoder is timed once per image; the first is
        // taken if there is one.
        std::string line = pad(name, 10) + rpad(std::to_string(row.empty() ? 0 : row[0].millis.size()), 5);
        for (const Tally& t : row)
            line += " | " + std::string(6, ' ') + rpad(std::to_string(t.correct), 4) + rpad(std::to_string(t.wrong), 6) +
                    rpad(std::to_string(t.other), 4) + rpad(std::to_string(t.failed), 5) +
                    rpad(number(percentile(t.millis, 0.5), 2), 8) + rpad(number(percentile(t.millis, 0.95), 2), 8);
        std::cout << line << '\n';
    };
    // at() needs a row for every name in order; main adds to both in the same step.
    for (const std::string& category : order) printRow(category, table.rows.at(category));
    std::cout << std::string(header.size(), '-') << '\n';
    // The group rows would only repeat the last row if all images came from one source.
    const bool both = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.source == Source::Generated; }) &&
                      std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.source != Source::Generated; });
    if (both) {
        printRow("generated", table.generated);
        printRow("samples", table.samples);
    }
    printRow("all", table.total);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s CORPUS_DIR|none [--before] [--reps N] [--only CATEGORY[,CATEGORY...]] [--details FILE] "
                     "[--samples DIR|none]\n",
                     argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    int reps = 3;
    std::vector<std::string> only;
    std::string detailsPath;
#ifdef TESMO_SAMPLES_DEFAULT
    std::string samplesPath = TESMO_SAMPLES_DEFAULT;
    // Tells a folder that was asked for from the built-in default: if the first is missing the run
    // ends with an error, if the second is missing a note is enough.
    bool samplesGiven = false;
#else
    std::string samplesPath = "none";
    bool samplesGiven = false;
#endif
    bool before = false;
    // Steps over an option and its value together. --before has no value, so it takes one step
    // back, and its branch has to stand before the test for a missing value.
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--before") {
            before = true;
            --i;
        } else if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        } else if (option == "--reps") {
            // atoi gives 0 for anything that is not a number, which becomes 1, so timed always
            // makes at least one call.
            reps = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--only") {
            std::stringstream list(argv[i + 1]);
            // Empty items, as in "tilt,,eci", are skipped, and a second --only adds to the first.
            for (std::string item; std::getline(list, item, ',');)
                if (!item.empty()) only.push_back(item);
        } else if (option == "--details") {
            detailsPath = argv[i + 1];
        } else if (option == "--samples") {
            samplesPath = argv[i + 1];
            samplesGiven = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    std::vector<Entry> entries;
    if (root != "none") {
        std::ifstream manifest(root + "/manifest.tsv");
        if (!manifest) {
            std::fprintf(stderr, "no manifest.tsv in %s\n", root.c_str());
            return 2;
        }
        std::string line;
        while (std::getline(manifest, line)) {
            // A line is category, path and an optional note, separated by tabs. For "tilt",
            // "tilt/000.pgm" and a note, the tabs are at 4 and 17, so the path has 17 - 4 - 1 = 12
            // characters. A line without any tab is passed over.
            std::size_t a = line.find('\t');
            std::size_t b = line.find('\t', a + 1);
            if (a == std::string::npos) continue;
            Entry entry;
            entry.category = line.substr(0, a);
            entry.path = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            entry.note = b == std::string::npos ? "" : line.substr(b + 1);
            entry.asText = kTextCategories.count(entry.category) > 0;
            if (only.empty() || std::find(only.begin(), only.end(), entry.category) != only.end()) entries.push_back(entry);
        }
    }
    if (samplesPath != "none") {
#ifdef TESMO_HAVE_DECODER
        if (std::filesystem::is_directory(samplesPath)) addSamples(samplesPath, only, entries);
        else if (samplesGiven) {
            std::fprintf(stderr, "no sample folder %s\n", samplesPath.c_str());
            return 2;
        } else {
            std::fprintf(stderr, "no sample folder %s: generated images only\n", samplesPath.c_str());
        }
#else
        (void)samplesGiven;
        std::fprintf(stderr, "the samples need tesmo's image loader: generated images only\n");
#endif
    }

    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    // ZBAR_NONE addresses all symbologies, so everything is switched off first and QR on again
    // after it; the other way round nothing would be read.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Raw bytes, as the other decoders give them, instead of a guessed character set.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    // Differs from the first scanner only in lacking the binary setting, so its results come as
    // converted text for the categories judged that way.
    zbar::zbar_image_scanner_t* textScanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(textScanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(textScanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    const std::vector<Decoder> decoders = makeDecoders(scanner, textScanner, before);
    // The every-code searches, for the second table.
    std::vector<std::size_t> allDecoders;
    // Keeps decoder numbers, so a column of the second table is not the decoder's own number: with
    // "before" at 0, tesmo is decoder 1 but column 0 there.
    for (std::size_t d = 0; d < decoders.size(); ++d)
        if (decoders[d].decodeAll) allDecoders.push_back(d);

    std::vector<std::string> order;
    Table first, every;
    for (const Decoder& decoder : decoders) first.names.push_back(decoder.name);
    for (std::size_t d : allDecoders) every.names.push_back(decoders[d].name);
    // count indexes these vectors directly, so they need their full size before the first image.
    for (Table* table : {&first, &every}) {
        table->generated.resize(table->names.size());
        table->samples.resize(table->names.size());
        table->total.resize(table->names.size());
    }
    // Indexed by decoder number, not by a column of the second table, so decoders without
    // decodeAll have an entry too.
    std::vector<CodeTally> codes(decoders.size()), firstOnly(decoders.size());
    std::vector<std::string> others;  // what the first-code searches read instead of a sample's text
    bool anySeveral = false;
    std::ofstream details;
    if (!detailsPath.empty()) details.open(detailsPath);

    // Returns the shortest of the runs, since other activity on the machine can only lengthen one.
    // The run's number is passed on so that the caller can keep the result of the first alone.
    auto timed = [reps](auto&& call) {
        double best = 1e300;
        for (int rep = 0; rep < reps; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            call(rep);
            const auto stop = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
        }
        return best;
    };

    for (const Entry& entry : entries) {
        Grey image;
        const bool generated = entry.source == Source::Generated;
        const std::string imagePath = generated ? root + "/" + entry.path : entry.path;
        bool loaded = false;
        if (generated) loaded = loadPgm(imagePath, image);
#ifdef TESMO_HAVE_DECODER
        else loaded = loadAnyImage(imagePath, image);
#endif
        // Ends the whole run: leaving the image out would silently change the totals being
        // compared.
        if (!loaded) {
            std::fprintf(stderr, "cannot read %s\n", imagePath.c_str());
            return 2;
        }
        // Done before the tesmo copy is made, so that all decoders see the same orientation, and
        // outside the clock.
        rotate(image, entry.rotation);
#ifdef TESMO_HAVE_DECODER
        image.tesmo.width = image.width;
        image.tesmo.height = image.height;
        image.tesmo.pixels = image.pixels;
#endif
        // Holds one element from the start, because matches and the loading below use truths[0]
        // without a test.
        std::vector<std::string> truths(1);
        if (generated) {
            // Drops the four characters of ".pgm", so tilt/000.pgm leads to tilt/000.txt and then
            // tilt/000.alt1.txt, tilt/000.alt2.txt and so on, up to the first number that is
            // absent.
            const std::string base = imagePath.substr(0, imagePath.size() - 4);
            if (!readFile(base + ".txt", truths[0])) {
                std::fprintf(stderr, "no ground truth for %s\n", imagePath.c_str());
                return 2;
            }
            for (int k = 1;; ++k) {
                std::string alternative;
                if (!readFile(base + ".alt" + std::to_string(k) + ".txt", alternative)) break;
                truths.push_back(alternative);
            }
        } else if (!readFile(entry.truth, truths[0])) {
            std::fprintf(stderr, "cannot read %s\n", entry.truth.c_str());
            return 2;
        }
        // Rows are made at the first image of a category, in both tables at once, so order keeps
        // the sequence of the entries where the map alone would sort by name.
        if (!first.rows.count(entry.category)) {
            order.push_back(entry.category);
            first.rows[entry.category].resize(first.names.size());
            every.rows[entry.category].resize(every.names.size());
        }
        // The same sample is read in four orientations; the suffix, as in "@90", keeps their lines
        // apart.
        const std::string shownPath = entry.rotation ? entry.path + "@" + std::to_string(entry.rotation) : entry.path;
        if (details.is_open()) details << shownPath;
        // Enters one result in three places: its category, the total, and the generated or the
        // samples group. The percentiles of a group are thus taken over its own images and not
        // derived from those of the categories.
        auto tallyBoth = [&](Table& table, std::size_t column, Outcome outcome, double millis) {
            count(table.rows[entry.category][column], outcome, millis, image, shownPath);
            count(table.total[column], outcome, millis, image, shownPath);
            count((generated ? table.generated : table.samples)[column], outcome, millis, image, shownPath);
        };
        for (std::size_t d = 0; d < decoders.size(); ++d) {
            std::string text;
            bool found = false;
            const double best = timed([&](int rep) {
                std::string attempt;
                const bool ok = decoders[d].decode(image, entry.asText, attempt);
                // Only the first result is judged; later runs serve the clock alone.
                if (rep == 0) {
                    found = ok;
                    text = attempt;
                }
            });
            // A failed search becomes an empty list, which judge takes as Failed. A search that
            // succeeds with an empty text stays a list of one and is compared like any other.
            const Outcome outcome = judge(entry, truths, found ? std::vector<std::string>{text} : std::vector<std::string>{});
            tallyBoth(first, d, outcome, best);
            // Listed for the unturned image only, so that one picture does not appear up to four
            // times.
            if (outcome == Outcome::Other && entry.rotation == 0)
                others.push_back(decoders[d].name + " " + shownPath + ": \"" + excerpt(text) + "\" for \"" + excerpt(truths[0]) + "\"");
            if (details.is_open()) details << '\t' << decoders[d].name << '=' << outcomeName(outcome) << ' ' << number(best, 2);
        }
        for (std::size_t column = 0; column < allDecoders.size(); ++column) {
            const std::size_t d = allDecoders[column];
            // Starts empty, and judge takes an empty list as Failed, so a search that finds
            // nothing needs no flag of its own.
            std::vector<std::string> read;
            const double best = timed([&](int rep) {
                std::vector<std::string> attempt = decoders[d].decodeAll(image, entry.asText);
                if (rep == 0) read = std::move(attempt);
            });
            const Outcome outcome = judge(entry, truths, read);
            tallyBoth(every, column, outcome, best);
            if (details.is_open())
                details << '\t' << decoders[d].name << "_all=" << outcomeName(outcome) << ' ' << number(best, 2);
            if (truths.size() > 1) {
                // Per code: each truth once; a code that is none of them is wrong.
                std::vector<char> matched(truths.size(), 0);
                for (const std::string& text : read) {
                    bool known = false;
                    for (std::size_t t = 0; t < truths.size(); ++t)
                        if (truths[t] == text) {
                            // Noted before the test for an earlier match, so a code reported twice
                            // is neither read again nor wrong. With truths A and B and the results
                            // A, A and C, read grows by 1 and wrong by 1.
                            known = true;
                            if (!matched[t]) {
                                matched[t] = 1;
                                ++codes[d].read;
                                // Ends the search at the first free match only. If two truths are
                                // equal, a second copy of the text passes the taken one and goes
                                // on to the other.
                                break;
                            }
                        }
                    if (!known) ++codes[d].wrong;
                }
            }
        }
        if (truths.size() > 1) {
            anySeveral = true;
            for (std::size_t d = 0; d < decoders.size(); ++d) {
                std::string firstText;
                // An extra call outside the clock, always for bytes, to show how many codes a
                // reader gets by stopping at its first.
                if (decoders[d].decode(image, false, firstText)) {
                    const bool known = std::find(truths.begin(), truths.end(), firstText) != truths.end();
                    ++(known ? firstOnly[d].read : firstOnly[d].wrong);
                    // A decoder without decodeAll was passed over by the loop above, so its first
                    // code stands in for its full result.
                    if (!decoders[d].decodeAll) ++(known ? codes[d].read : codes[d].wrong);
                }
                // Added for every decoder whether or not it read anything, so all totals are equal
                // and the heading can take the one of decoder 0.
                codes[d].total += static_cast<int>(truths.size());
            }
        }
        // The note is the last field and ends the line that began with the path.
        if (details.is_open()) details << '\t' << entry.note << '\n';
    }

    // One row per category: for each decoder correct / wrong / other / failed and the times in ms.
    std::cout << "first code (tesmo: decodeGray, or decodeSymbol where the truth is a text):\n";
    printTable(first, order, entries);
    std::cout << "\nevery code (decodeAllSymbols, ReadBarcodes, every zbar symbol): read when any code is the truth:\n";
    printTable(every, order, entries);
    std::cout << "times: ms per image, best of " << reps << " runs; ok/wrong/oth/fail: images "
              << "(oth: a code other than the one the sample's text names)\n";
    // If a run has no image of up to one megapixel, this shows 0.00 ms and an empty path.
    for (std::size_t d = 0; d < decoders.size(); ++d)
        std::cout << "slowest image up to 1 megapixel, " << decoders[d].name << ": " << number(first.total[d].slowest, 2)
                  << " ms (" << first.total[d].slowestPath << ")\n";
    for (std::size_t column = 0; column < allDecoders.size(); ++column)
        std::cout << "slowest image up to 1 megapixel, " << every.names[column] << " every code: "
                  << number(every.total[column].slowest, 2) << " ms (" << every.total[column].slowestPath << ")\n";
    if (!others.empty()) {
        std::cout << "\nfirst code read where it is not the sample's text (another code, or the same in another character set;\n"
                     "images as they are, not turned):\n";
        for (const std::string& line : others) std::cout << "  " << line << '\n';
    }
    if (anySeveral) {
        // Images with several codes, counted per code: every code each decoder reports.
        std::cout << "\nevery code of the images with several (" << codes[0].total << " codes):\n";
        for (std::size_t d = 0; d < decoders.size(); ++d)
            std::cout << "  " << pad(decoders[d].name, 7) << " all: " << rpad(std::to_string(codes[d].read), 4) << " read, "
                      << codes[d].wrong << " wrong;  first only: " << rpad(std::to_string(firstOnly[d].read), 4) << " read, "
                      << firstOnly[d].wrong << " wrong\n";
    }

    // The decoders still hold these pointers, so nothing may be decoded from here on.
    zbar::zbar_image_scanner_destroy(scanner);
    zbar::zbar_image_scanner_destroy(textScanner);
    return 0;
}
