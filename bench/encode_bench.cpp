// encodeText against libqrencode on the same texts: 8-bit data, level M, or L where M cannot hold it.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <map>
#include <string>

#include "qr/encode/encode.h"

namespace {

const int kSizes[] = {0, 14, 100, 1000, 2331, 2953};

std::string textOf(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s.push_back(static_cast<char>("https://example.com/?q=tesmo&"[i % 29]));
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
    const QRecLevel level = text.size() <= 2331 ? QR_ECLEVEL_M : QR_ECLEVEL_L;
    for (auto _ : state) {
        QRcode* code = QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, level);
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
            if (run.error_occurred) continue;
            // With repetitions, only the medians go into the ratios.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const int size = std::stoi(name.substr(slash + 1));
            const double ns = run.GetAdjustedRealTime();
            (name.rfind("BM_tesmo", 0) == 0 ? tesmo_ : peer_)[size] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nbytes   tesmo(us)  libqrencode(us)  tesmo/libqrencode\n");
        for (int size : kSizes)
            if (!peer_.count(size))
                std::printf("%5d %10.1f %16s %18s\n", size, tesmo_[size], "(refuses)", "-");
            else
                std::printf("%5d %10.1f %16.1f %18.3f\n", size, tesmo_[size], peer_[size], tesmo_[size] / peer_[size]);
    }

private:
    std::map<int, double> tesmo_, peer_;
};

}  // namespace

BENCHMARK(BM_tesmo)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_libqrencode)->Arg(0)->Arg(14)->Arg(100)->Arg(1000)->Arg(2331)->Arg(2953)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
