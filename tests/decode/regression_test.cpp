// Screens that once kept the decoder busy for minutes, and the ordinary screens whose results
// the work budget must not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "qr/decode/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/fallback_search.h"
#include "qr/decode/finder_search.h"
#include "qr/decode/work_budget.h"
#include "qr/encode/encode.h"
#include "tests/support/screens.h"

namespace {

using qrtest::drawSymbol;
using qrtest::finderGrid;
using qrtest::pageOfCodes;

qr::GrayImage white(int width, int height) { return qrtest::blank(width, height); }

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
    qr::WorkBudget budget = qr::WorkBudget::forImage(gray.width, gray.height);
    qr::DecodeResult result;
    result.bytes = "before";
    EXPECT_FALSE(qr::locateSymbol(qr::binarize(gray, 88), result, budget));
    EXPECT_TRUE(budget.spent());
    EXPECT_EQ(result.bytes, "before");

    std::string text = "before";
    EXPECT_FALSE(qr::decodeGray(gray, text));
    EXPECT_EQ(text, "before");
}

INSTANTIATE_TEST_SUITE_P(Screens, CrowdedScreen,
                         testing::Values(CrowdedCase{"finder_grid", finderGrid},
                                         CrowdedCase{"mirrored_codes", [] { return pageOfCodes(true); }}),
                         [](const testing::TestParamInfo<CrowdedCase>& info) { return std::string(info.param.name); });

TEST(WorkBudget, ASpentBudgetStopsTheSearchAtOnce) {
    qr::GrayImage gray = white(400, 300);
    ASSERT_TRUE(drawSymbol(gray, "readable", 100, 60, 6, false));
    const qr::BinaryImage binary = qr::binarize(gray, 88);

    qr::WorkBudget spent(-1);
    qr::DecodeResult result;
    result.bytes = "before";
    EXPECT_FALSE(qr::locateSymbol(binary, result, spent));
    EXPECT_TRUE(qr::findFinderCentres(binary, spent).empty());
    EXPECT_FALSE(qr::searchHarder(gray, result, spent));
    EXPECT_EQ(result.bytes, "before");

    qr::WorkBudget fresh = qr::WorkBudget::forImage(gray.width, gray.height);
    EXPECT_TRUE(qr::locateSymbol(binary, result, fresh));
    EXPECT_EQ(result.bytes, "readable");

    // Kept back for a later stage: spent for the stages inside, there again after.
    qr::WorkBudget kept = qr::WorkBudget::forImage(gray.width, gray.height);
    {
        const qr::WorkBudget::Reserve reserve(kept, kept.remaining());
        EXPECT_FALSE(qr::locateSymbol(binary, result, kept));
        EXPECT_TRUE(kept.spent());
    }
    EXPECT_FALSE(kept.spent());
    EXPECT_TRUE(qr::locateSymbol(binary, result, kept));
}

// Ordinary screens read exactly as without a budget, and use a twentieth of it at most.
TEST(WorkBudget, OrdinaryScreensKeepTheirResults) {
    struct Case {
        const char* name;
        qr::GrayImage gray;
        std::string expected;
    };
    qr::GrayImage single = white(1920, 1080);
    ASSERT_TRUE(drawSymbol(single, "https://example.com/one", 1400, 400, 6, false));
    qr::GrayImage large = white(3840, 2160);
    ASSERT_TRUE(drawSymbol(large, std::string(300, 'x'), 200, 200, 10, false));
    const Case cases[] = {
        {"page of 84 codes: the first is read", pageOfCodes(false), qrtest::pageItemText(0)},
        {"one code on a full-HD screen", single, "https://example.com/one"},
        {"version 13 on a 4K screen", large, std::string(300, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qr::WorkBudget full = qr::WorkBudget::forImage(c.gray.width, c.gray.height);
        qr::WorkBudget budget = full;
        qr::DecodeResult result;
        EXPECT_TRUE(qr::locateSymbol(qr::binarize(c.gray, 88), result, budget));
        EXPECT_EQ(result.bytes, c.expected);
        EXPECT_LT(full.remaining() - budget.remaining(), full.remaining() / 20);

        std::string decoded;
        EXPECT_TRUE(qr::decodeGray(c.gray, decoded));
        EXPECT_EQ(decoded, c.expected);
    }
}

}  // namespace
