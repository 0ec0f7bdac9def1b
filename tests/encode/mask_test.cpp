/*
 * Checks mask conditions, penalty scores and the choice of the mask with the lowest score. The
 * search is compared with a plain one that masks a copy of the symbol for each candidate, draws
 * its format and version bits and scores the result. Masking flips modules, so applying the same
 * mask twice restores them, and several tests rely on this to try masks in turn on one symbol.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "qr/symbol/capacity.h"
#include "qr/encode/data_codewords.h"
#include "qr/encode/encode.h"
#include "qr/encode/error_correction.h"
#include "qr/encode/layout.h"
#include "qr/encode/mask.h"
#include "qr/symbol/mask.h"

namespace {

// Returns the symbol as the mask search expects it: codewords placed at level 0, with no mask
// applied and no format bits drawn yet.
qr::QrSymbol placedVersion1(const std::string& text) {
    qr::QrSymbol s;
    qr::layOutSymbol(s, 1);
    qr::placeCodewords(s, qr::addErrorCorrection(qr::buildDataCodewords(text, 1, 0), 1, 0));
    return s;
}

TEST(Mask, ScoresAndChoice) {
    struct Case {
        std::string text;
        std::vector<int> scores;
        int chosen;
    } cases[] = {{"", {255, 365, 313, 316, 361, 353, 309, 332}, 0},
                 {"abc", {300, 333, 278, 335, 302, 324, 299, 315}, 2},
                 {"aeg", {326, 313, 291, 330, 291, 346, 317, 392}, 2}};
    // For "aeg" masks 2 and 4 both score 291, and the lower number has to win.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qr::QrSymbol s = placedVersion1(c.text);
        for (int mask = 0; mask < 8; ++mask) {
            qr::applyMask(s, qr::functionMap(1), mask);
            // The format bits name the mask and count towards the score, so they must be drawn
            // before scoring. They are function modules, so the second applyMask leaves them in
            // place and the next round draws over them.
            qr::drawFormatBits(s, 0, mask);
            EXPECT_EQ(qr::penaltyScore(s), c.scores[static_cast<std::size_t>(mask)]) << "mask " << mask;
            qr::applyMask(s, qr::functionMap(1), mask);
        }
        qr::QrSymbol fresh = placedVersion1(c.text);
        EXPECT_EQ(qr::chooseAndApplyMask(fresh, 1, 0), c.chosen);
        qr::QrSymbol viaEncode;
        ASSERT_TRUE(qr::encodeText(viaEncode, c.text));
        EXPECT_EQ(viaEncode.modules, fresh.modules);
    }
}

// The mask search the plain way: mask the modules, draw the format and version bits, score.
int searchByMasking(const qr::QrSymbol& placed, int version, int level, qr::QrSymbol& chosen) {
    int best = 0, bestScore = 1'000'000'000;
    for (int mask = 0; mask < 8; ++mask) {
        qr::QrSymbol s = placed;
        qr::applyMask(s, qr::functionMap(version), mask);
        qr::drawFormatBits(s, level, mask);
        // Only versions from 7 up carry version information; without it their scores would differ
        // from those of the finished symbol.
        if (version >= 7) qr::drawVersionInfo(s, version);
        const int score = qr::penaltyScore(s);
        // The strict comparison keeps the first of equal scores, the same rule the real search
        // must follow. The first mask replaces the huge starting value, so the chosen symbol gets
        // filled.
        if (score < bestScore) {
            best = mask;
            bestScore = score;
            chosen = s;
        }
    }
    return best;
}

TEST(Mask, SearchMatchesMaskingEveryCandidate) {
    // The fixed seed gives the same codewords on every run, so a failure can be repeated.
    std::mt19937 rng(4242);
    std::vector<int> chosen(8, 0);
    for (int version = 1; version <= 40; ++version)
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
            int total = 0, ecc = 0, blocks = 0;
            qr::lookupCapacity(version, level, total, ecc, blocks);
            std::vector<std::uint8_t> codewords(static_cast<std::size_t>(total));
            // Random bytes stand in for data and error correction alike, as placement and masking
            // do not look at what the codewords mean.
            for (auto& c : codewords) c = static_cast<std::uint8_t>(rng());
            qr::QrSymbol placed;
            qr::layOutSymbol(placed, version);
            qr::placeCodewords(placed, codewords);

            qr::QrSymbol expected;
            const int mask = searchByMasking(placed, version, level, expected);
            qr::QrSymbol actual = placed;
            ASSERT_EQ(qr::chooseAndApplyMask(actual, version, level), mask);
            EXPECT_EQ(actual.modules, expected.modules);
            ++chosen[static_cast<std::size_t>(mask)];
        }
    // Random data lets several masks win, so a search stuck on one would show.
    EXPECT_GE(std::count_if(chosen.begin(), chosen.end(), [](int n) { return n > 0; }), 4);

    qr::QrSymbol empty;
    // An empty symbol has no modules to match the map of version 1, and the search must throw
    // rather than read past the end.
    EXPECT_THROW(qr::chooseAndApplyMask(empty, 1, 0), std::out_of_range);
}

TEST(Mask, ApplyTwiceRestoresAndSparesFunctionModules) {
    qr::QrSymbol s = placedVersion1("hello");
    const auto before = s.modules;
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        qr::applyMask(s, qr::functionMap(1), mask);
        for (std::size_t i = 0; i < s.modules.size(); ++i)
            if (qr::functionMap(1)[i]) { ASSERT_EQ(s.modules[i], before[i]); }
        EXPECT_NE(s.modules, before);
        qr::applyMask(s, qr::functionMap(1), mask);
        EXPECT_EQ(s.modules, before);
    }
    // Mask numbers outside 0 to 7 leave the symbol unchanged.
    qr::applyMask(s, qr::functionMap(1), 8);
    qr::applyMask(s, qr::functionMap(1), -1);
    EXPECT_EQ(s.modules, before);
}

TEST(Mask, ConditionsMatchTheStandard) {
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        qr::QrSymbol s;
        s.side = 29;
        // All modules start light and none is reserved, so after masking a module is dark exactly
        // where the condition holds.
        s.modules.assign(29 * 29, 0);
        const qr::FunctionMap noFunctionModules(29 * 29, 0);
        qr::applyMask(s, noFunctionModules, mask);
        for (int r = 0; r < 29; ++r)
            for (int c = 0; c < 29; ++c)
                ASSERT_EQ(s.modules[static_cast<std::size_t>(r * 29 + c)], qr::maskCondition(mask, r, c) ? 1 : 0) << r << "," << c;
    }
    // The loop above only compares two functions with each other, so these values are worked out
    // by hand. Mask 4 tests whether r / 2 + c / 3 is even: 0 + 0 at (1, 2), but 1 + 0 at (2, 0).
    // Mask 5 needs r * c to divide by both 2 and 3, as 30 does.
    EXPECT_TRUE(qr::maskCondition(4, 1, 2));
    EXPECT_FALSE(qr::maskCondition(4, 2, 0));
    EXPECT_TRUE(qr::maskCondition(5, 6, 5));
}

// A base that costs nothing: no two neighbours in a row or column are alike, and with an odd side
// the dark modules are still almost exactly half. Whatever a test then changes accounts for the
// whole score.
qr::QrSymbol checkerboard(int side) {
    qr::QrSymbol s;
    s.side = side;
    s.modules.resize(static_cast<std::size_t>(side * side));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) s.modules[static_cast<std::size_t>(r * side + c)] = (r + c) % 2;
    return s;
}

TEST(Penalty, RunsAndBlocks) {
    qr::QrSymbol s = checkerboard(21);
    EXPECT_EQ(qr::penaltyScore(s), 0);

    qr::QrSymbol row = checkerboard(21);
    // A run of 21 costs 3 for its first five modules and 1 for each of the other 16, which makes
    // 19. In the columns the change gives runs of three at most, too short to count.
    for (int c = 0; c < 21; ++c) row.modules[static_cast<std::size_t>(4 * 21 + c)] = 0;  // one light row
    // 19 for the row; the row also forms 2x2 blocks with nothing (neighbours alternate).
    EXPECT_EQ(qr::penaltyScore(row), 19);

    qr::QrSymbol four = checkerboard(21);
    for (int c = 1; c <= 4; ++c) four.modules[static_cast<std::size_t>(4 * 21 + c)] = 1;
    four.modules[4 * 21 + 5] = 0;  // keep the run at exactly four
    EXPECT_EQ(qr::penaltyScore(four), 0);

    // Row 11 now reads dark, light, three dark, light, dark from column 8 to 14, like a finder,
    // but without a wide light area beside it this adds nothing to the score.
    qr::QrSymbol square = checkerboard(21);
    for (int r = 10; r <= 12; ++r)
        for (int c = 10; c <= 12; ++c) square.modules[static_cast<std::size_t>(r * 21 + c)] = 1;
    // Four 2x2 blocks (12), plus the outer rows and columns of the square, which join
    // their dark checkerboard neighbours into runs of five (4 x 3).
    EXPECT_EQ(qr::penaltyScore(square), 12 + 12);
}

}  // namespace
