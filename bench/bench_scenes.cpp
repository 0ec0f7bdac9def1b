/*
 * Builds the grey images that the benchmarks decode, registers one benchmark per reader and scene,
 * and turns the results into a closing table. corpusFolder supplies the folder for scenes, whose
 * list lives until the program ends, and registerReads keeps references into the list it is given.
 * A SceneReporter gathers each run's figures in ReportRuns and prints them in Finalize. The two
 * sides share the benchmark name, reader/scene, and the counters read, peak_B_per_px and images,
 * so these have to change together.
 */
#include "bench/bench_scenes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/counting_allocator.h"
#include "cli/image_input.h"
#include "qr/encode/encode.h"
#include "tests/support/screens.h"

namespace bench {
namespace {

// Cycles through the 39 characters of the literal, so the index never reaches its terminating
// zero; another literal needs another 39.
std::string textOfLength(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back("https://example.com/tesmo?id=8f3a&page="[i % 39]);
    return s;
}

std::size_t at(const qr::GrayImage& g, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
}

// Windows with title bars, lines of glyph-like strokes and a few icons, deterministic.
void drawScreenContent(qr::GrayImage& g) {
    // Restarts on each call, so b_1920x1080_v10 and 1920x1080_no_code get the same background and
    // differ only by the code.
    unsigned seed = 12345;
    // A linear congruential step in unsigned arithmetic, where overflow wraps by definition. The
    // low eight bits, the least random ones, are shifted out before the remainder gives 0 to range
    // - 1; range must not be 0.
    auto next = [&](unsigned range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.pixels[at(g, x, y)] = static_cast<std::uint8_t>(90 + (x + 2 * y) * 60 / (g.width + 2 * g.height));
    const int windows = g.width / 160;
    for (int i = 0; i < windows; ++i) {
        // At 1920 x 1080 a window is 300 to 939 wide and 200 to 559 high. Its corner lies inside
        // the image but its far edges may not, so this counts on qrtest::fill to clip.
        const int w = 300 + next(static_cast<unsigned>(g.width / 3)), h = 200 + next(static_cast<unsigned>(g.height / 3));
        const int x = next(static_cast<unsigned>(g.width - 100)), y = next(static_cast<unsigned>(g.height - 100));
        qrtest::fill(g, x, y, w, h, 245);
        qrtest::fill(g, x, y, w, 28, static_cast<std::uint8_t>(60 + next(120)));
        for (int line = y + 40; line + 12 < y + h; line += 18)
            for (int cx = x + 10; cx + 8 < x + w - 10; cx += 8 + next(3)) {
                // One cell in seven becomes a gap. The loop's own step still follows the continue,
                // so the gap is 14 to 16 pixels instead of 8 to 10.
                if (next(7) == 0) {
                    cx += 6;
                    continue;
                }
                qrtest::fill(g, cx, line + next(3), 1 + next(2), 8 + next(4), 30);
                qrtest::fill(g, cx, line + 9, 5, 1 + next(2), 40);
            }
        for (int k = 0; k < 3; ++k) qrtest::fill(g, x + 10 + 40 * k, y + h - 40, 32, 32, static_cast<std::uint8_t>(next(200)));
    }
}

// Our encoder's symbol on a white quiet zone of four modules.
void drawCode(qr::GrayImage& g, const std::string& text, int scale, int left, int top) {
    // Encoded here only to learn the side, since drawSymbol takes the text itself. A side of 25 at
    // scale 6 and left 113 gives a white square of (25 + 8) * 6 = 198 pixels starting at 113 - 24
    // = 89.
    qr::QrSymbol symbol;
    if (!qr::encodeText(symbol, text)) std::abort();
    qrtest::fill(g, left - 4 * scale, top - 4 * scale, (symbol.side + 8) * scale, (symbol.side + 8) * scale, 255);
    if (!qrtest::drawSymbol(g, text, left, top, scale)) std::abort();
}

Scene single(const char* name, qr::GrayImage image, std::vector<std::string> truths) {
    Scene s{name, {}};
    s.images.push_back({std::move(image), std::move(truths)});
    return s;
}

Scene decodeScene(const char* name, int width, int height, bool screen, std::size_t textLength, int scale, int left, int top) {
    qr::GrayImage g = qrtest::blank(width, height, 240);
    if (screen) drawScreenContent(g);
    const std::string text = textOfLength(textLength);
    drawCode(g, text, scale, left, top);
    return single(name, std::move(g), {text});
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// The first images of one category of the generated corpus, each with its truths.
Scene photos(const std::string& name, const std::string& folder, int count) {
    // Files are numbered from 000: the first number whose image or truth cannot be read ends the
    // scene, which may then be short or empty.
    Scene s{name, {}};
    for (int i = 0; i < count; ++i) {
        char base[16];
        std::snprintf(base, sizeof base, "/%03d", i);
        std::string bytes, error, truth;
        cli::BgrxImage colour;
        if (!readFile(folder + base + ".pgm", bytes) || !cli::loadImage(bytes, colour, error) || !readFile(folder + base + ".txt", truth))
            break;
        SceneImage image{qr::grayFromBgrx(colour.pixels.data(), colour.width, colour.height), {truth}};
        // Further codes of the same image come from .alt1.txt, .alt2.txt and so on, up to the
        // first that is absent.
        for (int k = 1; readFile(folder + base + ".alt" + std::to_string(k) + ".txt", truth); ++k) image.truths.push_back(truth);
        s.images.push_back(std::move(image));
    }
    return s;
}

}  // namespace

int Scene::codes() const {
    int n = 0;
    for (const SceneImage& image : images) n += static_cast<int>(image.truths.size());
    return n;
}

// Edits argv in place: {prog, --corpus=x, --foo} becomes {prog, --foo} with argc 2. The 9 is the
// length of "--corpus=", and the last such option wins.
std::string corpusFolder(int& argc, char** argv) {
    std::string folder = TESMO_BENCH_CORPUS;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--corpus=", 9) == 0) folder = argv[i] + 9;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    return folder;
}

const std::vector<Scene>& scenes(const std::string& corpus) {
    // Built on the first call and then kept, so references into it stay valid. A later call with
    // another folder still gets the first call's list.
    static const std::vector<Scene> all = [&] {
        std::vector<Scene> list;
        // Byte capacities at M: 26 (v2), 213 (v10), 997 (v25); slightly less keeps those versions.
        list.push_back(decodeScene("a_400x400_v2", 400, 400, false, 24, 6, 113, 131));
        list.push_back(decodeScene("b_1920x1080_v10", 1920, 1080, true, 200, 4, 1203, 517));
        list.push_back(decodeScene("c_3840x2160_v25", 3840, 2160, true, 990, 3, 2417, 1333));
        qr::GrayImage screen1080 = qrtest::blank(1920, 1080, 240);
        drawScreenContent(screen1080);
        list.push_back(single("1920x1080_no_code", std::move(screen1080), {}));
        list.push_back(single("3840x2160_no_code", qrtest::screenWithCodes(0), {}));
        std::vector<std::string> ten;
        for (int i = 0; i < 10; ++i) ten.push_back(qrtest::screenItemText(i));
        list.push_back(single("3840x2160_10_codes", qrtest::screenWithCodes(10), ten));
        qr::GrayImage small = qrtest::blank(640, 400, 250);
        const std::vector<std::string> three = {"https://example.com/left?id=1", "TICKET 2027-0042 SEAT 14C",
                                                "https://example.com/right/and/a/longer/path?q=3"};
        drawCode(small, three[0], 3, 30, 60);
        drawCode(small, three[1], 4, 230, 180);
        drawCode(small, three[2], 3, 430, 40);
        list.push_back(single("640x400_3_codes", std::move(small), three));
        for (const char* category : {"tilt", "curved", "lighting", "photohigh"}) {
            const std::string folder = corpus + "/" + category;
            if (!std::filesystem::is_directory(folder)) continue;
            Scene set = photos(std::string("photo_") + category, folder, 8);
            if (!set.images.empty()) list.push_back(std::move(set));
        }
        // Seven is the number of scenes added above without the corpus, so this size means that no
        // photo set was found; it has to change with that list.
        if (list.size() == 7)
            std::fprintf(stderr, "no photo categories in %s (tools/corpus/run.sh makes them; --corpus=DIR)\n", corpus.c_str());
        return list;
    }();
    return all;
}

void registerReads(const std::vector<Reader>& readers, const std::vector<Scene>& list) {
    for (const Reader& reader : readers)
        for (const Scene& scene : list) {
            // The function pointer is copied but the scene is captured by reference, so the list
            // has to outlive the benchmark runs.
            const ReadFunction read = reader.read;
            benchmark::RegisterBenchmark((reader.name + "/" + scene.name).c_str(),
                                         [read, &scene](benchmark::State& state) {
                                             int found = 0;
                                             for (auto _ : state) {
                                                 // Reset in each iteration, so the counter gives the
                                                 // codes of one pass and does not grow with the
                                                 // iteration count.
                                                 found = 0;
                                                 for (const SceneImage& image : scene.images) found += read(image.image, image.truths);
                                                 benchmark::DoNotOptimize(found);
                                             }
                                             // Once more outside the clock, for the memory: the most per pixel of any image.
                                             double perPixel = 0;
                                             for (const SceneImage& image : scene.images) {
                                                 // Measured against the level at the reset, so that
                                                 // memory held before the call, such as the scene
                                                 // images, is not charged to the reader.
                                                 const std::size_t before = resetPeak();
                                                 read(image.image, image.truths);
                                                 perPixel = std::max(perPixel, static_cast<double>(peakBytes() - before) /
                                                                                   static_cast<double>(image.image.pixels.size()));
                                             }
                                             state.counters["read"] = found;
                                             state.counters["peak_B_per_px"] = perPixel;
                                             state.counters["images"] = static_cast<double>(scene.images.size());
                                         })
                ->Unit(benchmark::kMillisecond);
        }
}

SceneReporter::SceneReporter(std::vector<Reader> readers, std::vector<std::pair<std::string, std::string>> ratios,
                             const std::vector<Scene>& list)
    : readers_(std::move(readers)), ratios_(std::move(ratios)) {
    for (const Scene& scene : list) scenes_.emplace_back(scene.name, scene.codes());
}

void SceneReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // With repetitions, the median stands for the benchmark.
        if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
        // Single repetitions are dropped because their median arrives as an aggregate run; without
        // repetitions the one plain run is used.
        if (run.run_type != Run::RT_Aggregate && run.repetitions > 1) continue;
        const std::string name = run.run_name.function_name;
        // Split at the first slash, so a reader's name must not contain one:
        // "tesmo/1920x1080_no_code" gives reader tesmo, scene 1920x1080_no_code.
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos) continue;
        Figures& f = figures_[name.substr(slash + 1)][name.substr(0, slash)];
        auto counter = [&](const char* key) {
            const auto it = run.counters.find(key);
            return it == run.counters.end() ? -1.0 : it->second.value;
        };
        // An absent counter gives -1, which max turns into a divisor of 1. Eight photos read in 40
        // ms give 5 ms per image, while read stays a sum over the scene.
        const double images = std::max(1.0, counter("images"));
        f.msPerImage = run.GetAdjustedRealTime() / images;
        f.read = static_cast<int>(counter("read"));
        f.bytesPerPixel = counter("peak_B_per_px");
    }
    ConsoleReporter::ReportRuns(runs);
}

void SceneReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %5s", "scene", "codes");
    for (const Reader& reader : readers_) std::printf(" | %-12s %9s %4s %6s", reader.name.c_str(), "ms/image", "read", "B/px");
    for (const auto& [a, b] : ratios_) std::printf(" | %s/%s", a.c_str(), b.c_str());
    std::printf("\n");
    for (const auto& [scene, codes] : scenes_) {
        std::printf("%-20s %5d", scene.c_str(), codes);
        // Makes an empty row for a scene that no benchmark ran, for example under a filter, so its
        // cells become dashes.
        const auto& row = figures_[scene];
        for (const Reader& reader : readers_) {
            const auto it = row.find(reader.name);
            if (it == row.end()) {
                std::printf(" | %-12s %9s %4s %6s", "", "-", "-", "-");
                continue;
            }
            char memory[16] = "-";
            if (reader.countsMemory) std::snprintf(memory, sizeof memory, "%.2f", it->second.bytesPerPixel);
            std::printf(" | %-12s %9.3f %4d %6s", "", it->second.msPerImage, it->second.read, memory);
        }
        for (const auto& [a, b] : ratios_) {
            const auto x = row.find(a), y = row.find(b);
            // As wide as the heading a/b, to keep the column aligned. 12 ms against 4 ms prints
            // 3.00; a missing reader or a time of 0 prints a dash.
            const int width = static_cast<int>(a.size() + b.size() + 1);
            if (x == row.end() || y == row.end() || y->second.msPerImage <= 0) std::printf(" | %*s", width, "-");
            else std::printf(" | %*.2f", width, x->second.msPerImage / y->second.msPerImage);
        }
        std::printf("\n");
    }
    std::printf("ms/image: median real time per image on one core; read: codes read of the scene's codes; "
                "B/px: peak bytes allocated per pixel by the call (the image itself not counted)\n");
}

}  // namespace bench
