#ifndef EA_SINGLE_OBJECTIVE_HPP
#define EA_SINGLE_OBJECTIVE_HPP

// Ranking and survivor selection of the single-objective modes, kept free of the solver so that
// each step can be exercised on plain index lists and cost functions.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace EA {

namespace detail {

// A total preorder on costs in which NaN is the largest value and all NaNs are equal. On
// numbers it is plain <=, so every NaN-free ranking is exactly what the comparison operators
// would give; NaN members simply collect at the end instead of breaking the scans.
inline bool cost_not_above(double a, double x) {
    if (std::isnan(x)) return true;
    if (std::isnan(a)) return false;
    return a <= x;
}

// The strict weak ordering that goes with cost_not_above: numbers ascending, then every NaN.
inline bool cost_before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The recursion shares one cost function by reference, so a stateful one sees every call.
template <class CostOf>
void quicksort_range(std::vector<int>& array_indices, CostOf& cost_of, int left, int right) {
    auto cost = [&](int position) -> double {
        return static_cast<double>(cost_of(array_indices[static_cast<std::size_t>(position)]));
    };
    auto swap_at = [&](int a, int b) {
        std::swap(array_indices[static_cast<std::size_t>(a)], array_indices[static_cast<std::size_t>(b)]);
    };
    while (left < right) {
        const double x = cost(left);
        int l = left;
        int r = right;
        while (l < r) {
            // The bound is tested first so that no scan ever reads outside left..right; the
            // pivot itself (cost x, never above x) already stops the right scan at left.
            while (l < right && cost_not_above(cost(l), x)) ++l;
            while (r >= left && !cost_not_above(cost(r), x)) --r;
            if (l < r) swap_at(l, r);
        }
        swap_at(left, r);
        if (r - left < right - r) {
            quicksort_range(array_indices, cost_of, left, r - 1);
            left = r + 1;
        } else {
            quicksort_range(array_indices, cost_of, r + 1, right);
            right = r - 1;
        }
    }
}

}  // namespace detail

// Sorts positions left..right (inclusive) of array_indices by ascending cost_of(member).
//
// The partitioning scheme (first entry as pivot, equal costs sent to the pivot's left) decides
// where members of equal cost end up, and callers depend on that order, so it is kept exactly.
// Two things differ from a textbook recursive version, neither of which changes the result:
// - costs are compared with cost_not_above, so a NaN pivot cannot stall the scans forever;
// - after each partition we recurse into the smaller side and loop over the larger one. The
//   two sides never touch each other's entries, so the order of processing them is free, and
//   the recursion depth stays logarithmic even when every member has the same cost.
template <class CostOf>
void quicksort_indices_SO(std::vector<int>& array_indices, CostOf cost_of, int left, int right) {
    if (left < right && (left < 0 || static_cast<std::size_t>(right) >= array_indices.size()))
        throw std::runtime_error("quicksort_indices_SO: range " + std::to_string(left) + ".." +
                                 std::to_string(right) + " lies outside an index list of " +
                                 std::to_string(array_indices.size()) + " entries");
    detail::quicksort_range(array_indices, cost_of, left, right);
}

// The alternative to the quicksort: the standard library's sort by ascending cost, NaN last.
// Members of equal cost end in no particular order.
template <class CostOf>
void sort_indices_unstable(std::vector<int>& indices, CostOf cost_of) {
    std::sort(indices.begin(), indices.end(), [&](int a, int b) {
        return detail::cost_before(static_cast<double>(cost_of(a)), static_cast<double>(cost_of(b)));
    });
}

// Turns a ranking (best member first) into the rank of every member: ranks[sorted[i]] = i.
inline std::vector<int> ranks_from_sorted(const std::vector<int>& sorted_indices) {
    std::vector<int> ranks(sorted_indices.size(), 0);
    for (std::size_t i = 0; i < sorted_indices.size(); ++i) {
        const int member = sorted_indices[i];
        if (member < 0 || static_cast<std::size_t>(member) >= ranks.size())
            throw std::runtime_error("ranks_from_sorted: member index " + std::to_string(member) +
                                     " in a ranking of " + std::to_string(ranks.size()) + " members");
        ranks[static_cast<std::size_t>(member)] = static_cast<int>(i);
    }
    return ranks;
}

// Fills selection_chance_cumulative with the running sum, in member order, of 1/sqrt(rank + 1)
// normalised by the total. Dividing the last entry by itself gives exactly 1.0, which is what
// lets roulette_index stay inside the table for every draw in [0, 1).
inline void generate_selection_chance(const std::vector<int>& rank,
                                      std::vector<double>& selection_chance_cumulative) {
    const std::size_t N = rank.size();
    selection_chance_cumulative.clear();
    selection_chance_cumulative.reserve(N);
    double chance_cumulative = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        // A negative rank would put an infinite or NaN chance into the table and make every
        // later draw meaningless, and the largest int would overflow rank + 1, so both are
        // refused here rather than discovered in the draws.
        if (rank[i] < 0 || rank[i] == std::numeric_limits<int>::max())
            throw std::runtime_error("generate_selection_chance: member " + std::to_string(i) +
                                     " has rank " + std::to_string(rank[i]));
        const int rank_plus_one = rank[i] + 1;
        chance_cumulative += 1.0 / std::sqrt(static_cast<double>(rank_plus_one));
        selection_chance_cumulative.push_back(chance_cumulative);
    }
    if (N == 0) return;
    const double total = selection_chance_cumulative.back();
    for (double& c : selection_chance_cumulative) c /= total;
}

// The member a roulette draw r lands on: the first position whose cumulative chance is at least
// r, or the size of the table when there is none. The table rises, so a binary search finds the
// same position as scanning from the front.
inline int roulette_index(const std::vector<double>& selection_chance_cumulative, double r) {
    const auto it = std::lower_bound(selection_chance_cumulative.begin(), selection_chance_cumulative.end(), r);
    return static_cast<int>(it - selection_chance_cumulative.begin());
}

// The members that survive a selection step, in the order they are copied: the first
// elite_count entries of the ranking, then n_draws members from draw_index(), redrawing
// whenever it names a member that is already taken (elites included).
//
// A request that the generation cannot satisfy is refused up front: with more survivors asked
// for than members exist, the redrawing loop could never finish.
template <class DrawIndex>
std::vector<int> select_survivor_indices(const std::vector<int>& sorted_indices, std::size_t n_members,
                                         int elite_count, int n_draws, DrawIndex draw_index) {
    const std::size_t elites = elite_count > 0 ? static_cast<std::size_t>(elite_count) : 0;
    const std::size_t draws = n_draws > 0 ? static_cast<std::size_t>(n_draws) : 0;
    const std::string where = "select_population_SO: ";
    const std::string generation_of = "a generation of " + std::to_string(n_members) + " members";

    if (elites > n_members)
        throw std::runtime_error(where + std::to_string(elites) + " elites requested from " + generation_of +
                                 "; lower elite_count");
    if (elites > sorted_indices.size())
        throw std::runtime_error(where + std::to_string(elites) + " elites requested but only " +
                                 std::to_string(sorted_indices.size()) + " members of " + generation_of +
                                 " are ranked; rank the generation before selecting");
    if (elites + draws > n_members)
        throw std::runtime_error(where + std::to_string(elites) + " elites and " + std::to_string(draws) +
                                 " drawn survivors requested from " + generation_of +
                                 "; lower elite_count or population");

    std::vector<int> chosen;
    chosen.reserve(elites + draws);
    std::vector<char> taken(n_members, 0);
    for (std::size_t i = 0; i < elites; ++i) {
        const int m = sorted_indices[i];
        if (m < 0 || static_cast<std::size_t>(m) >= n_members)
            throw std::runtime_error(where + "ranked member index " + std::to_string(m) + " lies outside " +
                                     generation_of);
        chosen.push_back(m);
        taken[static_cast<std::size_t>(m)] = 1;
    }
    for (std::size_t i = 0; i < draws; ++i) {
        int j;
        do {
            j = static_cast<int>(draw_index());
            if (j < 0 || static_cast<std::size_t>(j) >= n_members)
                throw std::runtime_error(where + "drawn member index " + std::to_string(j) + " lies outside " +
                                         generation_of + "; the selection chances do not match the generation");
        } while (taken[static_cast<std::size_t>(j)]);
        chosen.push_back(j);
        taken[static_cast<std::size_t>(j)] = 1;
    }
    return chosen;
}

}  // namespace EA

#endif  // EA_SINGLE_OBJECTIVE_HPP
