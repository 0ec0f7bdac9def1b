// Which triples each search's policy admits, and how it orients them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qr/decode/locate/finder_triples.h"

namespace {

struct Policy {
    const char* name;
    const qr::TriplePolicy* policy;
};
const Policy kPolicies[] = {{"standard", &qr::kStandardTriples}, {"tolerant", &qr::kTolerantTriples}, {"many", &qr::kManySymbolTriples}};

struct Case {
    const char* name;
    // Corner, column finder (along the first row), row finder; given to the search in the order
    // row finder, corner, column finder, so that orientation is the enumerator's work.
    qr::FinderCentre corner, column, row;
    bool admitted[3];  // by the standard, tolerant and many-symbol policies, as the first triple
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kCos65 = std::cos(65 * 3.14159265358979 / 180), kSin65 = std::sin(65 * 3.14159265358979 / 180);

const Case kCases[] = {
    {"upright_square", {100, 100, 4}, {200, 100, 4}, {100, 200, 4}, {true, true, true}},
    {"rotated_square", {300, 100, 3}, {371, 171, 3}, {229, 171, 3}, {true, true, true}},
    // Legs at 65 degrees: only the tolerant policy's loose limits take such a tilt.
    {"sheared_65_degrees", {100, 100, 4}, {200, 100, 4}, {100 + 100 * kCos65, 100 + 100 * kSin65, 4}, {false, true, false}},
    // One finder 2.5 times the others' size: foreshortened, or a false finder.
    {"finder_sizes_2_5", {100, 100, 4}, {200, 100, 4}, {100, 200, 10}, {true, true, false}},
    // Finders seven modules wide cannot lie 8 pixels apart at one pixel a module.
    {"overlapping_finders", {100, 100, 1}, {108, 100, 1}, {100, 108, 1}, {false, false, false}},
    {"nan_module_size", {100, 100, kNaN}, {200, 100, 4}, {100, 200, 4}, {false, false, false}},
};

TEST(FinderTriples, EachPolicyAdmitsItsShapesOrientedCornerColumnRow) {
    for (const Case& c : kCases)
        for (std::size_t p = 0; p < 3; ++p) {
            SCOPED_TRACE(testing::Message() << c.name << " with the " << kPolicies[p].name << " policy");
            const std::vector<qr::FinderCentre> list = {c.row, c.corner, c.column};
            qr::WorkBudget budget(1'000'000);
            std::vector<qr::FinderTriple> seen;
            EXPECT_FALSE(qr::forEachTriple(list, *kPolicies[p].policy, 400, 400, budget, [&](const qr::FinderTriple& t) {
                seen.push_back(t);
                return false;
            }));
            // The tolerant policy also weighs the corner that distances in modules suggest; the
            // right one must come first.
            ASSERT_EQ(!seen.empty(), c.admitted[p]);
            if (!seen.empty()) {
                EXPECT_EQ(seen[0].corner, 1);
                EXPECT_EQ(seen[0].column, 2);
                EXPECT_EQ(seen[0].row, 0);
            }
        }
}

// Among many candidates, the tolerant policy tries the square triple before a sheared one, and
// the search ends at the first triple the visitor takes.
TEST(FinderTriples, RankedPoliciesTrySquareTriplesFirstAndStopWhenVisitTakesOne) {
    const std::vector<qr::FinderCentre> list = {
        {100, 100, 4}, {200, 100 + 100 * kSin65 - 100, 4}, {100 + 100 * kCos65, 100 + 100 * kSin65, 4},  // sheared
        {500, 100, 4}, {600, 100, 4}, {500, 200, 4},                                                    // square
    };
    for (const qr::TriplePolicy* policy : {&qr::kTolerantTriples, &qr::kManySymbolTriples}) {
        qr::WorkBudget budget(10'000'000);
        int visits = 0;
        qr::FinderTriple first;
        EXPECT_TRUE(qr::forEachTriple(list, *policy, 800, 400, budget, [&](const qr::FinderTriple& t) {
            first = t;
            return ++visits == 1;
        }));
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(first.corner, 3);
        EXPECT_EQ(first.column, 4);
        EXPECT_EQ(first.row, 5);
    }
}

TEST(FinderTriples, ASpentBudgetVisitsNothing) {
    const std::vector<qr::FinderCentre> list = {{100, 100, 4}, {200, 100, 4}, {100, 200, 4}};
    for (const Policy& p : kPolicies) {
        SCOPED_TRACE(p.name);
        qr::WorkBudget budget(0);
        budget.spend(1);
        bool visited = false;
        EXPECT_FALSE(qr::forEachTriple(list, *p.policy, 400, 400, budget, [&](const qr::FinderTriple&) { return visited = true; }));
        EXPECT_FALSE(visited);
    }
}

}  // namespace
