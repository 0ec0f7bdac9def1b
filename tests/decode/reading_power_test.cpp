// The harder search that runs after the standard one: corpus images that only it reads,
// bad images that it must refuse, and its parts (second format copy, version information,
// projective mapping).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "qr/decode/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/decode_plan.h"
#include "qr/decode/finder_outline.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/format_second_copy.h"
#include "qr/decode/perspective_grid.h"
#include "qr/encode/encode.h"

namespace {

std::string samplePath(const std::string& relative) {
#if defined(_WIN32)
    return std::string("Z:") + READING_SAMPLES + "/" + relative;
#else
    return std::string(READING_SAMPLES) + "/" + relative;
#endif
}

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
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (blob.size() < start + size) return false;
    image.pixels.assign(blob.begin() + static_cast<std::ptrdiff_t>(start),
                        blob.begin() + static_cast<std::ptrdiff_t>(start + size));
    return true;
}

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
        std::snprintf(index, sizeof index, "%03d", std::stoi(item.substr(colon + 1)));
        names.push_back(item.substr(0, colon) + "/" + index);
    }
    return names;
}

class CorpusSample : public ::testing::TestWithParam<std::string> {};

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
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

// Images that hold no readable symbol give false and leave the text alone.
TEST(ReadingPower, RefusesWhatItCannotReadWithoutTouchingTheText) {
    std::mt19937 random(7);
    qr::GrayImage noise{120, 90, std::vector<std::uint8_t>(120 * 90)};
    for (std::uint8_t& p : noise.pixels) p = static_cast<std::uint8_t>(random() % 256);

    // A perspective sample whose lower half was painted over: finders still there, data lost.
    qr::GrayImage damaged;
    ASSERT_TRUE(loadPgm(samplePath(sampleNames().back() + ".pgm"), damaged));
    for (std::size_t i = damaged.pixels.size() / 2; i < damaged.pixels.size(); ++i)
        damaged.pixels[i] = static_cast<std::uint8_t>(random() % 2 ? 0 : 255);

    qr::GrayImage black{64, 64, std::vector<std::uint8_t>(64 * 64, 0)};
    for (const qr::GrayImage* image : {&noise, &damaged, &black}) {
        std::string text = "unchanged";
        qr::DecodeResult result;
        qr::WorkBudget budget = qr::WorkBudget::forImage(image->width, image->height);
        EXPECT_FALSE(qr::searchHarder(*image, result, budget));
        EXPECT_FALSE(qr::decodeGray(*image, text));
        EXPECT_EQ(text, "unchanged");
    }
}

qr::ModuleGrid symbolGrid(const std::string& text, int& side) {
    qr::QrSymbol symbol;
    EXPECT_TRUE(qr::encodeText(symbol, text));
    side = symbol.side;
    return symbol.modules;
}

TEST(ReadingPower, SecondFormatCopyStandsInForADamagedFirstCopy) {
    int side = 0;
    const std::string payload = "https://example.com/second-copy";
    qr::ModuleGrid grid = symbolGrid(payload, side);
    const int version = (side - 17) / 4;
    EXPECT_EQ(qr::readSecondFormatWord(grid, side), qr::readFormatWord(grid, side));

    // Seven wrong bits in the first copy: beyond its own correction.
    for (int r : {0, 1, 2, 3, 4, 5, 7}) grid[static_cast<std::size_t>(r * side + 8)] ^= 1;
    std::string text = "unchanged";
    qr::ModuleGrid copy = grid;
    EXPECT_FALSE(qr::readSymbol(copy, side, version, text));
    qr::DecodeResult result;
    ASSERT_TRUE(qr::readSymbolEitherFormat(grid, side, version, result));
    EXPECT_EQ(result.bytes, payload);

    // Both copies gone: nothing to read.
    for (int c = side - 8; c < side; ++c) grid[static_cast<std::size_t>(8 * side + c)] ^= 1;
    result.bytes = "unchanged";
    EXPECT_FALSE(qr::readSymbolEitherFormat(grid, side, version, result));
    EXPECT_EQ(result.bytes, "unchanged");
}

TEST(ReadingPower, VersionInformationCorrectsUpToThreeBits) {
    int side = 0;
    const qr::ModuleGrid grid = symbolGrid(std::string(300, 'x'), side);  // version 11 at level M
    const int version = (side - 17) / 4;
    ASSERT_GE(version, 7);
    unsigned word = 0;
    for (int i = 0; i < 18; ++i) word |= static_cast<unsigned>(grid[static_cast<std::size_t>((i / 3) * side + side - 11 + i % 3)]) << i;
    EXPECT_EQ(qr::decodeVersionInfo(word), version);
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100000010000000001u), version);
    // Versions differ in at least 8 bits; 4 wrong bits must not be taken for any version.
    EXPECT_EQ(qr::decodeVersionInfo(word ^ 0b100100010000000001u), 0);
    EXPECT_EQ(qr::decodeVersionInfo(0), 0);
}

TEST(ReadingPower, HomographyMapsTheFourPointsItWasMadeFrom) {
    const double from[8] = {3.5, 3.5, 21.5, 3.5, 3.5, 21.5, 18.5, 18.5};
    const double to[8] = {40, 52, 190, 60, 35, 205, 170, 180};
    qr::Homography h;
    ASSERT_TRUE(qr::homographyFromPoints(from, to, h));
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(h.map(from[2 * i], from[2 * i + 1], x, y));
        EXPECT_NEAR(x, to[2 * i], 1e-9);
        EXPECT_NEAR(y, to[2 * i + 1], 1e-9);
    }
    const double collapsed[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(qr::homographyFromPoints(collapsed, to, h));
}

// A perspective from more points than it needs, each a little off, as finder corners are.
TEST(ReadingPower, FittedHomographyFollowsManyInexactPoints) {
    const double corners[8] = {0, 0, 41, 0, 41, 41, 0, 41};
    const double image[8] = {52, 40, 300, 70, 270, 330, 30, 280};
    qr::Homography truth;
    ASSERT_TRUE(qr::homographyFromPoints(corners, image, truth));
    double from[26], to[26], weights[13];
    const double offsets[13][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}, {34, 0}, {41, 0}, {41, 7}, {34, 7},
                                   {0, 34}, {7, 34}, {7, 41}, {0, 41}, {34.5, 34.5}};
    for (int i = 0; i < 13; ++i) {
        from[2 * i] = offsets[i][0], from[2 * i + 1] = offsets[i][1];
        ASSERT_TRUE(truth.map(from[2 * i], from[2 * i + 1], to[2 * i], to[2 * i + 1]));
        to[2 * i] += (i % 3 - 1) * 0.3, to[2 * i + 1] += ((i / 3) % 3 - 1) * 0.3;
        weights[i] = 1;
    }
    qr::Homography fitted;
    ASSERT_TRUE(qr::fitHomography(from, to, weights, 13, fitted));
    // Within the points the errors average out; beyond them, at the far corner, they grow a little.
    for (const auto& [u, v, tolerance] : {std::tuple{20.0, 20.0, 0.4}, {38.0, 3.0, 0.4}, {41.0, 41.0, 1.0}}) {
        double x, y, tx, ty;
        ASSERT_TRUE(fitted.map(u, v, x, y));
        ASSERT_TRUE(truth.map(u, v, tx, ty));
        EXPECT_NEAR(x, tx, tolerance);
        EXPECT_NEAR(y, ty, tolerance);
    }
    // Points on one line determine no mapping.
    double line[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const double ones[4] = {1, 1, 1, 1};
    EXPECT_FALSE(qr::fitHomography(line, image, ones, 4, fitted));
    EXPECT_FALSE(qr::fitHomography(from, to, weights, 3, fitted));
}

// A finder pattern drawn through a strong perspective: its outline finds the corners where the
// mapping put them, from a centre and module vectors that are only roughly right.
TEST(ReadingPower, FinderOutlineFindsTheCornersOfATiltedFinder) {
    // Module coordinates -2..9 hold the finder (0..7) with a light margin.
    const double square[8] = {-2, -2, 9, -2, 9, 9, -2, 9};
    const double image[8] = {20, 14, 96, 30, 88, 110, 12, 88};
    qr::Homography toImage, toModules;
    ASSERT_TRUE(qr::homographyFromPoints(square, image, toImage));
    ASSERT_TRUE(qr::homographyFromPoints(image, square, toModules));
    qr::GrayImage gray{120, 125, std::vector<std::uint8_t>(120 * 125, 235)};
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) {
            int dark = 0;  // four samples a pixel, for soft edges
            for (int k = 0; k < 4; ++k) {
                double u = 0, v = 0;
                ASSERT_TRUE(toModules.map(x + 0.25 + 0.5 * (k % 2), y + 0.25 + 0.5 * (k / 2), u, v));
                const int ring = static_cast<int>(std::max(std::abs(std::floor(u) - 3), std::abs(std::floor(v) - 3)));
                dark += u >= 0 && v >= 0 && u < 7 && v < 7 && ring != 2;
            }
            gray.pixels[static_cast<std::size_t>(y * gray.width + x)] = static_cast<std::uint8_t>(235 - 50 * dark);
        }
    const qr::GreySums sums = qr::buildGreySums(gray);
    const qr::GreyView view{gray, sums};
    double cx, cy, ux, uy, vx, vy;
    ASSERT_TRUE(toImage.map(3.5, 3.5, cx, cy));
    ASSERT_TRUE(toImage.map(4.5, 3.5, ux, uy));
    ASSERT_TRUE(toImage.map(3.5, 4.5, vx, vy));
    // A centre a pixel off and module vectors a tenth too long.
    qr::FinderOutline outline;
    ASSERT_TRUE(qr::outlineFinder(view, cx + 1, cy - 1, 1.1 * (ux - cx), 1.1 * (uy - cy), 1.1 * (vx - cx), 1.1 * (vy - cy), outline));
    const double expected[4][2] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        double x, y;
        ASSERT_TRUE(toImage.map(expected[i][0], expected[i][1], x, y));
        EXPECT_NEAR(outline.corners[i].x, x, 0.6);
        EXPECT_NEAR(outline.corners[i].y, y, 0.6);
    }
    EXPECT_NEAR(outline.centre.x, cx, 0.4);
    EXPECT_NEAR(outline.centre.y, cy, 0.4);

    // No rings, no outline.
    const qr::GrayImage blank{120, 125, std::vector<std::uint8_t>(120 * 125, 200)};
    const qr::GreySums blankSums = qr::buildGreySums(blank);
    EXPECT_FALSE(qr::outlineFinder(qr::GreyView{blank, blankSums}, cx, cy, ux - cx, uy - cy, vx - cx, vy - cy, outline));
}

}  // namespace
