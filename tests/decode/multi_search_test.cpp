// decodeAllSymbols on images with several codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/image_input.h"
#include "qr/decode/decode.h"
#include "qr/decode/plan/multi_search.h"
#include "qr/decode/work_budget.h"
#include "qr/geom/homography.h"
#include "tests/decode/symbols.h"
#include "tests/support/screens.h"
#include "tests/support/test_image.h"

namespace {

struct Placement {
    qr::QrSymbol symbol;
    std::string text;  // the bytes it holds
    int x, y, scale;   // top-left module, pixels a module
    bool inverted = false;
};

Placement code(const std::string& text, int version, int x, int y, int scale, bool inverted = false) {
    return {decodetest::makeSymbol(text, version, 0), text, x, y, scale, inverted};
}

// A structured-append part holding `text` in one byte segment.
Placement part(const std::string& text, int index, int count, int parity, int version, int x, int y, int scale) {
    decodetest::BitWriter w;
    w.put(0b0011, 4);
    w.put(static_cast<unsigned>(index), 4);
    w.put(static_cast<unsigned>(count - 1), 4);
    w.put(static_cast<unsigned>(parity), 8);
    w.put(0b0100, 4);
    w.put(static_cast<unsigned>(text.size()), 8);
    for (unsigned char c : text) w.put(c, 8);
    w.put(0, 4);
    qr::QrSymbol symbol;
    qr::layOutSymbol(symbol, version);
    qr::placeCodewords(symbol, w.sequence(version, 1));
    qr::chooseAndApplyMask(symbol, version, 1);
    return {symbol, text, x, y, scale, false};
}

int parityOf(const std::string& message) {
    int parity = 0;
    for (unsigned char c : message) parity ^= c;
    return parity;
}

// Draws each symbol with its four-module quiet zone, dark on light or light on dark. Every quiet
// zone comes first, so that where they overlap they cover no symbol.
qr::GrayImage draw(int width, int height, const std::vector<Placement>& placements) {
    qr::GrayImage g = qrtest::blank(width, height, 235);
    for (const Placement& p : placements) {
        const int n = p.symbol.side, s = p.scale;
        qrtest::fill(g, p.x - 4 * s, p.y - 4 * s, (n + 8) * s, (n + 8) * s, p.inverted ? 20 : 250);
    }
    for (const Placement& p : placements) {
        const int n = p.symbol.side, s = p.scale;
        const std::uint8_t dark = p.inverted ? 250 : 20;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (p.symbol.modules[static_cast<std::size_t>(r * n + c)]) qrtest::fill(g, p.x + c * s, p.y + r * s, s, s, dark);
    }
    return g;
}

struct MultiCase {
    const char* name;
    int width, height;
    std::vector<Placement> placements;  // in reading order
};

void PrintTo(const MultiCase& c, std::ostream* os) { *os << c.name; }

std::vector<Placement> grid(int columns, int rows, int version, int scale, int gapModules, bool alternatePolarity) {
    std::vector<Placement> out;
    const int pitch = (4 * version + 17 + gapModules) * scale;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            out.push_back(code("grid " + std::to_string(i), version, 40 + c * pitch, 40 + r * pitch, scale,
                               alternatePolarity && (r + c) % 2 == 1));
        }
    return out;
}

std::vector<MultiCase> cases() {
    const std::string message = "one message in three symbols, joined in order";
    const int parity = parityOf(message);
    return {
        {"two_in_a_row", 500, 200, {code("left", 1, 40, 50, 4), code("right", 2, 300, 40, 4)}},
        {"twelve_in_a_grid", 1000, 760, grid(4, 3, 2, 5, 8, false)},
        {"quiet_zones_shared", 520, 400, grid(4, 3, 1, 4, 4, false)},
        {"quiet_zones_overlapping", 480, 360, grid(4, 3, 1, 4, 2, false)},
        {"rows_not_aligned", 900, 700,
         {code("a1", 3, 60, 40, 4), code("a2", 1, 400, 90, 5), code("a3", 5, 650, 60, 3),
          code("b1", 7, 40, 420, 3), code("b2", 2, 420, 380, 6)}},
        {"versions_and_polarities", 1100, 500,
         {code("version 1", 1, 40, 60, 5), code("light on dark", 4, 260, 50, 4, true),
          code(decodetest::filler(150, 7), 10, 540, 40, 3), code("version 6 light", 6, 860, 60, 3, true)}},
        {"alternating_polarity_grid", 700, 500, grid(3, 2, 3, 5, 10, true)},
        {"same_code_twice", 600, 260, {code("twice", 2, 40, 40, 5), code("twice", 2, 350, 60, 5)}},
        {"structured_append_set", 800, 260,
         {part(message.substr(0, 15), 0, 3, parity, 2, 40, 40, 5), part(message.substr(15, 15), 1, 3, parity, 2, 300, 40, 5),
          part(message.substr(30), 2, 3, parity, 2, 560, 40, 5)}},
    };
}

class AllSymbols : public testing::TestWithParam<MultiCase> {};

// Each code once, in reading order, at its place: every corner within two modules of the truth.
TEST_P(AllSymbols, ReadsEveryCodeOnceInReadingOrder) {
    const MultiCase& c = GetParam();
    const std::vector<qr::DecodeResult> results = qr::decodeAllSymbols(draw(c.width, c.height, c.placements));
    ASSERT_EQ(results.size(), c.placements.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        const Placement& p = c.placements[i];
        EXPECT_EQ(results[i].bytes, p.text);
        const double side = p.symbol.side * p.scale;
        const double truth[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(results[i].corners[static_cast<std::size_t>(k)].x, p.x + truth[k][0], 2.0 * p.scale) << "corner " << k;
            EXPECT_NEAR(results[i].corners[static_cast<std::size_t>(k)].y, p.y + truth[k][1], 2.0 * p.scale) << "corner " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, AllSymbols, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<MultiCase>& info) { return std::string(info.param.name); });

// The 4K screen of the benchmark: every code among windows full of glyph-like strokes.
TEST(AllSymbols, ReadsTenCodesOnAFourKScreen) {
    const std::vector<qr::DecodeResult> results = qr::decodeAllSymbols(qrtest::screenWithCodes(10));
    EXPECT_EQ(results.size(), 10u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].bytes, qrtest::screenItemText(static_cast<int>(i))) << i;
}

// Three finders of neighbouring codes make triples as square as a code's own: the search must
// still get to every code before its budget is gone.
TEST(AllSymbols, ReadsASheetOfCodesWhole) {
    const std::vector<qr::DecodeResult> results = qr::decodeAllSymbols(qrtest::manyCodes(1920, 1080));
    ASSERT_EQ(results.size(), 14u * 8u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].bytes, qrtest::pageItemText(static_cast<int>(i)));
}

// Beside a code the standard search reads, codes that only the harder search reads: light on
// dark, or blurred so that no exact finder shows. Neither the first code found nor the first
// found by the harder search may end the search.
qr::GrayImage hardPatch(const std::string& text, bool inverted) {
    qr::GrayImage patch = qrtest::blank(300, 300, 250);
    EXPECT_TRUE(qrtest::drawSymbol(patch, text, 30, 30, 2));
    if (inverted) {
        for (std::uint8_t& p : patch.pixels) p = static_cast<std::uint8_t>(255 - p);
        return patch;
    }
    const qr::GrayImage sharp = patch;
    for (int y = 1; y < 299; ++y)
        for (int x = 1; x < 299; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += sharp.pixels[static_cast<std::size_t>((y + dy) * 300 + x + dx)];
            patch.pixels[static_cast<std::size_t>(y * 300 + x)] = static_cast<std::uint8_t>(sum / 9);
        }
    return patch;
}

// On a noisy ground (a photograph) the search must still tell the texture of a code from the noise.
TEST(AllSymbols, ReadsCodesOnlyTheHarderSearchSeesBesideAClearOne) {
    struct Case {
        const char* name;
        std::vector<bool> inverted;  // the hard codes, left to right
        int noise = 0;               // amplitude of the noise added to the whole image
        int ground = 235;            // the grey around the codes' sheets
    };
    // On a dark ground, as a photograph shows a sheet on a table, the sheets' edges are the
    // steepest steps left: the blurred code's texture must still count beside them.
    const Case cases[] = {{"light on dark", {true}},
                          {"blurred", {false}},
                          {"light on dark and blurred", {true, false}},
                          {"blurred on a noisy ground", {false}, 8},
                          {"light on dark and blurred on a noisy ground", {true, false}, 8},
                          {"blurred on sheets on a dark noisy ground", {false}, 8, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::GrayImage g = qrtest::blank(1000, 400, static_cast<std::uint8_t>(c.ground));
        qrtest::fill(g, 20, 20, 96, 96, 250);
        ASSERT_TRUE(qrtest::drawSymbol(g, "left code", 28, 28, 2));
        std::vector<std::string> expected = {"left code"};
        for (std::size_t i = 0; i < c.inverted.size(); ++i) {
            expected.push_back("hard code " + std::to_string(i));
            const qr::GrayImage patch = hardPatch(expected.back(), c.inverted[i]);
            const int left = 300 + 360 * static_cast<int>(i);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x)
                    g.pixels[static_cast<std::size_t>(40 + y) * 1000 + static_cast<std::size_t>(left + x)] = patch.pixels[static_cast<std::size_t>(y * 300 + x)];
        }
        // A sum of four uniform bytes: near normal, deviation about 0.58 of the amplitude.
        std::uint32_t state = 7;
        for (std::uint8_t& p : g.pixels) {
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                state = state * 1664525u + 1013904223u;
                sum += static_cast<int>(state >> 24);
            }
            p = static_cast<std::uint8_t>(std::clamp(p + (sum - 510) * c.noise / 255, 0, 255));
        }
        std::vector<std::string> read;
        for (const qr::DecodeResult& r : qr::decodeAllSymbols(g)) read.push_back(r.bytes);
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected);
    }
}

// Where little is left beside a blurred code once a clear one is read, the code's own soft edges
// are most of the grey steps: the noise they are measured against must not be taken from them.
TEST(AllSymbols, ReadsABlurredCodeThatIsMostOfWhatIsLeft) {
    qr::GrayImage g = qrtest::blank(360, 220, 240);
    ASSERT_TRUE(qrtest::drawSymbol(g, "clear", 16, 16, 2));
    ASSERT_TRUE(qrtest::drawSymbol(g, "blurred code", 130, 24, 5));
    // Two passes of a 7 x 7 box, rows then columns, over the blurred code and its quiet zone.
    for (int pass = 0; pass < 2; ++pass)
        for (const bool rows : {true, false}) {
            const qr::GrayImage before = g;
            for (int y = 4; y < 216; ++y)
                for (int x = 110; x < 356; ++x) {
                    int sum = 0;
                    for (int d = -3; d <= 3; ++d) {
                        const int u = rows ? std::clamp(x + d, 0, 359) : x, v = rows ? y : std::clamp(y + d, 0, 219);
                        sum += before.pixels[static_cast<std::size_t>(v) * 360 + static_cast<std::size_t>(u)];
                    }
                    g.pixels[static_cast<std::size_t>(y) * 360 + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(sum / 7);
                }
        }
    std::vector<std::string> read;
    for (const qr::DecodeResult& r : qr::decodeAllSymbols(g)) read.push_back(r.bytes);
    EXPECT_EQ(read, (std::vector<std::string>{"clear", "blurred code"}));
}

// Drawn pixel for pixel in perspective, as a screen may draw an image without smoothing: only
// the harder search reads such a code, and its finders, as sharp as glyphs, must still count as
// evidence beside a clear code, in either polarity.
TEST(AllSymbols, ReadsASharpCodeInPerspectiveBesideAClearOne) {
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "light on dark" : "dark on light");
        qr::GrayImage g = qrtest::blank(700, 400, 235);
        qrtest::fill(g, 20, 20, 96, 96, 250);
        ASSERT_TRUE(qrtest::drawSymbol(g, "left code", 28, 28, 2));
        const qr::QrSymbol symbol = decodetest::makeSymbol("in perspective", 2, 0);
        const int n = symbol.side, left = 300, top = 40;
        const double w = (n + 8) * 3.0;
        // Pixels to modules: the far side shorter, as seen from the left.
        const double corners[8] = {left, top, left + 0.878 * w, top + 0.122 * w, left, top + w, left + 0.918 * w, top + 0.857 * w};
        const double modules[8] = {-4, -4, n + 4.0, -4, -4, n + 4.0, n + 4.0, n + 4.0};
        qr::Homography toModules;
        ASSERT_TRUE(qr::homographyFromPoints(corners, modules, toModules));
        for (int y = top; y <= top + static_cast<int>(w); ++y)
            for (int x = left; x <= left + static_cast<int>(w); ++x) {
                double u = 0, v = 0;
                if (!toModules.map(x + 0.5, y + 0.5, u, v) || u < -4 || v < -4 || u >= n + 4 || v >= n + 4) continue;
                const int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
                const bool dark = c >= 0 && r >= 0 && c < n && r < n && symbol.modules[static_cast<std::size_t>(r * n + c)];
                g.at(x, y) = dark != inverted ? 20 : 250;
            }
        std::vector<std::string> read;
        for (const qr::DecodeResult& r : qr::decodeAllSymbols(g)) read.push_back(r.bytes);
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, (std::vector<std::string>{"in perspective", "left code"}));
    }
}

// Thresholds on four threads: the same symbols, corners and order, and the same work charged
// (the budget decides what is found), on scenes that run the standard, the negative's and the
// harder passes over images large enough to be cut into bands.
TEST(AllSymbols, FourThreadsFindWhatOneFinds) {
    qr::GrayImage hard = qrtest::blank(1000, 400, 235);
    ASSERT_TRUE(qrtest::drawSymbol(hard, "left code", 28, 28, 2));
    for (const bool inverted : {true, false}) {
        const qr::GrayImage patch = hardPatch(inverted ? "light" : "blurred", inverted);
        const int left = inverted ? 300 : 660;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                hard.pixels[static_cast<std::size_t>(40 + y) * 1000 + static_cast<std::size_t>(left + x)] = patch.pixels[static_cast<std::size_t>(y * 300 + x)];
    }
    const std::vector<MultiCase> drawn = cases();
    const MultiCase& mixed =
        *std::find_if(drawn.begin(), drawn.end(), [](const MultiCase& c) { return std::string(c.name) == "versions_and_polarities"; });
    const std::pair<const char*, qr::GrayImage> scenes[] = {
        {"ten codes on 4K", qrtest::screenWithCodes(10)},
        {"sheet of codes", qrtest::manyCodes(1920, 1080)},
        {"hard codes beside a clear one", hard},
        {mixed.name, draw(mixed.width, mixed.height, mixed.placements)},
        {"noise, no code", qrtest::noise(1920, 1080, 2)},
    };
    for (const auto& [name, gray] : scenes) {
        SCOPED_TRACE(name);
        qr::WorkBudget one = qr::WorkBudget::forImage(gray.width, gray.height), four = one;
        EXPECT_EQ(qr::findAllSymbols(gray, one, 1).size(), qr::findAllSymbols(gray, four, 4).size());
        EXPECT_EQ(one.remaining(), four.remaining());
        const std::vector<qr::DecodeResult> expected = qr::decodeAllSymbols(gray), results = qr::decodeAllSymbols(gray, {}, {.threads = 4});
        ASSERT_EQ(results.size(), expected.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(results[i].bytes, expected[i].bytes);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_EQ(results[i].corners[k].x, expected[i].corners[k].x);
                EXPECT_EQ(results[i].corners[k].y, expected[i].corners[k].y);
            }
        }
        qr::DecodeResult first, firstOnFour;
        EXPECT_EQ(qr::decodeSymbol(gray, first), qr::decodeSymbol(gray, firstOnFour, {}, {.threads = 4}));
        EXPECT_EQ(first.bytes, firstOnFour.bytes);
    }
}

// A photographed sheet, tilted, with a glare spot on it, that neither the first threshold nor the
// harder search reads, only the other standard thresholds: on a photograph those wait for the
// harder search and must still run when it reads nothing.
TEST(AllSymbols, ReadsAPhotographOnlyTheLaterStandardThresholdsRead) {
    qr::GrayImage gray;
    std::string error;
    ASSERT_TRUE(cli::loadGrayImage(qrtest::fileBytes(TESMO_DECODE_FIXTURES "/tilted_sheet_with_glare.pgm"), gray, error)) << error;
    const std::string text =
        "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 \xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe "
        "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe4\xb8\x96\xe7\x95\x8c\xe3\x80\x81QR\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xae"
        "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x81\xa7\xe3\x81\x99 Gr\xc3\xbc\xc3\x9f" "e aus M\xc3\xbcnchen \xe2\x80\x93 Stra\xc3\x9f" "e 5, K\xc3\xb6ln";
    const std::vector<qr::DecodeResult> results = qr::decodeAllSymbols(gray);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].bytes, text);
    qr::DecodeResult one;
    ASSERT_TRUE(qr::decodeSymbol(gray, one));
    EXPECT_EQ(one.bytes, text);
}

TEST(AllSymbols, NothingToReadGivesNoResult) {
    EXPECT_TRUE(qr::decodeAllSymbols(qrtest::noise(1920, 1080, 2)).empty());
    EXPECT_TRUE(qr::decodeAllSymbols(qrtest::invertedFinderGrid(1448, 1448)).empty());
    EXPECT_TRUE(qr::decodeAllSymbols(qrtest::blank(300, 200)).empty());
    EXPECT_TRUE(qr::decodeAllSymbols(qrtest::finderGrid()).empty());
    EXPECT_TRUE(qr::decodeAllSymbols(qr::GrayImage{}).empty());
    EXPECT_TRUE(qr::decodeAllSymbols(qr::GrayImage{50, 50, std::vector<std::uint8_t>(10, 0)}).empty());
}

}  // namespace
