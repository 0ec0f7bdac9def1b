#pragma once
// The images that the decode and every-code benchmarks read, and the table they end with: each
// scene one image or a set of photos, read by each reader in the same run; times per image, the
// codes read, peak bytes per pixel, and the ratios of one reader to another per scene.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qr/decode/decode.h"

namespace bench {

struct SceneImage {
    qr::GrayImage image;
    std::vector<std::string> truths;  // the bytes of each code in it
};

struct Scene {
    std::string name;
    std::vector<SceneImage> images;
    int codes() const;
};

// Takes --corpus=DIR out of the arguments: the folder that tools/corpus/run.sh generates (its
// photo categories become scenes). Default: the build folder's corpus/.
std::string corpusFolder(int& argc, char** argv);

// The decode benchmark's scenes (400 x 400 v2, 1920 x 1080 v10, 3840 x 2160 v25), screens
// without a code (1920 x 1080, 3840 x 2160), the 4K desktop with ten codes, 640 x 400 with three,
// and the first photos of the corpus folder's tilted, curved, unevenly lit and high-version
// categories when it holds them.
const std::vector<Scene>& scenes(const std::string& corpus);

// Reads one image: the number of its truths found (each once).
using ReadFunction = int (*)(const qr::GrayImage&, const std::vector<std::string>& truths);

struct Reader {
    std::string name;
    ReadFunction read;
    bool countsMemory = true;  // false for C libraries, whose malloc the counter does not see
};

// reader/scene for every pair; an iteration reads every image of the scene once. One core: the
// readers run on the calling thread.
void registerReads(const std::vector<Reader>& readers, const std::vector<Scene>& scenes);

// The console table, then per scene each reader's median time per image, codes read, peak bytes
// per pixel, and the ratios asked for (numerator reader / denominator reader).
class SceneReporter : public benchmark::ConsoleReporter {
public:
    SceneReporter(std::vector<Reader> readers, std::vector<std::pair<std::string, std::string>> ratios,
                  const std::vector<Scene>& scenes);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        double msPerImage = -1;
        int read = -1;
        double bytesPerPixel = -1;
    };
    std::vector<Reader> readers_;
    std::vector<std::pair<std::string, std::string>> ratios_;
    std::vector<std::pair<std::string, int>> scenes_;  // name, codes in it
    std::map<std::string, std::map<std::string, Figures>> figures_;  // scene, reader
};

}  // namespace bench
