/*
 * Checks how the EA library compares objective vectors and sorts members into fronts, with smaller
 * values counting as better. Hand-worked tables fix exact results, property checks on random
 * points confirm the layering, and a slower counting sort serves as the yardstick for whole random
 * generations. Fronts are compared as nested vectors, so the order of members inside a front is
 * part of the contract. Both the sort and the yardstick rest on EA::dominates, which is why that
 * function is pinned on its own first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <ea/pareto.hpp>

namespace {

using Objectives = std::vector<std::vector<double>>;
using Fronts = std::vector<std::vector<unsigned int>>;

// Both < and > are false against NaN, so such a component takes no side: {nan, 1} still dominates
// {2, 2} through 1 < 2, while {nan, 2} has nothing strictly smaller.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The lambda spells out its reference return type because a deduced one would copy the vector on
// every call.
Fronts fronts_of(const Objectives& objectives) {
    return EA::non_dominated_fronts(static_cast<unsigned int>(objectives.size()),
                                    [&](unsigned int i) -> const std::vector<double>& { return objectives[i]; });
}

// Both directions are stored because one being false does not make the other true: {1, 5} and {0,
// 6} dominate neither way.
struct DominanceCase {
    const char* name;
    std::vector<double> a;
    std::vector<double> b;
    bool a_dominates_b;
    bool b_dominates_a;
};

class Dominance : public ::testing::TestWithParam<DominanceCase> {};

TEST_P(Dominance, BothDirections) {
    const DominanceCase& c = GetParam();
    EXPECT_EQ(EA::dominates(c.a, c.b), c.a_dominates_b);
    EXPECT_EQ(EA::dominates(c.b, c.a), c.b_dominates_a);
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dominance,
    ::testing::Values(DominanceCase{"EqualVectors", {1, 5}, {1, 5}, false, false},
                      DominanceCase{"OneSmallerRestEqual", {1, 5}, {1, 6}, true, false},
                      DominanceCase{"Incomparable", {1, 5}, {0, 6}, false, false},
                      DominanceCase{"AllSmaller", {0, 0, 0}, {1, 1, 1}, true, false},
                      DominanceCase{"NoObjectives", {}, {}, false, false},
                      DominanceCase{"NaNDoesNotBlock", {nan, 1}, {2, 2}, true, false},
                      DominanceCase{"NaNDoesNotEstablish", {nan, 2}, {2, 2}, false, false}),
    [](const ::testing::TestParamInfo<DominanceCase>& info) { return std::string(info.param.name); });

TEST(Dominance, SizeMismatchIsAnError) {
    try {
        EA::dominates({1, 2}, {1, 2, 3});
        ADD_FAILURE() << "no error";
    } catch (const EA::ObjectiveLengthMismatch& e) {
        EXPECT_STREQ(e.what(), "vector size mismatch A73592753!");
        // With two bare vectors the second argument counts as member 1, and its length 3 is
        // reported against the first one's 2.
        EXPECT_EQ(e.member, 1u);
        EXPECT_EQ(e.length, 3u);
        EXPECT_EQ(e.other_length, 2u);
    }
}

// The ranks are the inverse of the fronts: {{1}, {2}, {0}} puts member 0 in front 2, member 1 in
// front 0 and member 2 in front 1, hence {2, 0, 1}.
struct FrontsCase {
    const char* name;
    Objectives objectives;
    Fronts fronts;
    std::vector<int> ranks;
};

class NonDominatedFronts : public ::testing::TestWithParam<FrontsCase> {};

TEST_P(NonDominatedFronts, FrontsAndRanks) {
    const FrontsCase& c = GetParam();
    const Fronts fronts = fronts_of(c.objectives);
    EXPECT_EQ(fronts, c.fronts);
    EXPECT_EQ(EA::front_ranks(fronts, static_cast<unsigned int>(c.objectives.size())), c.ranks);
}

// No members still give one empty front, not an empty list of fronts.
INSTANTIATE_TEST_SUITE_P(
    Cases, NonDominatedFronts,
    ::testing::Values(FrontsCase{"Empty", {}, {{}}, {}},
                      FrontsCase{"AllEqual", {{2, 2}, {2, 2}, {2, 2}}, {{0, 1, 2}}, {0, 0, 0}},
                      FrontsCase{"TwoFronts", {{1, 2}, {2, 1}, {2, 2}}, {{0, 1}, {2}}, {0, 0, 1}},
                      FrontsCase{"Chain", {{3, 3}, {1, 1}, {2, 2}}, {{1}, {2}, {0}}, {2, 0, 1}},
                      // Member 2 loses its only dominator before member 1 loses its second one.
                      FrontsCase{"OrderOfReachingZero", {{1, 3}, {4, 4}, {2, 5}, {3, 1}}, {{0, 3}, {2, 1}}, {0, 1, 1, 0}},
                      // Member 0 enters the front after the one holding its last dominator.
                      FrontsCase{"DominatorsInDifferentFronts", {{5, 5}, {1, 1}, {2, 3}, {4, 4}, {3, 2}},
                                 {{1}, {2, 4}, {3}, {0}}, {3, 0, 1, 2, 1}}),
    [](const ::testing::TestParamInfo<FrontsCase>& info) { return std::string(info.param.name); });

// The text stays the fixed one; the exception names the first member whose length differs
// from member 0's, and both lengths.
TEST(NonDominatedFronts, SizeMismatchAnywhereIsAnErrorThatNamesTheMemberAndTheLengths) {
    struct Case {
        Objectives objectives;
        std::size_t member, length, other_length;
    };
    // In the second case members 3 and 4 are both too short and the earlier one is reported. In
    // the third, empty vectors are a valid common length of 0 until member 2 breaks it.
    for (const Case& c : {Case{{{1, 2}, {0, 0, 0}}, 1, 3, 2}, Case{{{1, 2}, {3, 4}, {5, 6}, {5}, {7}}, 3, 1, 2},
                          Case{{{}, {}, {1}}, 2, 1, 0}}) {
        try {
            fronts_of(c.objectives);
            ADD_FAILURE() << "no error for " << c.objectives.size() << " members";
        } catch (const EA::ObjectiveLengthMismatch& e) {
            EXPECT_STREQ(e.what(), "vector size mismatch A73592753!");
            EXPECT_EQ(e.member, c.member);
            EXPECT_EQ(e.length, c.length);
            EXPECT_EQ(e.other_length, c.other_length);
        }
    }
}

// On many ties and crossings: a partition into non-empty fronts, nobody dominated from its own
// or a later front, and everybody beyond the first front dominated from the front just before.
TEST(NonDominatedFronts, PartitionIntoLayers) {
    std::mt19937 engine(20240611);
    // Three objectives with six values each allow only 216 distinct points, so ties are common
    // among 60 members.
    std::uniform_int_distribution<int> value(0, 5);
    Objectives objectives(60, std::vector<double>(3));
    for (auto& obj : objectives)
        for (double& v : obj) v = value(engine);

    const Fronts fronts = fronts_of(objectives);
    const std::vector<int> ranks = EA::front_ranks(fronts, 60);
    std::vector<int> seen(60, 0);
    for (const auto& front : fronts) {
        EXPECT_FALSE(front.empty());
        for (unsigned int m : front) ++seen[m];
    }
    // A count of exactly one each rules out both lost and repeated members.
    EXPECT_EQ(seen, std::vector<int>(60, 1));

    for (unsigned int i = 0; i < 60; ++i) {
        // Rank 0 has no front before it, so it starts as satisfied; a dominated member of rank 0
        // would still fail the rank comparison below.
        bool dominated_by_previous = ranks[i] == 0;
        for (unsigned int j = 0; j < 60; ++j) {
            if (!EA::dominates(objectives[j], objectives[i])) continue;
            EXPECT_LT(ranks[j], ranks[i]) << j << " dominates " << i;
            if (ranks[j] == ranks[i] - 1) dominated_by_previous = true;
        }
        EXPECT_TRUE(dominated_by_previous) << "member " << i << " in front " << ranks[i];
    }
}

// The sort as it was written when it kept every dominance pair and walked each member's list;
// the fronts and their order must not change.
Fronts reference_fronts(const Objectives& objectives) {
    const auto N = static_cast<unsigned int>(objectives.size());
    std::vector<std::vector<unsigned int>> dominated(N);
    std::vector<unsigned int> dominated_count(N, 0);
    // Starting with one front makes N = 0 return {{}} and keeps fronts.back() valid.
    Fronts fronts(1);
    for (unsigned int i = 0; i < N; ++i) {
        for (unsigned int j = i + 1; j < N; ++j) {
            if (EA::dominates(objectives[i], objectives[j])) ++dominated_count[j];
            if (EA::dominates(objectives[j], objectives[i])) ++dominated_count[i];
        }
        for (unsigned int j = 0; j < N; ++j)
            if (j != i && EA::dominates(objectives[i], objectives[j])) dominated[i].push_back(j);
        // The count is final here: pairs with smaller indices were handled in earlier rounds,
        // those with larger ones just above.
        if (dominated_count[i] == 0) fronts[0].push_back(i);
    }
    for (;;) {
        std::vector<unsigned int> next_front;
        // The new front is built apart and appended only after this loop, since appending may move
        // the front being walked. A member joins when its last dominator is processed, which sets
        // the order within the front.
        for (unsigned int i : fronts.back())
            for (unsigned int j : dominated[i])
                if (--dominated_count[j] == 0) next_front.push_back(j);
        if (next_front.empty()) break;
        fronts.push_back(std::move(next_front));
    }
    // NaN can make dominance circular: (0, nan, 1) beats (1, 0, nan), which beats (nan, 1, 0),
    // which beats the first. Their counts never reach zero, so they and whatever depends on them
    // are gathered here in index order.
    std::vector<unsigned int> unplaced;
    for (unsigned int i = 0; i < N; ++i)
        if (dominated_count[i] != 0) unplaced.push_back(i);
    if (!unplaced.empty()) {
        // When nobody was undominated, the leftovers replace the empty first front instead of
        // following it; the ring of three above gives {{0, 1, 2}}.
        if (fronts.size() == 1 && fronts[0].empty())
            fronts[0] = std::move(unplaced);
        else
            fronts.push_back(std::move(unplaced));
    }
    return fronts;
}

// Random generations on coarse grids (many ties and duplicates) or nearly continuous values,
// some with NaN components that make dominance rings: the same fronts in the same order as the
// reference copy.
TEST(NonDominatedFronts, SameFrontsAsTheStoredListsOnRandomGenerations) {
    // Values come from the raw engine output, which the standard fixes, so trials repeat across
    // platforms. Adding or moving a draw changes everything after it.
    std::mt19937 engine(11);
    for (int trial = 0; trial < 400; ++trial) {
        const unsigned int N = engine() % 80;
        const std::size_t M = 1 + engine() % 4;
        // Mostly coarse grids; every seventh trial nearly continuous values (long chains of fronts).
        const int levels = trial % 7 == 3 ? 100000 : 2 + static_cast<int>(engine() % 6);
        const bool with_nan = trial % 5 == 0;
        Objectives objectives(N, std::vector<double>(M));
        for (auto& obj : objectives)
            for (double& v : obj) v = with_nan && engine() % 9 == 0 ? nan : static_cast<double>(engine() % levels);
        // Forces a duplicate even among nearly continuous values. Below three members N / 2 is the
        // last index itself, or N - 1 wraps around at zero.
        if (N > 2) objectives[N - 1] = objectives[N / 2];
        ASSERT_EQ(fronts_of(objectives), reference_fronts(objectives)) << "trial " << trial;
    }
}

}  // namespace
