// Screens that once kept the decoder busy for minutes, and the ordinary screens whose results
// the work budget must not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "qr/geom/binarize.h"
#include "qr/decode/decode.h"
#include "qr/decode/plan/decode_plan.h"
#include "qr/decode/locate/finder_search.h"
#include "qr/decode/locate/tolerant_finders.h"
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

// Images that once kept decodeGray busy for seconds: light finder-like squares every 8 pixels
// on a dark ground (the finder search on the negative merged each hit with every candidate so
// far, without a budget), and a 2-pixel checkerboard (400 comparisons a hit in the tolerant
// search). Each now ends without a result, and the harder search stays within its budget.
struct SlowCase {
    const char* name;
    qr::GrayImage (*make)();
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class FormerlySlowScreen : public testing::TestWithParam<SlowCase> {};

TEST_P(FormerlySlowScreen, EndsWithoutAResultWithinTheBudget) {
    const qr::GrayImage gray = GetParam().make();
    std::string text = "before";
    EXPECT_FALSE(qr::decodeGray(gray, text));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(qr::decodeAllSymbols(gray).empty());

    // What the harder search charges stays within what it was given, give or take one row's work.
    const qr::WorkBudget full = qr::WorkBudget::forImage(gray.width, gray.height);
    qr::WorkBudget budget = full;
    qr::DecodeResult result;
    EXPECT_FALSE(qr::searchHarder(gray, result, budget));
    EXPECT_GT(budget.remaining(), -full.remaining() / 100);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FormerlySlowScreen,
    testing::Values(SlowCase{"inverted_finder_grid_5249x400", [] { return qrtest::invertedFinderGrid(5249, 400); }},
                    SlowCase{"inverted_finder_grid_1448x1448", [] { return qrtest::invertedFinderGrid(1448, 1448); }},
                    SlowCase{"checkerboard_2px_7680x4320", [] { return qrtest::checkerboard(7680, 4320, 2); }},
                    SlowCase{"checkerboard_2px_1920x1080", [] { return qrtest::checkerboard(1920, 1080, 2); }},
                    // From the timing fuzz target: tiles of grey 0 and 1, three cells a row, sheared.
                    SlowCase{"flat_tiles_1920x1080", [] {
                        const std::uint8_t bytes[] = {0x6b, 0x07, 0x23, 0x04, 0x00, 0x01, 0x02, 0x00, 0x80, 0x00, 0x90};
                        return qrtest::texture(bytes, sizeof bytes, 2'100'000);
                    }}),
    [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// The candidate bookkeeping grows with the hits, not with their square: the finder search on
// the negative of an inverted finder grid (tens of thousands of candidates) and the tolerant
// search on a checkerboard charge a few units a pixel when nothing stops them.
TEST(WorkBudget, CandidateBookkeepingStaysLinear) {
    struct Case {
        const char* name;
        qr::GrayImage gray;
        bool negative;
        std::size_t fewestCandidates;
    };
    const Case cases[] = {
        {"finder search, negative of inverted finder grid 1448x1448", qrtest::invertedFinderGrid(1448, 1448), true, 30000},
        {"finder search, negative of inverted finder grid 5249x400", qrtest::invertedFinderGrid(5249, 400), true, 30000},
        {"tolerant search, checkerboard 2px 1920x1080", qrtest::checkerboard(1920, 1080, 2), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::GrayImage gray = c.gray;
        if (c.negative)
            for (std::uint8_t& p : gray.pixels) p = static_cast<std::uint8_t>(255 - p);
        const qr::BinaryImage binary = qr::binarize(gray, 88);
        constexpr std::int64_t kPlenty = std::int64_t{1} << 50;
        qr::WorkBudget unbounded(kPlenty);
        const std::int64_t pixels = static_cast<std::int64_t>(gray.pixels.size());
        if (c.negative) {
            EXPECT_GE(qr::findFinderCentres(binary, unbounded).size(), c.fewestCandidates);
        } else {
            EXPECT_FALSE(qr::findTolerantFinders(binary, 10, unbounded).empty());
        }
        EXPECT_LT(kPlenty - unbounded.remaining(), 40 * pixels);
    }
}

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

// The standard triples taken in two parts, as the search takes them on photos (a first look,
// the rest later): the first part stops where told, and the rest reads what one search reads.
TEST(WorkBudget, TriplesTakenInTwoPartsReadAsInOne) {
    qr::GrayImage gray = white(520, 420);
    ASSERT_TRUE(drawSymbol(gray, "two parts", 180, 140, 5, false));
    // Finders of the symbol's size around it, so that false triples come before its own.
    for (const auto& [x, y] : {std::pair{20, 20}, std::pair{300, 20}, std::pair{20, 330}, std::pair{440, 200}, std::pair{440, 340}})
        qrtest::drawFinder(gray, x, y, 5);
    const qr::BinaryImage binary = qr::binarize(gray, 88);
    qr::WorkBudget budget = qr::WorkBudget::forImage(gray.width, gray.height);
    const std::vector<qr::FinderCentre> candidates = qr::findFinderCentres(binary, budget);
    ASSERT_GE(candidates.size(), 6u);
    std::optional<std::size_t> stopped;
    qr::DecodeResult whole;
    ASSERT_TRUE(qr::readAffineTriples(binary, candidates, whole, budget, {}, stopped));
    EXPECT_FALSE(stopped);
    // The fewest triples of a first part that reads.
    std::size_t reads = 1;
    for (qr::DecodeResult r; !qr::readAffineTriples(binary, candidates, r, budget, {0, reads}, stopped); ++reads) {
        ASSERT_EQ(stopped, reads);
        ASSERT_LT(reads, 1000u);
    }
    ASSERT_GT(reads, 1u) << "the symbol's own triple came first";
    for (std::size_t first = 1; first < reads; ++first) {
        SCOPED_TRACE(first);
        qr::DecodeResult part, rest;
        EXPECT_FALSE(qr::readAffineTriples(binary, candidates, part, budget, {0, first}, stopped));
        ASSERT_EQ(stopped, first);
        EXPECT_TRUE(qr::readAffineTriples(binary, candidates, rest, budget, {*stopped, SIZE_MAX}, stopped));
        EXPECT_EQ(rest.bytes, whole.bytes);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rest.corners[i].x, whole.corners[i].x);
            EXPECT_EQ(rest.corners[i].y, whole.corners[i].y);
        }
        EXPECT_FALSE(stopped);
    }
    // A part past the last triple stops nowhere.
    qr::DecodeResult none;
    EXPECT_FALSE(qr::readAffineTriples(binary, candidates, none, budget, {100000, 5}, stopped));
    EXPECT_FALSE(stopped);
}

// Sheets of version 1 codes packed edge to edge (quiet zones of two modules): ranking each
// corner's mates once charged every candidate within reach, so that the ranking took the
// standard search's budget before any grid was read and the sheet read nothing.
TEST(WorkBudget, SheetsOfThousandsOfCodesRead) {
    struct Case {
        int width, height, scale, codes;
    };
    for (const Case& c : {Case{3840, 2160, 3, 1400}, Case{7680, 4320, 4, 3100}}) {
        SCOPED_TRACE(testing::Message() << c.codes << " codes on " << c.width << "x" << c.height);
        qr::GrayImage gray = white(c.width, c.height);
        const int pitch = 25 * c.scale;
        std::vector<std::string> texts;
        for (int y = 2 * c.scale; y + 21 * c.scale <= c.height && static_cast<int>(texts.size()) < c.codes; y += pitch)
            for (int x = 2 * c.scale; x + 21 * c.scale <= c.width && static_cast<int>(texts.size()) < c.codes; x += pitch) {
                texts.push_back(std::to_string(texts.size()) + "C");
                ASSERT_TRUE(drawSymbol(gray, texts.back(), x, y, c.scale, false));
            }
        ASSERT_EQ(static_cast<int>(texts.size()), c.codes);
        std::vector<char> seen(texts.size(), 0);
        std::size_t read = 0;
        for (const qr::DecodeResult& r : qr::decodeAllSymbols(gray)) {
            ASSERT_TRUE(r.bytes.size() > 1 && r.bytes.back() == 'C') << r.bytes;
            const std::size_t i = std::stoul(r.bytes);
            ASSERT_LT(i, texts.size()) << r.bytes;
            EXPECT_FALSE(seen[i]) << r.bytes << " twice";
            seen[i] = 1;
            ++read;
        }
        EXPECT_GE(read * 100, texts.size() * 99);
    }
}

// Clean codes beside a busy region: finder-like squares every 40 pixels on a 4K screen, binary
// noise on an 8K one. The region's candidates once took the budget before any code was read.
TEST(WorkBudget, CodesBesideABusyRegionRead) {
    struct Case {
        const char* name;
        int width, height;
        bool noise, page;
    };
    const Case cases[] = {
        {"84 codes beside a finder grid", 3840, 2160, false, true},
        {"one code beside a finder grid", 3840, 2160, false, false},
        {"84 codes beside noise", 7680, 4320, true, true},
        {"one code beside noise", 7680, 4320, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::GrayImage gray = white(c.width, c.height);
        std::vector<std::string> texts;
        if (c.page) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 12; ++col) {
                    texts.push_back(qrtest::pageItemText(row * 12 + col));
                    ASSERT_TRUE(drawSymbol(gray, texts.back(), 20 + col * 158, 20 + row * 150, 4, false));
                }
        } else {
            texts.push_back("https://example.com/one");
            ASSERT_TRUE(drawSymbol(gray, texts.back(), 200, 300, 8, false));
        }
        constexpr int kBusyFrom = 1960;
        if (c.noise) {
            qrtest::XorShift random{7};
            for (int y = 0; y < c.height; ++y)
                for (int x = kBusyFrom; x < c.width; ++x)
                    gray.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)] =
                        random.below(2) ? 0 : 255;
        } else {
            for (int y = 10; y + 28 <= c.height; y += 40)
                for (int x = kBusyFrom; x + 28 <= c.width; x += 40) qrtest::drawFinder(gray, x, y, 4);
        }
        std::vector<std::string> read;
        for (const qr::DecodeResult& r : qr::decodeAllSymbols(gray)) read.push_back(r.bytes);
        std::sort(read.begin(), read.end());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(read, texts);
    }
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
