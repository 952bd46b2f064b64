/*
 * Checks how the engine ranks, sorts and selects members that may break a constraint, starting
 * from bare numbers and ending with whole solver runs. The pairwise rules are tested against small
 * tables and a slow reference comparison, which then serves as the ordering inside a reference
 * quicksort that the engine's sort must match index for index. Constrained fronts are compared
 * with a brute-force peeling that uses the engine's own dominance test, so the dominance table
 * comes first. The run tests plug violation functions into the tiny solver and inspect its
 * generations through report callbacks or between single steps. Random inputs come from fixed
 * seeds, so a failing case can be repeated.
 */
#include <gtest/gtest.h>

#include <ea/constraints.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tiny_problem.hpp"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

std::vector<int> identity(std::size_t n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// Parallel arrays: entry m of both vectors describes member m, so they must have the same length.
// The tests sort a separate list of member indices and leave these arrays untouched.
struct Members {
    std::vector<double> cost;
    std::vector<double> violation;
    // The lambda captures this, not a copy, so the Members object must outlive any use of the
    // accessor. Reading through at() turns an index out of range into an exception instead of a
    // silent bad read.
    auto cost_of() const {
        return [this](int m) { return cost.at(static_cast<std::size_t>(m)); };
    }
    auto violation_of() const {
        return [this](int m) { return violation.at(static_cast<std::size_t>(m)); };
    }
};

// ---- the feasibility rules ----------------------------------------------------------------

struct RuleCase {
    const char* name;
    double cost_a, violation_a, cost_b, violation_b;
    // Strict "comes before" in each direction. Both false means a tie; both true would contradict
    // a strict order.
    bool a_before_b, b_before_a;
};

TEST(FeasibilityRules, OrderPairsOfMembers) {
    // Each row isolates one rule. In FeasibleBeforeInfeasibleOfLowerCost, a cost of 5 with
    // violation 0 beats -100 with violation 0.1, so cost never buys back a broken constraint. The
    // 1e-300 row shows that no tolerance is applied: the smallest excess above 0 already makes a
    // member infeasible.
    const std::vector<RuleCase> cases = {
        {"FeasibleByCost", 1.0, 0.0, 2.0, 0.0, true, false},
        {"FeasibleTie", 1.0, 0.0, 1.0, 0.0, false, false},
        {"FeasibleBeforeInfeasibleOfLowerCost", 5.0, 0.0, -100.0, 0.1, true, false},
        {"InfeasibleByViolationWhateverTheCost", 100.0, 0.1, -5.0, 0.2, true, false},
        {"InfeasibleTieWhateverTheCost", 1.0, 0.5, 7.0, 0.5, false, false},
        {"FeasibleNaNCostAfterANumber", NaN, 0.0, 3.0, 0.0, false, true},
        {"FeasibleNaNCostBeforeAnyInfeasible", NaN, 0.0, 0.0, 1e-300, true, false},
        {"InfeasibleNaNCostStillByViolation", NaN, 0.3, 1.0, 0.4, true, false},
        {"NegativeZeroIsFeasible", 2.0, -0.0, 1.0, 0.0, false, true},
    };
    for (const RuleCase& c : cases) {
        EXPECT_EQ(EA::feasibility_before(c.cost_a, c.violation_a, c.cost_b, c.violation_b), c.a_before_b) << c.name;
        // The swapped call catches a comparison that answers true both ways, which would give a
        // sort an inconsistent order.
        EXPECT_EQ(EA::feasibility_before(c.cost_b, c.violation_b, c.cost_a, c.violation_a), c.b_before_a) << c.name;
    }
}

TEST(FeasibilityRules, RefuseViolationsTheyCannotOrder) {
    // The arguments 3 and 7 are the member and the generation, which the error text further down
    // must quote. 1e300 passes because size does not matter, just being finite and not negative.
    for (const double v : {0.0, 1e-300, 1e300, 4.0}) EXPECT_NO_THROW(EA::require_valid_violation(v, 3, 7)) << v;
    const std::vector<std::pair<double, std::string>> bad = {{-0.5, "-0.5"}, {NaN, "nan"}, {Inf, "inf"}, {-Inf, "-inf"}};
    for (const auto& [v, text] : bad) {
        try {
            EA::require_valid_violation(v, 3, 7);
            // ADD_FAILURE records the failure and lets the loop go on, so one accepted value does
            // not hide the results for the others.
            ADD_FAILURE() << "no error for " << text;
        } catch (const std::runtime_error& e) {
            // (A NaN may be written "-nan"; the text searched for holds either way.)
            const std::string what = e.what();
            EXPECT_NE(what.find("calculate_constraint_violation returned "), std::string::npos) << what;
            EXPECT_NE(what.find(text + " for member 3 of generation 7; a constraint violation must be finite and at "
                                       "least 0 (0: the member is feasible)"),
                      std::string::npos)
                << what;
        }
    }
}

// The feasibility rules written on the numbers themselves: feasible members by cost (NaN last,
// -0 equal to 0), before infeasible ones by violation.
bool reference_not_above(double cost_a, double violation_a, double cost_x, double violation_x) {
    // Answers whether a ranks before or level with x. Comparing with == 0.0 also counts -0.0 as
    // feasible.
    const bool a_feasible = violation_a == 0.0, x_feasible = violation_x == 0.0;
    if (a_feasible != x_feasible) return a_feasible;
    // Among infeasible members the cost is not read at all, so a NaN cost has no effect here.
    if (!a_feasible) return violation_a <= violation_x;
    // x must be tested for NaN before a. Two NaN costs then count as level, and an entry is not
    // above itself, which the quicksort below needs for its right scan to stop at the pivot.
    if (std::isnan(cost_x)) return true;
    if (std::isnan(cost_a)) return false;
    return cost_a <= cost_x;
}

TEST(FeasibilityRules, TheKeysAndTheComparisonsOrderAsTheNumbers) {
    // The smallest positive double. It shows whether a key merges tiny values with zero: -d, 0 and
    // d must stay three distinct costs, and a violation of d is already infeasible.
    const double d = std::numeric_limits<double>::denorm_min();
    const std::vector<double> costs = {-Inf, -1e300, -1.0, -d, -0.0, 0.0, d, 0.5, 1.0, 1e300, Inf, NaN, -NaN};
    const std::vector<double> violations = {0.0, -0.0, d, 1e-300, 0.5, 1.0, 1e300};
    // 13 costs and 7 violations give 91 members, and each is compared with each, itself included:
    // 8281 pairs, covering both directions and the ties.
    for (double ca : costs)
        for (double va : violations)
            for (double cx : costs)
                for (double vx : violations)
                {
                    const bool expected = reference_not_above(ca, va, cx, vx);
                    // Three routes must agree with the reference: the comparison of prepared keys,
                    // the direct "not above" on numbers, and the strict "before".
                    ASSERT_EQ(EA::FeasibilityOrder::not_above(EA::feasibility_key(ca, va), EA::feasibility_key(cx, vx)),
                              expected)
                        << ca << " " << va << " against " << cx << " " << vx;
                    ASSERT_EQ(EA::feasibility_not_above(ca, va, cx, vx), expected) << ca << " " << va << " against " << cx;
                    // With a total order, a is strictly before x exactly when x is not "before or
                    // level with" a. Hence the swapped arguments and the negation.
                    ASSERT_EQ(EA::feasibility_before(ca, va, cx, vx), !reference_not_above(cx, vx, ca, va))
                        << ca << " " << va << " against " << cx;
                }
}

// A plain recursive quicksort with the same partitions as the engine's (first entry as pivot,
// equal keys to its left), over the rules on the numbers: the order among ties it must keep.
void reference_quicksort(std::vector<int>& a, const Members& m, int left, int right) {
    // The two arguments differ in kind: p is a position in a, while x is a member index. The pivot
    // is passed as a member because swaps may move entries between positions during the scans.
    const auto not_above = [&](int p, int x) {
        const auto i = static_cast<std::size_t>(a[static_cast<std::size_t>(p)]);
        return reference_not_above(m.cost[i], m.violation[i], m.cost[static_cast<std::size_t>(x)],
                                   m.violation[static_cast<std::size_t>(x)]);
    };
    while (left < right) {
        const int x = a[static_cast<std::size_t>(left)];
        // Example with costs 3, 1, 5, 3 for members 0 to 3: the pivot is member 0, l stops at the
        // 5 and r at the last 3, and they swap to 0, 1, 3, 2. The scans then cross with r at
        // position 2, and the pivot moves there: 3, 1, 0, 2. The final order is 1, 3, 0, 2, so
        // tied members 0 and 3 end up reversed. A stable sort would not match this.
        int l = left, r = right;
        // The left scan is bounded by right. The right scan halts at the pivot in position left at
        // the latest, since the pivot is not above itself.
        while (l < r) {
            while (not_above(l, x) && l < right) ++l;
            while (!not_above(r, x) && r >= left) --r;
            if (l < r) std::swap(a[static_cast<std::size_t>(l)], a[static_cast<std::size_t>(r)]);
        }
        // r now rests on the last entry that is not above the pivot, so this swap puts the pivot
        // in its final place, with nothing greater to its left.
        std::swap(a[static_cast<std::size_t>(left)], a[static_cast<std::size_t>(r)]);
        reference_quicksort(a, m, left, r - 1);
        // The loop carries on with the right part instead of recursing into it; position r is
        // settled and belongs to neither part.
        left = r + 1;
    }
}

// Members of few distinct costs and violations, a share of them feasible; with nan_share some
// NaN costs (which leave the keys as pairs: no packing fits above a NaN).
Members random_members(std::mt19937_64& rng, std::size_t n, double feasible_share, double nan_share) {
    // Six levels give costs from -2 to 3 and violations from 0.5 to 3, so even a few dozen members
    // contain many ties, the case in which the partition order shows.
    std::uniform_int_distribution<int> level(0, 5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Members m;
    for (std::size_t i = 0; i < n; ++i) {
        m.cost.push_back(unit(rng) < nan_share ? NaN : level(rng) - 2.0);
        // unit draws from [0, 1), so a share of 0.0 makes no member feasible and a share of 1.0
        // makes all of them feasible.
        m.violation.push_back(unit(rng) < feasible_share ? 0.0 : 0.5 * (1 + level(rng)));
    }
    return m;
}

TEST(SortByFeasibility, QuicksortKeepsThePlainPartitionsOrderAmongTies) {
    std::mt19937_64 rng(2024);
    // Large sizes pass through the tree-backed scans; the shares give mixed, all feasible and
    // all infeasible members (the last two through the quicksort of plain costs).
    for (const std::size_t n : {3u, 17u, 300u, 2000u})
        for (const double share : {0.0, 0.3, 1.0})
            for (const double nan_share : {0.0, 0.05}) {
                const Members m = random_members(rng, n, share, nan_share);
                std::vector<int> expected = identity(n);
                reference_quicksort(expected, m, 0, static_cast<int>(n) - 1);
                std::vector<int> sorted = identity(n);
                // The last argument selects the quicksort. The whole index list is compared, not
                // just the ranking, so a different order among equal members fails too.
                EA::sort_by_feasibility(sorted, m.cost_of(), m.violation_of(), true);
                EXPECT_EQ(sorted, expected) << n << " members, feasible share " << share << ", NaN share " << nan_share;
            }
    // Costs and violations of every magnitude: the packed keys do not fit, the pairs are used.
    Members wide{{-1e300, 1e300, 0.5, -0.0, 1e-300, 2.0}, {0.0, 0.0, 1e300, 0.0, 1e-300, 0.0}};
    // No two of these members tie, so the order is unique: feasible by cost 0, 3, 5, 1, then
    // infeasible by violation 4, 2.
    std::vector<int> expected = identity(6);
    reference_quicksort(expected, wide, 0, 5);
    std::vector<int> sorted = identity(6);
    EA::sort_by_feasibility(sorted, wide.cost_of(), wide.violation_of(), true);
    EXPECT_EQ(sorted, expected);
}

TEST(SortByFeasibility, BothSortsRankFeasibleByCostThenInfeasibleByViolation) {
    // Feasible costs rank 1.0 (members 2 and 5), 3.0 (member 0), then NaN (member 1). Violations
    // follow: 0.5 (members 4 and 6), then 2.0. Member 3 comes last despite having the lowest cost,
    // -9.
    const Members m{{3.0, NaN, 1.0, -9.0, 2.0, 1.0, 8.0}, {0.0, 0.0, 0.0, 2.0, 0.5, 0.0, 0.5}};
    for (const bool quick : {true, false}) {
        std::vector<int> sorted = identity(m.cost.size());
        EA::sort_by_feasibility(sorted, m.cost_of(), m.violation_of(), quick);
        // Ties (members 2 and 5; 4 and 6) may stand either way in the standard sort.
        const std::vector<std::vector<int>> allowed_at = {{2, 5}, {2, 5}, {0}, {1}, {4, 6}, {4, 6}, {3}};
        for (std::size_t p = 0; p < sorted.size(); ++p)
            EXPECT_NE(std::find(allowed_at[p].begin(), allowed_at[p].end(), sorted[p]), allowed_at[p].end())
                << "position " << p << (quick ? " quicksort" : " std::sort");
    }
}

// ---- constrained dominance ---------------------------------------------------------------------

TEST(ConstrainedDominance, FeasibilityFirstThenViolationThenPareto) {
    struct Case {
        const char* name;
        std::vector<double> a;
        double va;
        std::vector<double> b;
        double vb;
        // Both false means that neither member dominates the other, so nothing between the two
        // keeps them out of a common front.
        bool a_dominates, b_dominates;
    };
    // Objectives count just when both members are feasible. In EqualViolationsNeither, {0, 0} is
    // better in both objectives than {9, 9}, yet the shared violation 0.3 leaves the pair
    // undecided.
    const std::vector<Case> cases = {
        {"BothFeasiblePareto", {1, 1}, 0, {2, 2}, 0, true, false},
        {"BothFeasibleIncomparable", {1, 2}, 0, {2, 1}, 0, false, false},
        {"FeasibleOverBetterInfeasible", {5, 5}, 0, {0, 0}, 0.1, true, false},
        {"SmallerViolationWins", {9, 9}, 0.1, {0, 0}, 0.2, true, false},
        {"EqualViolationsNeither", {0, 0}, 0.3, {9, 9}, 0.3, false, false},
        {"EqualFeasibleNeither", {1, 1}, 0, {1, 1}, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EA::constrained_dominates(c.a, c.va, c.b, c.vb), c.a_dominates) << c.name;
        EXPECT_EQ(EA::constrained_dominates(c.b, c.vb, c.a, c.va), c.b_dominates) << c.name;
    }
}

// Fronts by definition: each front is the members that no member left dominates.
std::vector<std::vector<unsigned int>> brute_force_fronts(const std::vector<std::vector<double>>& objectives,
                                                          const std::vector<double>& violations) {
    std::vector<unsigned int> left(objectives.size());
    std::iota(left.begin(), left.end(), 0u);
    std::vector<std::vector<unsigned int>> fronts;
    // Each pass must find at least one undominated member or the loop would not end. Dominance
    // without cycles guarantees that for a non-empty set.
    while (!left.empty()) {
        std::vector<unsigned int> front, rest;
        for (unsigned int i : left) {
            // Member i is also compared with itself; that needs no special case because equal
            // members do not dominate each other.
            bool dominated = false;
            for (unsigned int j : left)
                dominated = dominated || EA::constrained_dominates(objectives[j], violations[j], objectives[i], violations[i]);
            (dominated ? rest : front).push_back(i);
        }
        fronts.push_back(front);
        // rest keeps the order of left, so each front comes out in ascending index order. The
        // engine's fronts are therefore sorted before the comparison.
        left = rest;
    }
    return fronts;
}

TEST(ConstrainedFronts, MatchTheDefinitionOnRandomGenerations) {
    std::mt19937_64 rng(77);
    std::uniform_int_distribution<int> level(0, 4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 1 to 40 members with 2 to 4 objectives. n is never 0, a case the next
        // test covers separately.
        const std::size_t n = 1 + rng() % 40;
        const std::size_t m = 2 + rng() % 3;
        // Rounds cycle through all infeasible, about half feasible and all feasible.
        const double feasible_share = round % 3 == 0 ? 0.0 : round % 3 == 1 ? 0.5 : 1.0;
        std::vector<std::vector<double>> objectives(n, std::vector<double>(m));
        std::vector<double> violations(n);
        for (std::size_t i = 0; i < n; ++i) {
            for (double& x : objectives[i]) x = level(rng);
            // The added 0.25 keeps an infeasible member's violation above 0 even at level 0; the
            // five possible values from 0.25 to 1.25 make shared violations common.
            violations[i] = unit(rng) < feasible_share ? 0.0 : 0.25 * level(rng) + 0.25;
        }
        auto fronts = EA::constrained_fronts(
            static_cast<unsigned int>(n), [&](unsigned int i) -> const std::vector<double>& { return objectives[i]; },
            [&](unsigned int i) { return violations[i]; });
        // The same members in the same fronts; within a front the order is the engine's own.
        for (auto& front : fronts) std::sort(front.begin(), front.end());
        ASSERT_EQ(fronts, brute_force_fronts(objectives, violations)) << "round " << round;
    }
}

TEST(ConstrainedFronts, WithoutInfeasibleMembersAreTheParetoFronts) {
    // Members 1 and 5 are duplicates, so neither dominates the other and they share the first
    // front with 0 and 3; member 2 follows, then member 4.
    const std::vector<std::vector<double>> objectives = {{1, 4}, {2, 2}, {3, 3}, {4, 1}, {5, 5}, {2, 2}};
    const auto objectives_of = [&](unsigned int i) -> const std::vector<double>& { return objectives[i]; };
    // Nothing is sorted here, so the order inside each front must agree as well as the membership.
    EXPECT_EQ(EA::constrained_fronts(6, objectives_of, [](unsigned int) { return 0.0; }),
              EA::non_dominated_fronts(6, objectives_of));
    // Infeasible members: one front per violation, smallest first, in index order.
    const std::vector<double> violations = {0.5, 0.0, 0.2, 0.5, 0.0, 0.2};
    // Members 1 and 4 are feasible and split by Pareto dominance, {2, 2} over {5, 5}. Violation
    // 0.2 then gives {2, 5} and 0.5 gives {0, 3}, although member 0 would be in the first front on
    // objectives alone.
    EXPECT_EQ(EA::constrained_fronts(6, objectives_of, [&](unsigned int i) { return violations[i]; }),
              (std::vector<std::vector<unsigned int>>{{1}, {4}, {2, 5}, {0, 3}}));
    // Zero members yield one empty front, not an empty list of fronts, so callers may still look
    // at the first front.
    EXPECT_EQ(EA::constrained_fronts(0, objectives_of, [](unsigned int) { return 0.0; }),
              (std::vector<std::vector<unsigned int>>{{}}));
}

TEST(ConstrainedFronts, ObjectiveVectorsOfOneLengthEvenWhenInfeasible) {
    const std::vector<std::vector<double>> objectives = {{1, 4}, {2, 2}, {3}};
    try {
        // Member 2 is the infeasible one, so its objectives could not affect the ranking; the
        // length error must still be raised.
        EA::constrained_fronts(
            3, [&](unsigned int i) -> const std::vector<double>& { return objectives[i]; },
            [](unsigned int i) { return i == 2 ? 1.0 : 0.0; });
        FAIL() << "no error for a member of another length";
    } catch (const EA::ObjectiveLengthMismatch& e) {
        EXPECT_STREQ(e.what(), "vector size mismatch A73592753!");
        // The exception names the odd member, its own length 1 and the length 2 it was measured
        // against.
        EXPECT_EQ(e.member, 2u);
        EXPECT_EQ(e.length, 1u);
        EXPECT_EQ(e.other_length, 2u);
    }
}

// ---- whole runs -----------------------------------------------------------------------------

using ea_test::TinyChromosome;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;

// The tiny problem's cost is x; feasible only for x >= 0.6, the violation 0.6 - x below.
double tiny_violation(const TinyChromosome& X) { return std::max(0.0, 0.6 - X.genes[0]); }

TEST(ConstrainedRun, RanksSummarisesAndReportsByTheFeasibilityRules) {
    for (const EA::GA_MODE mode : {EA::GA_MODE::SOGA, EA::GA_MODE::IGA})
        for (const bool quick : {true, false}) {
            TinySolver ga;
            // The settings below follow the configure call, so they hold whatever it assigned.
            mode == EA::GA_MODE::SOGA ? ea_test::configure_tiny_soga(ga) : ea_test::configure_tiny_iga(ga);
            ga.population = 20;
            ga.elite_count = 4;  // with 16 children, as IGA needs
            ga.generation_max = 6;
            ga.use_quick_sort = quick;
            ga.calculate_constraint_violation = tiny_violation;
            int reports = 0;
            // Runs inside solve(), once per reported generation. It captures reports by reference,
            // which lets the count be checked after the run.
            ga.SO_report_generation = [&](int, const TinyGeneration& g, const TinyGenes& best) {
                ++reports;
                int feasible = 0;
                for (const auto& X : g.chromosomes) feasible += X.constraint_violation == 0.0;
                EXPECT_EQ(g.feasible_count, feasible);
                const auto& ranked_first = g.chromosomes[static_cast<std::size_t>(g.sorted_indices[0])];
                const auto& named = g.chromosomes[static_cast<std::size_t>(g.best_chromosome_index)];
                EXPECT_EQ(best, named.genes);
                EXPECT_EQ(g.best_total_cost, named.total_cost);
                EXPECT_EQ(g.best_constraint_violation, named.constraint_violation);
                // The best is feasible whenever any member is, and ranked first (or tied with it).
                EXPECT_EQ(named.constraint_violation == 0.0, feasible > 0);
                // Asks for "not strictly before" instead of equal indices, because with tied
                // members the named best and the first in rank may differ.
                EXPECT_FALSE(EA::feasibility_before(ranked_first.total_cost, ranked_first.constraint_violation,
                                                    named.total_cost, named.constraint_violation));
                // Comparing neighbours is enough: the order is transitive, so if no entry precedes
                // the one ahead of it, the whole list is ranked.
                for (std::size_t p = 1; p < g.sorted_indices.size(); ++p) {
                    const auto& a = g.chromosomes[static_cast<std::size_t>(g.sorted_indices[p - 1])];
                    const auto& b = g.chromosomes[static_cast<std::size_t>(g.sorted_indices[p])];
                    EXPECT_FALSE(EA::feasibility_before(b.total_cost, b.constraint_violation, a.total_cost,
                                                        a.constraint_violation));
                }
            };
            ga.solve();
            // Generation 0 is reported too, so generations 0 to 6 make seven reports.
            EXPECT_EQ(reports, 7);
            // The unconstrained optimum (x near 0) is infeasible: the run ends near the bound.
            const auto& best = ga.last_generation.chromosomes[static_cast<std::size_t>(ga.last_generation.best_chromosome_index)];
            EXPECT_EQ(best.constraint_violation, 0.0);
            EXPECT_GE(best.genes[0], 0.6);
            EXPECT_EQ(ga.generations_so_abs.back().feasible_count, ga.last_generation.feasible_count);
        }
}

TEST(ConstrainedRun, AllInfeasibleRanksByViolation) {
    TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    // The violation shrinks as x grows, the opposite of the cost, so the two rankings can be told
    // apart.
    ga.calculate_constraint_violation = [](const TinyChromosome& X) { return 2.0 - X.genes[0]; };
    ga.solve();
    const auto& g = ga.last_generation;
    EXPECT_EQ(g.feasible_count, 0);
    // The cost (x) would put the smallest x first; the violation puts the largest.
    double largest = 0.0;
    for (const auto& X : g.chromosomes) largest = std::max(largest, X.genes[0]);
    // Compares genes instead of indices, since several members may share the largest x.
    EXPECT_EQ(g.chromosomes[static_cast<std::size_t>(g.sorted_indices[0])].genes[0], largest);
    EXPECT_EQ(g.chromosomes[static_cast<std::size_t>(g.best_chromosome_index)].genes[0], largest);
}

TEST(ConstrainedRun, ABadViolationNamesTheMemberAndKeepsTheLastGeneration) {
    for (const double bad : {-1.0, NaN}) {
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        int calls = 0;
        // The initial generation takes 10 calls and the first step 17 (10 + 7), which makes 27.
        // Call 34 is therefore the 7th of the second step, member 6 counting from 0. A change in
        // population or in the number of children moves this number.
        ga.calculate_constraint_violation = [&](const TinyChromosome&) { return ++calls == 34 ? bad : 0.0; };
        ga.solve_init();                                                    // 10 calls
        EXPECT_EQ(ga.solve_next_generation(), EA::StopReason::Undefined);  // 10 + 7 calls
        // A copy, because last_generation is the very object whose survival is being tested.
        const TinyGeneration before = ga.last_generation;
        try {
            ga.solve_next_generation();  // the 7th member of 17 gets the bad value
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::runtime_error& e) {
            // The leading space and the closing semicolon pin the numbers, so that member 16 or
            // generation 20 would not match.
            EXPECT_NE(std::string(e.what()).find(" for member 6 of generation 2;"), std::string::npos) << e.what();
        }
        // The failed step must not advance the counter: it still names generation 1, the last one
        // completed.
        EXPECT_EQ(ga.generation_step, 1);
        // ASSERT stops the test on a size mismatch, as the loop below indexes both generations by
        // the size of before.
        ASSERT_EQ(ga.last_generation.chromosomes.size(), before.chromosomes.size());
        for (std::size_t i = 0; i < before.chromosomes.size(); ++i) {
            EXPECT_EQ(ga.last_generation.chromosomes[i].genes, before.chromosomes[i].genes);
            EXPECT_EQ(ga.last_generation.chromosomes[i].constraint_violation, 0.0);
        }
    }
}

TEST(ConstrainedRun, ManyObjectiveKeepsTheFeasibleThenTheLeastViolating) {
    TinySolver ga;
    ea_test::configure_tiny_nsga3(ga);
    ga.population = 12;
    ga.generation_max = 8;
    // Feasible only in a narrow band: most members of generation 0 are infeasible.
    ga.calculate_constraint_violation = [](const TinyChromosome& X) {
        // Members with x from about 0.45 to 0.55 have violation 0. Outside, it is the distance to
        // the band: x = 0.7 gives 0.2 - 0.05 = 0.15.
        return std::max(0.0, std::abs(X.genes[0] - 0.5) - 0.05);
    };
    ga.MO_report_generation = [&](int step, const TinyGeneration& g, const std::vector<unsigned int>& front) {
        int feasible = 0;
        for (const auto& X : g.chromosomes) feasible += X.constraint_violation == 0.0;
        EXPECT_EQ(g.feasible_count, feasible);
        // With no feasible member the front can hold just infeasible ones, so the check below
        // would not apply. The return leaves the callback, not the test.
        if (feasible == 0) return;
        for (unsigned int m : front) EXPECT_EQ(g.chromosomes[m].constraint_violation, 0.0) << "step " << step;
    };
    ga.solve_init();
    // Stepping by hand instead of calling solve() gives access to the generation before and after
    // each selection.
    for (int step = 1; step <= 8; ++step) {
        const TinyGeneration before = ga.last_generation;
        ga.solve_next_generation();
        const TinyGeneration& after = ga.last_generation;
        ASSERT_EQ(after.chromosomes.size(), 12u);
        // Every member of the last generation is in the merged one, and feasible members never
        // give way to infeasible ones.
        EXPECT_GE(after.feasible_count, std::min(12, before.feasible_count)) << "step " << step;
    }
    EXPECT_GT(ga.last_generation.feasible_count, 0);
}

}  // namespace

// The slots that bring in code of their own (the feasibility ranking, the many-objective mode)
// cannot see an assignment through a reference to their std::function; the run that needs the
// code says how to assign instead of ranking without it.
TEST(ConstrainedRun, ASlotAssignedAroundTheSolverIsNamed) {
    struct Case {
        bool many_objective;
        const char* slot;
    };
    for (const Case c : {Case{false, "calculate_constraint_violation"}, Case{true, "calculate_MO_objectives"}}) {
        // Adds the slot's name to failures in this iteration, including those whose own message
        // does not tell which case was running.
        SCOPED_TRACE(c.slot);
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.multi_threading = false;
        if (c.many_objective) {
            // Turns the single-objective setup into a many-objective one: the mode changes, the
            // single-objective callbacks are cleared and a many-objective report is supplied,
            // leaving the objectives slot as the thing under test.
            ga.problem_mode = EA::GA_MODE::NSGA_III;
            ga.calculate_SO_total_fitness = nullptr;
            ga.SO_report_generation = nullptr;
            ga.MO_report_generation = [](int, const TinyGeneration&, const std::vector<unsigned int>&) {};
            // The cast makes the assignment use std::function's own operator=, so the slot's type
            // gets no chance to react. The function is stored and callable, but the ranking code
            // that a normal assignment brings in is not.
            static_cast<std::function<std::vector<double>(TinyChromosome&)>&>(ga.calculate_MO_objectives) =
                [](TinyChromosome& X) { return std::vector<double>{X.genes[0], 1.0 - X.genes[0]}; };
        } else {
            static_cast<std::function<double(const TinyChromosome&)>&>(ga.calculate_constraint_violation) =
                tiny_violation;
        }
        try {
            ga.solve();
            ADD_FAILURE() << "the run went on without the slot's code";
        } catch (const std::runtime_error& e) {
            // The message must begin the phrase with the slot's own name, so an error about the
            // other slot would not pass.
            EXPECT_NE(std::string(e.what()).find(std::string(c.slot) + " was assigned through a reference"),
                      std::string::npos)
                << e.what();
        }
    }
}
