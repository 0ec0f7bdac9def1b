// Screens that once kept the decoder busy for minutes, and the ordinary screens whose results
// the work budget must not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "qr/decode/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/work_budget.h"
#include "qr/encode/encode.h"
#include "tests/support/test_image.h"

namespace {

qr::GrayImage white(int width, int height) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
}

void fill(qr::GrayImage& g, int x0, int y0, int w, int h, std::uint8_t value) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) g.pixels[static_cast<std::size_t>(y) * g.width + x] = value;
}

// Symbol modules at `scale` pixels, top-left module at (x0, y0), optionally mirrored (unreadable).
void drawSymbol(qr::GrayImage& g, const std::string& text, int x0, int y0, int scale, bool mirrored) {
    qr::QrSymbol symbol;
    ASSERT_TRUE(qr::encodeText(symbol, text));
    const int n = symbol.side;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (symbol.modules[static_cast<std::size_t>(r) * n + c]) fill(g, x0 + (mirrored ? n - 1 - c : c) * scale, y0 + r * scale, scale, scale, 0);
}

std::string itemText(int i) { return "https://example.com/item/" + std::to_string(1000 + i); }

// 84 codes of one size on a 1920 x 1080 page.
qr::GrayImage pageOfCodes(bool mirrored) {
    qr::GrayImage g = white(1920, 1080);
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 12; ++col) drawSymbol(g, itemText(row * 12 + col), 20 + col * 158, 20 + row * 150, 4, mirrored);
    return g;
}

// 1296 finder-like squares: over 360 million triples if every one were weighed.
qr::GrayImage finderGrid() {
    qr::GrayImage g = white(1920, 1080);
    for (int y = 10; y + 28 <= 1080; y += 40)
        for (int x = 10; x + 28 <= 1920; x += 40) {
            fill(g, x, y, 28, 28, 0);
            fill(g, x + 4, y + 4, 20, 20, 255);
            fill(g, x + 8, y + 8, 12, 12, 0);
        }
    return g;
}

struct CrowdedCase {
    const char* name;
    qr::GrayImage (*make)();
};

void PrintTo(const CrowdedCase& c, std::ostream* os) { *os << c.name; }

class CrowdedScreen : public testing::TestWithParam<CrowdedCase> {};

// Found first by fuzzing decodeGray (a tiled texture with 511 finder candidates ran past the
// fuzzer's timeout); the triple search now ends with no result once its budget is spent.
TEST_P(CrowdedScreen, SpendsTheBudgetAndEndsWithoutAResult) {
    const qr::GrayImage gray = GetParam().make();
    qr::WorkBudget budget;
    std::string text = "before";
    EXPECT_FALSE(qr::locateSymbol(qr::binarize(gray, 88), text, &budget));
    EXPECT_TRUE(budget.spent());
    EXPECT_EQ(text, "before");

    EXPECT_FALSE(qr::decodeGray(gray, text));
    EXPECT_EQ(text, "before");
}

INSTANTIATE_TEST_SUITE_P(Screens, CrowdedScreen,
                         testing::Values(CrowdedCase{"finder_grid", finderGrid},
                                         CrowdedCase{"mirrored_codes", [] { return pageOfCodes(true); }}),
                         [](const testing::TestParamInfo<CrowdedCase>& info) { return std::string(info.param.name); });

TEST(WorkBudget, ASpentBudgetStopsTheSearchAtOnce) {
    qr::GrayImage gray = white(400, 300);
    drawSymbol(gray, "readable", 100, 60, 6, false);
    const qr::BinaryImage binary = qr::binarize(gray, 88);

    qr::WorkBudget spent;
    spent.remaining = -1;
    std::string text = "before";
    EXPECT_FALSE(qr::locateSymbol(binary, text, &spent));
    EXPECT_TRUE(qr::findFinderCentres(binary, &spent).empty());
    EXPECT_EQ(text, "before");

    qr::WorkBudget fresh;
    EXPECT_TRUE(qr::locateSymbol(binary, text, &fresh));
    EXPECT_EQ(text, "readable");
}

// Ordinary screens read exactly as without a budget, and use a twentieth of it at most.
TEST(WorkBudget, OrdinaryScreensKeepTheirResults) {
    struct Case {
        const char* name;
        qr::GrayImage gray;
        std::string expected;
    };
    qr::GrayImage single = white(1920, 1080);
    drawSymbol(single, "https://example.com/one", 1400, 400, 6, false);
    qr::GrayImage large = white(3840, 2160);
    drawSymbol(large, std::string(300, 'x'), 200, 200, 10, false);
    const Case cases[] = {
        {"page of 84 codes: the first is read", pageOfCodes(false), itemText(0)},
        {"one code on a full-HD screen", single, "https://example.com/one"},
        {"version 13 on a 4K screen", large, std::string(300, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::WorkBudget budget;
        std::string text;
        EXPECT_TRUE(qr::locateSymbol(qr::binarize(c.gray, 88), text, &budget));
        EXPECT_EQ(text, c.expected);
        EXPECT_LT(qr::WorkBudget::kDecodeUnits - budget.remaining, qr::WorkBudget::kDecodeUnits / 20);

        std::string decoded;
        EXPECT_TRUE(qr::decodeGray(c.gray, decoded));
        EXPECT_EQ(decoded, c.expected);
    }
}

}  // namespace
