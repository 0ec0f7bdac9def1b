// Which triples each search's policy admits, and how it orients them.
#include <gtest/gtest.h>

#include <algorithm>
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

// The standard policy at its limits: legs in pixels within 18 % of each other, 90 +- 20 degrees,
// legs of 10 pixels. Shapes just inside are admitted whatever the order the candidates come in,
// the corner found opposite the longest side.
TEST(FinderTriples, StandardPolicyAdmitsShapesJustInsideItsLimitsInAnyOrder) {
    struct Shape {
        const char* name;
        double leg, otherLeg, degrees;  // the corner's legs and the angle between them
        bool admitted;
    };
    const Shape shapes[] = {
        {"square", 100, 100, 90, true},
        {"legs_within_18_percent", 100, 143, 90, true},
        {"legs_beyond_18_percent", 100, 145, 90, false},
        {"70_degrees", 120, 120, 70, true},
        {"69_degrees", 120, 120, 69, false},
        {"110_degrees", 120, 120, 110, true},
        {"111_degrees", 120, 120, 111, false},
        // The side across the corner hardly longer than the long leg.
        {"unequal_legs_at_70_degrees", 100, 143, 70, true},
        {"legs_of_10_5_pixels", 10.5, 10.5, 90, true},
        {"legs_of_9_5_pixels", 9.5, 9.5, 90, false},
        {"far_from_the_origin", 300, 310, 85, true},
    };
    const double pi = 3.14159265358979;
    for (const Shape& shape : shapes) {
        const double turn = 0.3, x = shape.leg > 200 ? 3000 : 150, y = 140;
        const qr::FinderCentre corner{x, y, 2};
        const qr::FinderCentre column{x + shape.leg * std::cos(turn), y + shape.leg * std::sin(turn), 2};
        const double towards = turn + shape.degrees * pi / 180;
        const qr::FinderCentre row{x + shape.otherLeg * std::cos(towards), y + shape.otherLeg * std::sin(towards), 2};
        const qr::FinderCentre in[3] = {corner, column, row};
        int order[3] = {0, 1, 2};
        do {
            SCOPED_TRACE(testing::Message() << shape.name << " given as " << order[0] << order[1] << order[2]);
            const std::vector<qr::FinderCentre> list = {in[order[0]], in[order[1]], in[order[2]]};
            qr::WorkBudget budget(1'000'000);
            std::vector<qr::FinderTriple> seen;
            qr::forEachTriple(list, qr::kStandardTriples, 4000, 4000, budget, [&](const qr::FinderTriple& t) {
                seen.push_back(t);
                return false;
            });
            ASSERT_EQ(seen.size(), shape.admitted ? 1u : 0u);
            if (shape.admitted) {
                EXPECT_EQ(order[seen[0].corner], 0);
                EXPECT_EQ(order[seen[0].column], 1);
                EXPECT_EQ(order[seen[0].row], 2);
            }
        } while (std::next_permutation(order, order + 3));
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
