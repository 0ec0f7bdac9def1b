// encodeText against libqrencode on the same texts: 8-bit data, level M, or L where M cannot hold it.
// Then the optimised segments (encodeSegments) against libqrencode's own mode choice
// (QRcode_encodeString) on upper-case letters and digits, level M.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "qr/encode/encode.h"
#include "qr/encode/segments.h"

namespace {

// Sizes that get a row in the closing tables, in print order. The Arg() lists at the end repeat
// them by hand: a size registered there but missing here would be timed and never reach a ratio.
const int kSizes[] = {0, 14, 100, 1000, 2331, 2953};

// Repeats the address up to exactly n bytes. 29 is the literal's length without its terminator, so
// the two change together; n = 100 gives three whole copies and the first 13 characters of a
// fourth.
std::string textOf(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back(static_cast<char>("https://example.com/?q=tesmo&"[i % 29]));
    return s;
}

// The 46-character unit holds a run of 13 digits, and its '?', '=' and '&' are outside QR's
// alphanumeric set, so a good encoding has to switch modes. The - 1 leaves out the terminating
// zero.
std::string mixedTextOf(std::size_t n) {
    static const char unit[] = "HTTPS://EXAMPLE.COM/ITEM/0123456789012/?ID=42&";
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back(unit[i % (sizeof unit - 1)]);
    return s;
}

void BM_tesmo(benchmark::State& state) {
    const std::string text = textOf(static_cast<std::size_t>(state.range(0)));
    qr::QrSymbol symbol;
    for (auto _ : state) {
        bool ok = qr::encodeText(symbol, text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(symbol.modules.data());
    }
}

void BM_libqrencode(benchmark::State& state) {
    const std::string text = textOf(static_cast<std::size_t>(state.range(0)));
    // 2331 bytes is what version 40 holds in byte mode at level M, so of the registered sizes only
    // 2953 drops to L.
    const QRecLevel level = text.size() <= 2331 ? QR_ECLEVEL_M : QR_ECLEVEL_L;
    for (auto _ : state) {
        // Version 0 lets the library pick the smallest version that fits.
        QRcode* code = QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, level);
        if (!code) {
            // Marks the run as an error, which the reporter shows as "(refuses)" instead of a
            // time.
            state.SkipWithError("libqrencode failed");
            break;
        }
        benchmark::DoNotOptimize(code->data);
        // Each call returns a new symbol that the caller owns, so freeing it is part of the
        // measured work.
        QRcode_free(code);
    }
}

void BM_tesmo_segments(benchmark::State& state) {
    const std::string text = mixedTextOf(static_cast<std::size_t>(state.range(0)));
    qr::EncodeOptions options;
    options.level = static_cast<int>(qr::EccLevel::M);
    qr::QrSymbol symbol;
    // A trial call outside the timed loop: a text too long for level M is reported as refused, not
    // timed.
    if (!qr::encodeSegments(symbol, text, options)) {
        state.SkipWithError("does not fit at level M");
        return;
    }
    for (auto _ : state) {
        bool ok = qr::encodeSegments(symbol, text, options);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(symbol.modules.data());
    }
}

void BM_libqrencode_string(benchmark::State& state) {
    const std::string text = mixedTextOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The last argument, 1, keeps the case of letters; QR_MODE_8 means no Kanji are looked
        // for.
        QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        if (!code) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    }
}

// Collects per-run times so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, only the medians go into the ratios.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string family = name.substr(0, slash);
            // stoi stops at the first non-digit, so "100/repeats:5_median" still gives 100. A
            // benchmark registered without Arg() has no number here and would make it throw.
            const int size = std::stoi(name.substr(slash + 1));
            if (run.error_occurred) refused_[family].insert(size);
            else times_[family][size] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        table("8-bit data (encodeText)", "BM_tesmo", "BM_libqrencode");
        table("optimised segments (encodeSegments)", "BM_tesmo_segments", "BM_libqrencode_string");
    }

private:
    void table(const char* title, const std::string& ours, const std::string& theirs) {
        std::map<int, double>& tesmo = times_[ours];
        std::map<int, double>& peer = times_[theirs];
        // Nothing to compare when a filter left out this family or every size was refused.
        if (tesmo.empty()) return;
        std::printf("\n%s\nbytes   tesmo(us)  libqrencode(us)  tesmo/libqrencode\n", title);
        for (int size : kSizes) {
            const bool ran = tesmo.count(size) || peer.count(size) || refused_[ours].count(size) || refused_[theirs].count(size);
            if (!ran) continue;
            std::printf("%5d", size);
            cell(ours, size, 11);
            cell(theirs, size, 17);
            // Below 1 means tesmo is faster: 50 against 200 prints 0.250.
            if (tesmo.count(size) && peer.count(size)) std::printf(" %18.3f\n", tesmo[size] / peer[size]);
            else std::printf(" %18s\n", "-");
        }
    }

    void cell(const std::string& family, int size, int width) {
        // The format begins with a space, so width - 1 keeps the column at width characters.
        const auto found = times_[family].find(size);
        if (found != times_[family].end()) std::printf(" %*.1f", width - 1, found->second);
        else std::printf(" %*s", width - 1, refused_[family].count(size) ? "(refuses)" : "-");
    }

    std::map<std::string, std::map<int, double>> times_;
    std::map<std::string, std::set<int>> refused_;
};

}  // namespace

// The unit has to stay microseconds, because the reporter prints the adjusted times under "(us)"
// without converting them.
BENCHMARK(BM_tesmo)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libqrencode)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tesmo_segments)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libqrencode_string)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
