#ifndef EA_CONSTRAINTS_HPP
#define EA_CONSTRAINTS_HPP

// Constraint handling by the feasibility rules (Deb 2000) and by constrained dominance (as the
// constrained NSGA-III of Jain and Deb 2014 uses it), kept free of the solver so that each rule
// can be exercised on plain numbers.
//
// A member's constraint violation is a finite number, at least 0: 0 means feasible, and above 0
// it says by how much the member breaks its constraints. The rules:
// - a feasible member comes before (dominates) an infeasible one;
// - of two infeasible members, the one with the smaller violation comes first (dominates);
//   equal violations tie;
// - two feasible members compare as without constraints: by cost (NaN last), or by Pareto
//   dominance of their objectives.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "number_text.hpp"
#include "pareto.hpp"
#include "single_objective.hpp"

namespace EA {

inline bool is_feasible(double constraint_violation) { return constraint_violation == 0.0; }

// Whether the rules can order a violation: finite and at least 0.
inline bool is_valid_violation(double constraint_violation) {
    return constraint_violation >= 0.0 && constraint_violation <= std::numeric_limits<double>::max();
}

namespace detail {

[[noreturn]] inline void refuse_violation(double constraint_violation, std::size_t member, int generation) {
    throw std::runtime_error("calculate_constraint_violation returned " + shortest_text(constraint_violation) +
                             " for member " + std::to_string(member) + " of generation " + std::to_string(generation) +
                             "; a constraint violation must be finite and at least 0 (0: the member is feasible)");
}

}  // namespace detail

// A violation the rules cannot order (below 0, NaN, infinite) is refused, naming the member.
// (The test is inline and the message out of line: it runs for every member of every generation.)
inline void require_valid_violation(double constraint_violation, std::size_t member, int generation) {
    if (!is_valid_violation(constraint_violation))
        detail::refuse_violation(constraint_violation, member, generation);
}

// ---- single objective: the feasibility rules as an order for the index quicksort ---------------

// A member's place in the feasibility rules: its violation, then (feasible members only) its
// cost; every infeasible member has the cost 0 here, so that its violation alone decides. Both
// are kept as unsigned integers that order as the numbers do (cost_not_above: -0 equal to 0, NaN
// past every number and equal to NaN), so that a comparison costs two integer comparisons
// instead of two floating-point comparisons with their tests for NaN; the ranking is the same.
struct FeasibilityKey {
    std::uint64_t violation;
    std::uint64_t cost;
};

namespace detail {

// The order of doubles as unsigned integers: the sign bit flipped for numbers from +0 up, every
// bit flipped below; -0 counts as +0 and every NaN as the largest value.
inline std::uint64_t ordered_bits(double x) {
    const double zero_unsigned = x + 0.0;  // -0 + 0 is +0; every other value stays
    std::uint64_t bits;
    std::memcpy(&bits, &zero_unsigned, sizeof bits);
    const std::uint64_t negative = std::uint64_t{0} - (bits >> 63);  // all ones below 0
    const std::uint64_t ordered = bits ^ (negative | (std::uint64_t{1} << 63));
    return std::isnan(x) ? std::numeric_limits<std::uint64_t>::max() : ordered;
}

}  // namespace detail

// A violation is finite and at least 0 (require_valid_violation), so its own bits order as it
// does once -0 is +0; only a feasible member's cost needs the whole mapping.
inline FeasibilityKey feasibility_key(double total_cost, double constraint_violation) {
    const double violation = constraint_violation + 0.0;
    std::uint64_t violation_bits;
    std::memcpy(&violation_bits, &violation, sizeof violation_bits);
    // Without a branch: in a ranking of both kinds, feasible and infeasible members alternate.
    const std::uint64_t feasible_mask = std::uint64_t{0} - static_cast<std::uint64_t>(violation_bits == 0);
    return {violation_bits, detail::ordered_bits(total_cost) & feasible_mask};
}

// The order of the feasibility rules on keys, for quicksort_indices_by and sort_indices_unstable.
struct FeasibilityOrder {
    using Key = FeasibilityKey;
    static bool not_above(const Key& a, const Key& x) {
        return a.violation < x.violation || (a.violation == x.violation && a.cost <= x.cost);
    }
    static bool before(const Key& a, const Key& b) {
        return a.violation < b.violation || (a.violation == b.violation && a.cost < b.cost);
    }
    static bool same(const Key& a, const Key& b) { return a.violation == b.violation && a.cost == b.cost; }
    static Key past_every_key() {
        return {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()};
    }
};

// The same order packed into one unsigned integer per member, where it fits: the feasible
// members' costs as ordered_bits, then, above the largest of them, each infeasible member's
// violation bits less the smallest infeasible member's. Integer offsets are exact, so the
// packed keys compare, and tie, as the pairs do; they fit unless the costs reach far up (a NaN
// or infinite cost, or huge costs beside violations of many magnitudes), and then the pairs
// are used. An ordering of single integers halves what the quicksort moves and compares.
struct PackedFeasibilityOrder {
    using Key = std::uint64_t;
    static bool not_above(Key a, Key x) { return a <= x; }
    static bool before(Key a, Key b) { return a < b; }
    static bool same(Key a, Key b) { return a == b; }
    static Key past_every_key() { return std::numeric_limits<std::uint64_t>::max(); }
};

namespace detail {

// The offset of the infeasible members' packed keys (the largest feasible key + 1) and the
// smallest infeasible violation's bits; false if the largest packed key would not fit.
template <class CostOf, class ViolationOf>
bool packing_of(const std::vector<int>& indices, CostOf& cost_of, ViolationOf& violation_of, std::uint64_t& offset,
                std::uint64_t& smallest_violation) {
    std::uint64_t largest_cost = 0, largest_violation = 0;
    smallest_violation = std::numeric_limits<std::uint64_t>::max();
    for (int m : indices) {
        const FeasibilityKey key = feasibility_key(cost_of(m), violation_of(m));
        if (key.violation == 0) {
            largest_cost = std::max(largest_cost, key.cost);
        } else {
            smallest_violation = std::min(smallest_violation, key.violation);
            largest_violation = std::max(largest_violation, key.violation);
        }
    }
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - largest_cost;
    offset = largest_cost + 1;
    return room > largest_violation - smallest_violation;
}

}  // namespace detail

// Whether member a comes before member b by the feasibility rules (cost, violation of each),
// and whether it comes no later: the rules on the numbers themselves, as the keys order them.
inline bool feasibility_before(double cost_a, double violation_a, double cost_b, double violation_b) {
    if (violation_a != violation_b) return violation_a < violation_b;
    return is_feasible(violation_a) && detail::cost_before(cost_a, cost_b);
}

inline bool feasibility_not_above(double cost_a, double violation_a, double cost_x, double violation_x) {
    if (violation_a != violation_x) return violation_a < violation_x;
    return !is_feasible(violation_a) || detail::cost_not_above(cost_a, cost_x);
}

// Sorts the member indices by the feasibility rules, with the engine's quicksort (use_quick_sort)
// or the standard sort. A ranking of members that are all feasible, or all infeasible, is a
// ranking by one number (the cost, or the violation), so it takes the quicksort of plain costs:
// that gives the same order (the same comparisons answer alike), at the speed of a ranking
// without constraints. Only a ranking of both kinds makes keys: packed into one integer each
// where they fit (PackedFeasibilityOrder), else as pairs.
//
// indices must be 0 .. n - 1, the members themselves.
template <class CostOf, class ViolationOf>
void sort_by_feasibility(std::vector<int>& indices, CostOf cost_of, ViolationOf violation_of, bool use_quick_sort) {
    std::size_t feasible_members = 0;
    for (int m : indices) feasible_members += is_feasible(violation_of(m)) ? 1 : 0;
    const int last = static_cast<int>(indices.size()) - 1;
    if (use_quick_sort && feasible_members == indices.size()) return quicksort_indices_SO(indices, cost_of, 0, last);
    if (use_quick_sort && feasible_members == 0) return quicksort_indices_SO(indices, violation_of, 0, last);
    const auto key_of = [&](int m) { return feasibility_key(cost_of(m), violation_of(m)); };
    std::uint64_t offset = 0, smallest_violation = 0;
    if (use_quick_sort && detail::packing_of(indices, cost_of, violation_of, offset, smallest_violation)) {
        const auto packed_key_of = [&](int m) {
            const FeasibilityKey key = key_of(m);
            return key.violation == 0 ? key.cost : offset + (key.violation - smallest_violation);
        };
        return quicksort_indices_by<PackedFeasibilityOrder>(indices, packed_key_of, 0, last);
    }
    if (use_quick_sort) return quicksort_indices_by<FeasibilityOrder>(indices, key_of, 0, last);
    std::vector<FeasibilityKey> keys;  // the standard sort asks for keys again and again
    keys.reserve(indices.size());
    for (int m : indices) keys.push_back(key_of(m));
    sort_indices_unstable<FeasibilityOrder>(indices, [&keys](int m) { return keys[static_cast<std::size_t>(m)]; });
}

// ---- many objectives: constrained dominance -----------------------------------------------------

// a dominates b under the constraints: feasible over infeasible, the smaller violation among
// infeasible ones, Pareto dominance among feasible ones.
inline bool constrained_dominates(const std::vector<double>& a, double violation_a, const std::vector<double>& b,
                                  double violation_b) {
    const bool a_feasible = is_feasible(violation_a);
    const bool b_feasible = is_feasible(violation_b);
    if (a_feasible != b_feasible) return a_feasible;
    if (!a_feasible) return violation_a < violation_b;
    return dominates(a, b);
}

namespace detail {

// Constrained dominance compares the objectives of feasible members only, but a run whose
// members' objective vectors differ in length is broken whichever members they are: the first
// member whose length differs from member 0's is named, as non_dominated_fronts names it.
template <class ObjectivesOf>
void require_one_objective_length(unsigned int N, ObjectivesOf& objectives_of) {
    for (unsigned int i = 1; i < N; ++i)
        if (objectives_of(i).size() != objectives_of(0).size())
            throw ObjectiveLengthMismatch(i, objectives_of(i).size(), objectives_of(0).size());
}

}  // namespace detail

// The fronts of constrained dominance: the non-dominated fronts of the feasible members (in the
// order non_dominated_fronts gives them), then one front per violation among the infeasible
// members, smallest first, each in ascending index order. With no infeasible member these are
// exactly the fronts of non_dominated_fronts.
template <class ObjectivesOf, class ViolationOf>
std::vector<std::vector<unsigned int>> constrained_fronts(unsigned int N, ObjectivesOf objectives_of,
                                                          ViolationOf violation_of) {
    detail::require_one_objective_length(N, objectives_of);
    std::vector<unsigned int> feasible, infeasible;
    for (unsigned int i = 0; i < N; ++i) (is_feasible(violation_of(i)) ? feasible : infeasible).push_back(i);
    std::vector<std::vector<unsigned int>> fronts;
    if (!feasible.empty() || infeasible.empty()) {
        fronts = non_dominated_fronts(static_cast<unsigned int>(feasible.size()),
                                      [&](unsigned int k) -> decltype(auto) { return objectives_of(feasible[k]); });
        for (auto& front : fronts)
            for (unsigned int& position : front) position = feasible[position];
    }
    std::stable_sort(infeasible.begin(), infeasible.end(),
                     [&](unsigned int a, unsigned int b) { return violation_of(a) < violation_of(b); });
    for (std::size_t k = 0; k < infeasible.size(); ++k) {
        if (k == 0 || violation_of(infeasible[k]) != violation_of(infeasible[k - 1])) fronts.emplace_back();
        fronts.back().push_back(infeasible[k]);
    }
    return fronts;
}

}  // namespace EA

#endif
