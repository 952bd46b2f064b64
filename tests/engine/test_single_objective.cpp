/*
 * Tests for ranking members by cost, turning ranks into selection chances, drawing from those
 * chances and picking survivors. The sorting tests build a cost vector, sort a list of member
 * indices through a cost callback, and compare the result with a slow reference partition run on
 * the same input, so the order among ties is checked as well as the costs. The later tests use
 * hand-worked tables, a linear scan as the model for the roulette, and scripted draws instead of
 * random ones. Random inputs come from fixed seeds, and expectations are computed from the inputs
 * actually drawn.
 */
#include <gtest/gtest.h>

#include <ea/single_objective.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int> identity(std::size_t n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// The lambda holds a reference, so the cost vector must outlive it. A bad member index, including
// a negative one that wraps to a huge size_t, makes at() throw std::out_of_range, which is not a
// std::runtime_error and so cannot pass for the errors the tests expect from the solver.
auto cost_table(const std::vector<double>& costs) {
    return [&costs](int member) { return costs.at(static_cast<std::size_t>(member)); };
}

// The ranking algorithm as first written: plain comparisons, recursion into the left side and
// a loop over the right. Its order among equal costs is the one the solver must keep. When
// step_budget runs out it gives up and returns false, which is how a hang shows up here.
template <class CostOf>
bool reference_quicksort(std::vector<int>& a, CostOf& cost_of, int left, int right, long& step_budget) {
    auto cost = [&](int p) -> double { return cost_of(a[static_cast<std::size_t>(p)]); };
    // Recursion handles the left part and this loop the right part, so stack depth grows only with
    // left parts. An empty range such as 0..-1 never enters the loop.
    while (left < right) {
        // The pivot cost is read once, before any swap, so x stays fixed while entries move. The
        // pivot entry stays at left during the scans because l steps past it on the first pass,
        // its cost being equal to x.
        const double x = cost(left);
        int l = left;
        int r = right;
        // l stops at the first cost above x or at right, and r stops at the last cost not above x.
        // Swapping the two moves a larger entry right and a smaller or equal one left, until the
        // scans meet or cross.
        while (l < r) {
            if (--step_budget < 0) return false;
            while (cost(l) <= x && l < right) ++l;
            while (cost(r) > x && r >= left) --r;
            if (l < r) std::swap(a[static_cast<std::size_t>(l)], a[static_cast<std::size_t>(r)]);
        }
        // r now marks the last entry not above the pivot, so this swap puts the pivot in its final
        // place. It also carries the entry from r to the front, which is what reorders equal
        // costs: for {5, 5, 5} the list {0, 1, 2} becomes {2, 1, 0}, and the left part 0..1 then
        // becomes {1, 2}.
        std::swap(a[static_cast<std::size_t>(left)], a[static_cast<std::size_t>(r)]);
        if (!reference_quicksort(a, cost_of, left, r - 1, step_budget)) return false;
        left = r + 1;
    }
    return true;
}

void reference_sort(std::vector<int>& a, const std::vector<double>& costs, int left, int right) {
    auto cost_of = cost_table(costs);
    // The largest long stands for no limit, so the returned flag is not checked here. Costs with
    // NaN must not come this way, because a NaN pivot would keep the loop running until this
    // budget is spent.
    long budget = std::numeric_limits<long>::max();
    reference_quicksort(a, cost_of, left, right, budget);
}

std::vector<int> reference_order(const std::vector<double>& costs) {
    std::vector<int> a = identity(costs.size());
    reference_sort(a, costs, 0, static_cast<int>(costs.size()) - 1);
    return a;
}

std::vector<int> quicksorted(const std::vector<double>& costs) {
    std::vector<int> a = identity(costs.size());
    EA::quicksort_indices_SO(a, cost_table(costs), 0, static_cast<int>(costs.size()) - 1);
    return a;
}

// ---- quicksort order ------------------------------------------------------------------------

TEST(Quicksort, EqualCostsEndInTheFixedOrder) {
    // The orders with ties can be followed by hand. For {4, 4, 1, 4} the first pivot, member 0,
    // swaps with the last entry to give {3, 1, 2, 0}; the range 0..2 then swaps its ends to give
    // {2, 1, 3, 0}, and member 2 with cost 1 stays in front. A stable sort would give {2, 0, 1, 3}
    // instead.
    struct Case {
        std::vector<double> costs;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {{5, 5, 5}, {1, 2, 0}},
        {{4, 4, 1, 4}, {2, 1, 3, 0}},
        {{7}, {0}},
        {{}, {}},
        {{3, 1, 2}, {1, 2, 0}},
        {{1, 2, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(quicksorted(c.costs), c.order) << "costs of " << c.costs.size();
}

TEST(Quicksort, MatchesTheRecursiveAlgorithmOnShapedInputs) {
    // In the last of these inputs 0.0 and -0.0 compare equal, so they form a tie although their
    // bits differ, and the infinities must sort as ordinary numbers.
    std::vector<std::vector<double>> inputs = {
        {2, 2},
        {2, 1},
        {1, 1, 2, 2, 1, 1},
        {0, 3, 0, 3, 0, 3, 0},
        {-1.5, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0, -0.0},
    };
    // Equal costs send every pivot to the right end, the deepest left recursion; ascending costs
    // leave every pivot where it is, so the left part is empty each time.
    std::vector<double> equal(300, 4.0), ascending(300), descending(300), organ(301);
    for (int i = 0; i < 300; ++i) {
        ascending[i] = i;
        descending[i] = 300 - i;
    }
    // The costs fall from 150 to 0 and rise back to 150, so every value but 0 occurs twice, once
    // on either side of the middle.
    for (int i = 0; i < 301; ++i) organ[i] = std::abs(150 - i);
    inputs.push_back(equal);
    inputs.push_back(ascending);
    inputs.push_back(descending);
    inputs.push_back(organ);
    for (const auto& costs : inputs) EXPECT_EQ(quicksorted(costs), reference_order(costs)) << costs.size();
}

TEST(Quicksort, MatchesTheRecursiveAlgorithmOnRandomInputsWithManyTies) {
    // The engine's output is fixed by the standard but that of the distributions is not, so
    // another standard library may draw other inputs. This does no harm because the expected order
    // is computed from the same draw.
    std::mt19937 gen(12345);
    for (int round = 0; round < 2000; ++round) {
        const int n = std::uniform_int_distribution<int>(0, 60)(gen);
        // At most six different values over up to 60 members makes ties common; with distinct at 1
        // all costs are 0.
        const int distinct = std::uniform_int_distribution<int>(1, 6)(gen);
        std::vector<double> costs(static_cast<std::size_t>(n));
        for (double& c : costs) c = std::uniform_int_distribution<int>(0, distinct - 1)(gen);

        // A sub-range, as the recursion itself uses; entries outside it must stay put.
        const int left = n == 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(gen);
        // right may come out as left - 1, which is an empty range and must leave the list
        // unchanged.
        const int right = n == 0 ? -1 : std::uniform_int_distribution<int>(left - 1, n - 1)(gen);
        // Starting from a shuffled list keeps positions and member indices apart, so a sort that
        // looked up the cost of a position instead of the member stored there would be noticed.
        std::vector<int> start = identity(costs.size());
        std::shuffle(start.begin(), start.end(), gen);

        std::vector<int> expected = start;
        reference_sort(expected, costs, left, right);
        std::vector<int> actual = start;
        EA::quicksort_indices_SO(actual, cost_table(costs), left, right);
        ASSERT_EQ(actual, expected) << "round " << round << ", range " << left << ".." << right;
    }
}

// Large ranges take the tree-backed scans; they must give the recursive algorithm's order too,
// above all on the shape every merged generation has: the previous survivors, best first,
// followed by the new children.
TEST(Quicksort, LargeRangesKeepTheRecursiveAlgorithmsOrder) {
    std::mt19937 gen(777);
    const auto random_costs = [&](int n, int distinct) {
        std::vector<double> costs(static_cast<std::size_t>(n));
        for (double& c : costs) c = std::uniform_int_distribution<int>(0, distinct - 1)(gen);
        return costs;
    };
    std::vector<std::vector<double>> inputs;
    // The counts run from two values, where ties are everywhere, to a million, where they are rare
    // among about two thousand members.
    for (int distinct : {2, 15, 1000, 1000000}) {
        std::vector<double> survivors = random_costs(1200, distinct);
        std::sort(survivors.begin(), survivors.end());
        const std::vector<double> children = random_costs(900, distinct);
        survivors.insert(survivors.end(), children.begin(), children.end());
        inputs.push_back(survivors);
        inputs.push_back(random_costs(1500, distinct));
    }
    // With one single cost the order is decided by the pivot swaps alone.
    inputs.push_back(std::vector<double>(1000, 3.0));
    for (const auto& costs : inputs) ASSERT_EQ(quicksorted(costs), reference_order(costs)) << costs.size();

    // A large sub-range of a shuffled list: the entries outside it stay put.
    const std::vector<double> costs = random_costs(2000, 40);
    std::vector<int> start = identity(costs.size());
    std::shuffle(start.begin(), start.end(), gen);
    std::vector<int> expected = start;
    reference_sort(expected, costs, 300, 1700);
    std::vector<int> actual = start;
    EA::quicksort_indices_SO(actual, cost_table(costs), 300, 1700);
    EXPECT_EQ(actual, expected);
}

// The plain partition of the recursive algorithm with NaN ordered last (the comparison the
// solver uses), walking every position: the order the faster scans must reproduce.
void reference_sort_nan_last(std::vector<int>& a, const std::vector<double>& costs, int left, int right) {
    // NaN counts as equal to NaN and above every number. With a NaN pivot everything is not above
    // it, so l runs to right; with a number as pivot, NaN entries count as above and go right. The
    // pivot is not above itself in either case, so r stops at left at the latest and the scans
    // keep moving.
    const auto not_above = [](double c, double x) { return std::isnan(x) || (!std::isnan(c) && c <= x); };
    auto cost = [&](int p) { return costs[static_cast<std::size_t>(a[static_cast<std::size_t>(p)])]; };
    while (left < right) {
        const double x = cost(left);
        int l = left;
        int r = right;
        while (l < r) {
            while (l < right && not_above(cost(l), x)) ++l;
            while (r >= left && !not_above(cost(r), x)) --r;
            if (l < r) std::swap(a[static_cast<std::size_t>(l)], a[static_cast<std::size_t>(r)]);
        }
        // As in the plain version, r holds the last entry not above the pivot. A NaN pivot
        // therefore ends at right, behind the numbers of the range.
        std::swap(a[static_cast<std::size_t>(left)], a[static_cast<std::size_t>(r)]);
        reference_sort_nan_last(a, costs, left, r - 1);
        left = r + 1;
    }
}

// The scans walk plainly until a budget is spent, finish rising runs of minimum pivots at once and
// hand large ranges to the tree; on inputs shaped to reach each of these (and to cross between
// them part-way) the order must stay that of the plain partition.
TEST(Quicksort, EveryScanStrategyKeepsThePlainPartitionsOrder) {
    std::mt19937 gen(4242);
    const auto draw_int = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    // Count is the number of shapes and serves as the modulus below, so round % Count never yields
    // it and its case is never reached. A new shape belongs before it.
    enum Shape { Random, SortedFrontRandomBack, RisingWithTies, Descending, SawTooth, Count };
    for (int round = 0; round < 400; ++round) {
        // The first 40 rounds are the larger ones and give eight rounds to each of the five
        // shapes; the later ones go down to empty lists.
        const int n = round < 40 ? draw_int(256, 3000) : draw_int(0, 700);
        // About one round in four has between one and five distinct costs; the others have a
        // million to draw from and so hardly any ties.
        const int distinct = draw_int(0, 3) == 0 ? draw_int(1, 5) : 1000000;
        std::vector<double> costs(static_cast<std::size_t>(n));
        for (double& c : costs) c = draw_int(0, distinct - 1);
        switch (static_cast<Shape>(round % Count)) {
            case Random: break;
            // The sorted prefix has a drawn length between 0 and n, so the change from rising to
            // random costs falls at a different place each time.
            case SortedFrontRandomBack: std::sort(costs.begin(), costs.begin() + draw_int(0, n)); break;
            case RisingWithTies:
                std::sort(costs.begin(), costs.end());
                // Copying one cost over another makes a tie and usually a dip in the rising run,
                // so a run that looks sorted breaks part-way. The test on n keeps draw_int from
                // getting an upper bound below its lower one.
                for (int k = draw_int(0, 4); k > 0 && n > 1; --k) costs[draw_int(0, n - 1)] = costs[draw_int(0, n - 1)];
                break;
            case Descending: std::sort(costs.rbegin(), costs.rend()); break;
            case SawTooth:
                // The modulus is drawn anew for each i, so the teeth are irregular and the costs
                // stay between 0 and 89.5. The extra 0.5 on every seventh entry keeps those
                // entries from tying with whole numbers.
                for (int i = 0; i < n; ++i) costs[i] = (i % draw_int(2, 90)) + (i % 7 == 0 ? 0.5 : 0.0);
                break;
            case Count: break;
        }
        // Three and five share no factor, so the rounds with up to five NaN costs fall on every
        // shape in turn. The same holds for the sub-ranges taken every fourth round.
        if (round % 3 == 0)
            for (int k = draw_int(0, 5); k > 0 && n > 0; --k) costs[draw_int(0, n - 1)] = NaN;

        const int left = n == 0 ? 0 : (round % 4 == 0 ? draw_int(0, n - 1) : 0);
        const int right = n == 0 ? -1 : (round % 4 == 0 ? draw_int(left - 1, n - 1) : n - 1);
        // The list starts unshuffled so that the sort meets the costs in the order the shape was
        // built; shuffling would turn every shape into a random one.
        const std::vector<int> start = identity(costs.size());
        std::vector<int> expected = start;
        reference_sort_nan_last(expected, costs, left, right);
        std::vector<int> actual = start;
        EA::quicksort_indices_SO(actual, cost_table(costs), left, right);
        ASSERT_EQ(actual, expected) << "round " << round << ", " << n << " costs, range " << left << ".." << right;
    }
}

TEST(Quicksort, LargeRangesOrderNaNLast) {
    std::mt19937 gen(99);
    std::vector<double> costs(3000);
    for (double& c : costs)
        c = std::uniform_int_distribution<int>(0, 9)(gen) == 0 ? std::nan("") : std::uniform_int_distribution<int>(0, 20)(gen);
    std::vector<int> order = quicksorted(costs);
    // Sorting a copy of the result and comparing it with 0..n-1 shows that no member was lost or
    // doubled, which the order check below could not tell.
    std::vector<int> members = order;
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, identity(costs.size()));
    for (std::size_t i = 1; i < order.size(); ++i) {
        const double before = costs[static_cast<std::size_t>(order[i - 1])];
        const double after = costs[static_cast<std::size_t>(order[i])];
        ASSERT_FALSE(std::isnan(before) && !std::isnan(after)) << "a number after NaN at " << i;
        // The assertion above has already ruled out a NaN before a number, so both costs are
        // numbers here and the comparison means something.
        if (!std::isnan(after)) {
            ASSERT_LE(before, after) << i;
        }
    }
}

TEST(Quicksort, RejectsARangeOutsideTheList) {
    const std::vector<double> costs = {1, 2, 3};
    std::vector<int> a = identity(3);
    // The right bound is inclusive, so 3 is one past the last position of a three-member list. The
    // expected type matters: a lookup that merely ran off the cost table would throw
    // std::out_of_range and fail the test.
    EXPECT_THROW(EA::quicksort_indices_SO(a, cost_table(costs), 0, 3), std::runtime_error);
    EXPECT_THROW(EA::quicksort_indices_SO(a, cost_table(costs), -1, 2), std::runtime_error);
    EA::quicksort_indices_SO(a, cost_table(costs), 0, -1);  // an empty generation passes 0..-1
    EXPECT_EQ(a, identity(3));
}

#if defined(__GNUC__)
// Deep recursion is invisible in the result, so the depth is read off the stack: the cost
// callback notes the frame it is called from. The recursive algorithm, run on the same input,
// shows what a deep stack looks like on this build.
template <class Sort>
std::uintptr_t stack_span_of(Sort sort) {
    // The start values are the wrong way round so that the first call of note sets both. Taking
    // the minimum and maximum makes the span independent of the direction in which the stack
    // grows.
    std::uintptr_t lowest = std::numeric_limits<std::uintptr_t>::max(), highest = 0;
    auto note = [&] {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        lowest = std::min(lowest, here);
        highest = std::max(highest, here);
    };
    sort(note);
    return highest - lowest;
}

// With equal costs the reference places the pivot at the right end each time and recurses into the
// rest, so its depth comes close to n, here 2000 levels.
TEST(Quicksort, RecursionStaysShallowWhenAllCostsAreEqual) {
    const int n = 2000;
    const std::vector<double> costs(n, 1.0);
    const auto recursive_span = stack_span_of([&](auto& note) {
        std::vector<int> a = identity(n);
        auto cost_of = [&](int m) { note(); return costs[static_cast<std::size_t>(m)]; };
        long budget = std::numeric_limits<long>::max();
        reference_quicksort(a, cost_of, 0, n - 1, budget);
    });
    // Less than 8 bytes a level, or 16000 bytes in total, means the calls did not really nest, and
    // the comparison below would prove nothing.
    if (recursive_span < static_cast<std::uintptr_t>(n) * 8)
        GTEST_SKIP() << "frame addresses do not reflect recursion depth on this build";

    const auto span = stack_span_of([&](auto& note) {
        std::vector<int> a = identity(n);
        EA::quicksort_indices_SO(
            a, [&](int m) { note(); return costs[static_cast<std::size_t>(m)]; }, 0, n - 1);
    });
    // The solver may use less than a twentieth of the reference's stack. At the smallest span that
    // is not skipped, 16000 bytes, that allows less than 800.
    EXPECT_LT(span * 20, recursive_span) << "quicksort stack span " << span << " bytes";
}
#endif

// ---- NaN costs --------------------------------------------------------------------------------

TEST(Quicksort, ANaNPivotNoLongerHangs) {
    const std::vector<double> costs = {NaN, 1, 2};
    std::vector<int> a = identity(3);
    auto cost_of = cost_table(costs);
    // Comparisons with a NaN pivot are false, so neither scan moves and the loop swaps positions 0
    // and 2 again and again. The budget of 10000 passes ends this and gives false.
    long budget = 10000;
    EXPECT_FALSE(reference_quicksort(a, cost_of, 0, 2, budget)) << "the recursive algorithm should stall";

    // Under the NaN-last rule the pivot goes to the end, giving {2, 1, 0}, and the left part with
    // costs 2 and 1 then swaps to {1, 2}.
    EXPECT_EQ(quicksorted(costs), (std::vector<int>{1, 2, 0}));
}

// Numbers ascending, then every NaN; a permutation of the members either way.
void expect_nan_last(const std::vector<int>& order, const std::vector<double>& costs) {
    // A failed ASSERT leaves only this helper, not the calling test, so the caller goes on with
    // its next input.
    ASSERT_EQ(order.size(), costs.size());
    // Equal sizes, indices in range and no member seen twice together prove a permutation, so no
    // separate search for missing members is needed. The range must be checked before seen is
    // indexed.
    std::vector<char> seen(costs.size(), 0);
    bool in_nan_tail = false;
    double previous = -std::numeric_limits<double>::infinity();
    for (int m : order) {
        ASSERT_TRUE(m >= 0 && static_cast<std::size_t>(m) < costs.size());
        ASSERT_FALSE(seen[static_cast<std::size_t>(m)]) << "member " << m << " twice";
        seen[static_cast<std::size_t>(m)] = 1;
        const double c = costs[static_cast<std::size_t>(m)];
        if (std::isnan(c)) {
            in_nan_tail = true;
        } else {
            EXPECT_FALSE(in_nan_tail) << "member " << m << " of cost " << c << " after a NaN";
            EXPECT_LE(previous, c);
            previous = c;
        }
    }
}

TEST(BothSorts, PutNaNCostsLast) {
    const std::vector<std::vector<double>> inputs = {
        {NaN, 3, 1, 2},          // NaN pivot
        {2, NaN, 1, NaN, 0},     // inside
        {3, 2, 1, NaN},          // at the end
        {NaN, NaN, NaN},         // nothing but NaN
        {NaN, 1, 1, NaN, 1, 0},  // mixed with ties
        {1, NaN},
        {NaN, 1},
    };
    for (const auto& costs : inputs) {
        SCOPED_TRACE(::testing::Message() << "input of " << costs.size() << " members, first "
                                          << costs.front());
        expect_nan_last(quicksorted(costs), costs);
        std::vector<int> a = identity(costs.size());
        EA::sort_indices_unstable(a, cost_table(costs));
        expect_nan_last(a, costs);
    }

    // A larger mix, where the standard sort switches from insertion sort to partitioning.
    std::mt19937 gen(7);
    std::vector<double> costs(500);
    // The raw engine output is used without a distribution, so these costs are the same with every
    // standard library. Roughly a quarter are NaN and the rest are whole numbers from 0 to 9.
    for (double& c : costs) c = gen() % 4 == 0 ? NaN : static_cast<double>(gen() % 10);
    // A NaN in front guarantees that the first pivot of the quicksort reference scheme, the
    // leftmost entry, is NaN.
    costs[0] = NaN;
    expect_nan_last(quicksorted(costs), costs);
    std::vector<int> a = identity(costs.size());
    EA::sort_indices_unstable(a, cost_table(costs));
    expect_nan_last(a, costs);
}

TEST(BothSorts, RankTheSameCostsInTheSameOrder) {
    std::mt19937 gen(99);
    for (int round = 0; round < 200; ++round) {
        std::vector<double> costs(std::uniform_int_distribution<std::size_t>(1, 80)(gen));
        for (double& c : costs) c = static_cast<double>(gen() % 5);
        std::vector<int> quick = quicksorted(costs), unstable = identity(costs.size());
        EA::sort_indices_unstable(unstable, cost_table(costs));
        // Costs are compared rather than members, because the unstable sort may order ties
        // differently. With five possible values such ties are common.
        for (std::size_t i = 0; i < costs.size(); ++i)
            ASSERT_EQ(costs[static_cast<std::size_t>(quick[i])], costs[static_cast<std::size_t>(unstable[i])])
                << "round " << round << ", position " << i;
    }
}

// ---- ranks and chances -----------------------------------------------------------------------

TEST(Ranks, InvertTheSortedOrder) {
    // The input lists members from best to worst and the result gives the position of each member:
    // member 2 stands first and gets rank 0, member 0 gets 1 and member 1 gets 2.
    EXPECT_EQ(EA::ranks_from_sorted({2, 0, 1}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(EA::ranks_from_sorted({}), std::vector<int>{});
    // An index must lie below the length of the list itself, so 2 is refused in a list of two.
    EXPECT_THROW(EA::ranks_from_sorted({0, 2}), std::runtime_error);
    EXPECT_THROW(EA::ranks_from_sorted({-1}), std::runtime_error);
}

TEST(SelectionChance, OneMemberHasTheWholeChance) {
    std::vector<double> cumulative = {0.25, 0.5};  // a previous table is replaced, not extended
    EA::generate_selection_chance({0}, cumulative);
    EXPECT_EQ(cumulative, std::vector<double>{1.0});
    EA::generate_selection_chance({}, cumulative);
    EXPECT_TRUE(cumulative.empty());
}

TEST(SelectionChance, FollowsMemberOrderWithChancesByRank) {
    // Member 0 is third best, member 1 the best, member 2 the second best.
    std::vector<double> cumulative;
    EA::generate_selection_chance({2, 0, 1}, cumulative);
    ASSERT_EQ(cumulative.size(), 3u);
    // A member of rank k weighs 1 / sqrt(k + 1). Here the weights are about 0.577, 1 and 0.707,
    // with a sum of about 2.284, so the table reads about 0.253, 0.690 and 1.
    const double total = 1.0 / std::sqrt(3.0) + 1.0 + 1.0 / std::sqrt(2.0);
    EXPECT_DOUBLE_EQ(cumulative[0], (1.0 / std::sqrt(3.0)) / total);
    EXPECT_DOUBLE_EQ(cumulative[1] - cumulative[0], 1.0 / total);
    EXPECT_DOUBLE_EQ(cumulative[2] - cumulative[1], (1.0 / std::sqrt(2.0)) / total);
    // The last entry is compared exactly, unlike the others: if rounding left it slightly below 1,
    // a draw between it and 1 would land past the last member.
    EXPECT_EQ(cumulative[2], 1.0);
}

TEST(SelectionChance, RisesStrictlyToExactlyOne) {
    std::mt19937 gen(3);
    for (std::size_t n : {1u, 2u, 3u, 7u, 200u, 360u, 10000u}) {
        std::vector<int> rank = identity(n);
        std::shuffle(rank.begin(), rank.end(), gen);
        std::vector<double> cumulative;
        EA::generate_selection_chance(rank, cumulative);
        ASSERT_EQ(cumulative.size(), n);
        EXPECT_EQ(cumulative.back(), 1.0) << n << " members";
        EXPECT_GT(cumulative.front(), 0.0);
        // Two equal neighbours would leave the second member with no chance at all. At 10000
        // members the smallest share is still about 0.00005, far above rounding error.
        for (std::size_t i = 1; i < n; ++i) ASSERT_LT(cumulative[i - 1], cumulative[i]) << n << " members, " << i;
    }

    // Equal ranks, as the fronts of the many-objective ranking give, share equal chances.
    std::vector<double> cumulative;
    EA::generate_selection_chance({1, 0, 1, 1}, cumulative);
    // Members 0, 2 and 3 share rank 1. The first table entry is member 0's own share, so it can be
    // compared directly with the steps for members 2 and 3.
    EXPECT_DOUBLE_EQ(cumulative[2] - cumulative[1], cumulative[0]);
    EXPECT_DOUBLE_EQ(cumulative[3] - cumulative[2], cumulative[0]);
}

TEST(SelectionChance, RefusesANegativeRank) {
    std::vector<double> cumulative;
    EXPECT_THROW(EA::generate_selection_chance({0, -1}, cumulative), std::runtime_error);
}

// ---- roulette -------------------------------------------------------------------------------

int linear_scan(const std::vector<double>& cumulative, double r) {
    int position = 0;
    const int n = static_cast<int>(cumulative.size());
    while (position < n && r > cumulative[static_cast<std::size_t>(position)]) ++position;
    return position;
}

TEST(Roulette, LandsWhereTheLinearScanLands) {
    std::vector<std::vector<double>> tables = {{}, {1.0}, {0.25, 0.25, 0.5, 1.0}};  // incl. a plateau
    std::mt19937 gen(11);
    for (std::size_t n : {2u, 3u, 10u, 360u}) {
        std::vector<int> rank = identity(n);
        std::shuffle(rank.begin(), rank.end(), gen);
        tables.emplace_back();
        EA::generate_selection_chance(rank, tables.back());
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& table : tables) {
        // These draws include values outside 0..1 and NaN, so the search must agree with the scan
        // there too, including the one-past-the-end result for 1.5.
        std::vector<double> draws = {0.0, 1.0, std::nextafter(1.0, 0.0), 1.5, -0.5, NaN};
        for (double c : table) {
            // The exact boundary and its nearest neighbours on both sides tell a strict comparison
            // from a non-strict one, which random draws would hardly ever do.
            draws.push_back(c);
            draws.push_back(std::nextafter(c, 0.0));
            draws.push_back(std::nextafter(c, 2.0));
        }
        for (int i = 0; i < 1000; ++i) draws.push_back(unit(gen));
        for (double r : draws)
            ASSERT_EQ(EA::roulette_index(table, r), linear_scan(table, r))
                << "table of " << table.size() << ", r = " << r;
    }
}

// ---- survivors ------------------------------------------------------------------------------

// Hands out a fixed sequence of drawn indices and fails the test if more are asked for.
struct ScriptedDraws {
    std::vector<int> script;
    std::size_t used = 0;
    auto source() {
        return [this] {
            if (used >= script.size()) {
                ADD_FAILURE() << "more draws than scripted";
                throw std::logic_error("script exhausted");
            }
            return script[used++];
        };
    }
};

TEST(Survivors, ElitesFirstThenDrawsRedrawnPastTakenMembers) {
    const std::vector<int> sorted = {3, 1, 4, 0, 2, 5};
    ScriptedDraws draws{{3, 5, 1, 5, 0, 2}};  // 3 and 1 are elites, the second 5 a repeat
    // Drawn values are member indices, not positions in sorted. After the elites 3 and 1, the
    // draws 3, 1 and the second 5 are passed over, and 5, 0 and 2 are kept in the order drawn.
    EXPECT_EQ(EA::select_survivor_indices(sorted, 6, 2, 3, draws.source()), (std::vector<int>{3, 1, 5, 0, 2}));
    EXPECT_EQ(draws.used, draws.script.size());
}

TEST(Survivors, HowManyElitesAndDraws) {
    struct Case {
        int elite_count;
        int n_draws;
        std::vector<int> script;
        std::vector<int> expected;
    };
    const std::vector<int> sorted = {2, 0, 3, 1};
    const std::vector<Case> cases = {
        {0, 4, {1, 1, 3, 0, 1, 2}, {1, 3, 0, 2}},  // no elites: everybody drawn
        {-3, 2, {0, 2}, {0, 2}},                   // a negative count means no elites
        {4, 0, {}, {2, 0, 3, 1}},                  // only elites, no draw made
        {2, -1, {}, {2, 0}},
        {3, 1, {2, 0, 3, 3, 1}, {2, 0, 3, 1}},     // the last free member takes a while
    };
    for (const Case& c : cases) {
        ScriptedDraws draws{c.script};
        EXPECT_EQ(EA::select_survivor_indices(sorted, 4, c.elite_count, c.n_draws, draws.source()), c.expected)
            << c.elite_count << " elites, " << c.n_draws << " draws";
        // Checking the count shows that drawing stops as soon as enough survivors are found, and
        // that cases without draws never touch the source.
        EXPECT_EQ(draws.used, c.script.size()) << c.elite_count << " elites, " << c.n_draws << " draws";
    }
}

TEST(Survivors, RefusesRequestsTheGenerationCannotMeet) {
    struct Case {
        std::vector<int> sorted;
        std::size_t n_members;
        int elite_count;
        int n_draws;
        std::vector<int> script;
        std::string message_part;
    };
    const std::vector<int> ten = identity(10);
    // Seven elites out of ten leave three free members, so five distinct draws could never be met
    // and redrawing would not end; such counts must be refused first. The cases with an empty
    // script also show that no draw is made before the refusal, and in {4, 10} the valid 4 is
    // accepted before 10 is rejected.
    const std::vector<Case> cases = {
        {ten, 10, 11, 0, {}, "11 elites requested from a generation of 10 members"},
        {{0, 1}, 10, 3, 0, {}, "only 2 members of a generation of 10 members are ranked"},
        {ten, 10, 7, 5, {}, "7 elites and 5 drawn survivors requested from a generation of 10 members"},
        {ten, 10, 0, 11, {}, "0 elites and 11 drawn survivors"},
        {{0, 12, 1}, 3, 2, 0, {}, "ranked member index 12"},
        {ten, 10, 1, 2, {4, 10}, "drawn member index 10 lies outside a generation of 10 members"},
        {ten, 10, 1, 2, {-1}, "drawn member index -1"},
    };
    for (const Case& c : cases) {
        ScriptedDraws draws{c.script};
        // A try block is used instead of EXPECT_THROW because the message is checked too, so that
        // one refusal cannot stand in for another.
        try {
            EA::select_survivor_indices(c.sorted, c.n_members, c.elite_count, c.n_draws, draws.source());
            ADD_FAILURE() << "no error for: " << c.message_part;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

}  // namespace
