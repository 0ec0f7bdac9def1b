// The decoder's plan: corpus images that only the passes after the standard search read, and
// bad images that every pass must refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qr/geom/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/plan/decode_plan.h"
#include "qr/decode/locate/finder_search.h"

namespace {

std::string samplePath(const std::string& relative) {
#if defined(_WIN32)
    // Wine by default maps drive Z: to the host's root directory, so an absolute host path in
    // READING_SAMPLES resolves there.
    return std::string("Z:") + READING_SAMPLES + "/" + relative;
#else
    return std::string(READING_SAMPLES) + "/" + relative;
#endif
}

// Binary mode keeps pixel bytes that look like line ends intact. When the file cannot be opened,
// out keeps its old value.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// The generator writes "P5\n<w> <h>\n255\n" and the pixels.
bool loadPgm(const std::string& path, qr::GrayImage& image) {
    std::string blob;
    if (!readFile(path, blob)) return false;
    std::istringstream header(blob);
    std::string magic;
    int maxval = 0;
    header >> magic >> image.width >> image.height >> maxval;
    if (magic != "P5" || maxval != 255 || image.width <= 0 || image.height <= 0) return false;
    // After the last number the stream stands right behind "255", and exactly one separator byte
    // precedes the pixels. For "P5\n120 90\n255\n" that is 13 + 1 = 14. Skipping whitespace in
    // general would also swallow leading pixels whose values happen to be whitespace codes.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // Too few pixels are refused before the copy could run past the end; surplus bytes are
    // ignored. The image's width and height are already overwritten by then, so callers must not
    // use it after false.
    if (blob.size() < start + size) return false;
    image.pixels.assign(blob.begin() + static_cast<std::ptrdiff_t>(start),
                        blob.begin() + static_cast<std::ptrdiff_t>(start + size));
    return true;
}

// Runs the first search alone on a fresh full budget. The text is assigned only on success, which
// the corpus test relies on when it expects "unchanged".
bool standardSearchOnly(const qr::GrayImage& gray, std::string& text) {
    qr::DecodeResult result;
    qr::WorkBudget budget = qr::WorkBudget::forImage(gray.width, gray.height);
    if (!qr::standardSearch(gray, result, budget)) return false;
    text = result.bytes;
    return true;
}

// "category:index" items of the generator's --select list, as the build generated them.
std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    std::stringstream list(READING_SELECTION);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t colon = item.find(':');
        char index[8];
        // Indices are padded to three digits to match the sample file names: an item "name:7"
        // becomes "name/007".
        std::snprintf(index, sizeof index, "%03d", std::stoi(item.substr(colon + 1)));
        names.push_back(item.substr(0, colon) + "/" + index);
    }
    return names;
}

class CorpusSample : public ::testing::TestWithParam<std::string> {};

// The first half proves that the standard search fails on the sample, so the success of decodeGray
// in the second half must come from a later pass. If the standard search learns to read a sample,
// this test fails and the sample needs replacing.
TEST_P(CorpusSample, OnlyTheHarderSearchReadsItAndItReadsTheExactBytes) {
    qr::GrayImage gray;
    std::string truth;
    ASSERT_TRUE(loadPgm(samplePath(GetParam() + ".pgm"), gray)) << "sample image missing";
    ASSERT_TRUE(readFile(samplePath(GetParam() + ".txt"), truth));

    std::string text = "unchanged";
    EXPECT_FALSE(standardSearchOnly(gray, text)) << "the standard search reads it: not a sample of the additions";
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(qr::decodeGray(gray, text));
    EXPECT_EQ(text, truth);
}

INSTANTIATE_TEST_SUITE_P(ReadingPower, CorpusSample, ::testing::ValuesIn(sampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so the slash of the path has to go.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

// Images that hold no readable symbol give false and leave the text alone.
TEST(ReadingPower, RefusesWhatItCannotReadWithoutTouchingTheText) {
    // The fixed seed gives the same noise on every run. The damaged image draws from the same
    // generator afterwards, so changing the noise size changes the damage too.
    std::mt19937 random(7);
    qr::GrayImage noise{120, 90, std::vector<std::uint8_t>(120 * 90)};
    for (std::uint8_t& p : noise.pixels) p = static_cast<std::uint8_t>(random() % 256);

    // A perspective sample whose lower half was painted over: finders still there, data lost.
    qr::GrayImage damaged;
    // Takes the last entry of the selection, so the order of that list matters: a perspective
    // sample has to stay at its end.
    ASSERT_TRUE(loadPgm(samplePath(sampleNames().back() + ".pgm"), damaged));
    // Pixels are stored row by row, so the second half of the array is the lower half of the
    // picture.
    for (std::size_t i = damaged.pixels.size() / 2; i < damaged.pixels.size(); ++i)
        damaged.pixels[i] = static_cast<std::uint8_t>(random() % 2 ? 0 : 255);

    qr::GrayImage black{64, 64, std::vector<std::uint8_t>(64 * 64, 0)};
    for (const qr::GrayImage* image : {&noise, &damaged, &black}) {
        std::string text = "unchanged";
        qr::DecodeResult result;
        // Each image gets its own full budget, so that a refusal does not come from work spent on
        // the image before.
        qr::WorkBudget budget = qr::WorkBudget::forImage(image->width, image->height);
        EXPECT_FALSE(qr::searchHarder(*image, result, budget));
        EXPECT_FALSE(qr::decodeGray(*image, text));
        EXPECT_EQ(text, "unchanged");
    }
}

}  // namespace
