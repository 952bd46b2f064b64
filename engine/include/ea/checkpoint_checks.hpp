#ifndef EA_CHECKPOINT_CHECKS_HPP
#define EA_CHECKPOINT_CHECKS_HPP

// Whether a checkpoint's state is one that a run reaches, so that a file which loads can also
// run: the saver checks that it holds a whole generation, the loader that nothing was edited
// into a state that the next step would refuse or run for ever on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpoint_state.hpp"
#include "constraints.hpp"
#include "matrix.hpp"
#include "mode.hpp"
#include "pareto.hpp"
#include "reference_directions.hpp"
#include "single_objective.hpp"

namespace EA {

namespace checkpoint_detail {

// What is wrong with a state that the next generation step would read: the field and why.
struct Inconsistency {
    std::string field;
    std::string message;
    explicit operator bool() const { return !field.empty(); }
};

template <typename Index>
std::string not_a_partition(const std::vector<std::vector<Index>>& parts, std::size_t n) {
    std::vector<char> seen(n, 0);
    std::size_t count = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].empty()) return "front " + std::to_string(k) + " is empty";
        for (const Index i : parts[k]) {
            bool negative = false;
            if constexpr (std::is_signed_v<Index>) negative = i < 0;
            if (negative || std::size_t(i) >= n)
                return "index " + std::to_string(i) + " is outside the " + std::to_string(n) + " members";
            if (seen[std::size_t(i)]++) return "member " + std::to_string(i) + " appears twice";
            ++count;
        }
    }
    if (count != n) return "they hold " + std::to_string(count) + " of the " + std::to_string(n) + " members";
    return {};
}

// A number for a message, with the digits that tell it from its neighbours.
inline std::string exact_text(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << value;
    return text.str();
}

// The ranking gives every member a positive chance, 1 / sqrt(rank + 1) of the total, in every
// mode: a stored table must rise strictly to exactly 1, and be the table of its ranking. A
// table that rises strictly but leaves every member but one a chance below the resolution of a
// draw (1 - 2^-53 and up) would still redraw the same parent for ever. Entries may differ from
// the recomputed ones by a thousandth of the smallest chance, far above what another build's
// rounding can change and far below what could starve a member.
inline Inconsistency unreachable_selection_chances(const std::vector<double>& chances, const std::vector<int>& ranks) {
    const char* field = "selection_chance_cumulative";
    for (std::size_t i = 0; i < chances.size(); ++i)
        if (!(chances[i] > (i == 0 ? 0.0 : chances[i - 1]) && chances[i] <= 1.0))
            return {field, "the chances do not rise strictly from above 0 to 1 (entry " + std::to_string(i) +
                               "), while the ranking gives every member a chance"};
    if (chances.back() != 1.0) return {field, "the last chance is not 1"};
    std::vector<double> expected;
    generate_selection_chance(ranks, expected);
    double smallest = expected[0];
    for (std::size_t i = 1; i < expected.size(); ++i) smallest = std::min(smallest, expected[i] - expected[i - 1]);
    for (std::size_t i = 0; i < chances.size(); ++i)
        if (std::abs(chances[i] - expected[i]) > 1e-3 * smallest)
            return {field, "entry " + std::to_string(i) + " is " + exact_text(chances[i]) + ", but the ranking gives " +
                               exact_text(expected[i]) + ": the chances are not those of the ranking"};
    return {};
}

// A Mersenne Twister whose state is all zero draws 0 for ever (of the first word only the bits
// above mask_bits take part); seeding never gives that state, and breeding from it would draw
// the same parent for ever. The words that the state has not handed out yet come first, and
// may be anything (a first word of low bits only, say, that no later word depends on); the
// state_size draws after them are the next state's words, tempered, and all of them are 0 only
// when the state is.
inline bool draws_only_zeros(std::mt19937_64 rng) {
    rng.discard(std::mt19937_64::state_size);
    for (std::size_t i = 0; i < std::mt19937_64::state_size; ++i)
        if (rng() != 0) return false;
    return true;
}

// The many-objective memory as the next selection reads it, once the callbacks have been found
// to give N_robj reduced objectives: an ideal point of N_robj components, extreme points that
// are none yet or one of N_robj values per axis, directions that are none yet or the lattice of
// their divisions, and divisions within what a selection can build for N_robj objectives. A run
// can leave other shapes (callbacks whose lengths change, calculate_N_robj or
// reference_vector_divisions changed between steps) and save them; they are refused on loading,
// where the first step would refuse them with a message about something else.
template <typename GeneType, typename MiddleCostType>
Inconsistency unusable_many_objective_memory(const CheckpointState<GeneType, MiddleCostType>& s) {
    const ManyObjectiveState& m = s.many_objective;
    const std::string objectives = std::to_string(m.N_robj) + " reduced objectives";
    if (m.N_robj == 0) return {"N_robj", "a many-objective run has at least one reduced objective"};
    if (m.ideal_objectives.size() != m.N_robj)
        return {"ideal_objectives", "the ideal point has " + std::to_string(m.ideal_objectives.size()) +
                                        " components for " + objectives};
    const Matrix& extremes = m.extreme_objectives;
    const bool no_extremes = extremes.get_n_rows() == 0 && m.scalarized_objectives_min.empty();
    if (!no_extremes && (extremes.get_n_rows() != m.N_robj || extremes.get_n_cols() != m.N_robj))
        return {"extreme_objectives", "the extreme points are " + std::to_string(extremes.get_n_rows()) + " by " +
                                          std::to_string(extremes.get_n_cols()) + " for " + objectives +
                                          " (none, or one point of N_robj values per axis)"};
    if (!no_extremes && m.scalarized_objectives_min.size() != m.N_robj)
        return {"scalarized_objectives_min", "the memory holds " + std::to_string(m.scalarized_objectives_min.size()) +
                                                 " values for " + objectives};
    const ObjectiveRange& range = m.objective_range;
    using RangeField = std::pair<const char*, const std::vector<double>*>;
    for (const auto& [field, values] : {RangeField{"objective_range_best", &range.best},
                                        RangeField{"objective_range_worst", &range.worst},
                                        RangeField{"objective_range_nadir", &range.nadir}})
        if (!values->empty() && values->size() != m.N_robj)
            return {field, "the range holds " + std::to_string(values->size()) + " values for " + objectives +
                               " (none, or one per reduced objective)"};
    const auto int_max = static_cast<unsigned int>(std::numeric_limits<int>::max());
    for (const auto& [field, divisions] :
         {std::pair<const char*, unsigned int>{"reference_vector_divisions", s.reference_vector_divisions},
          {"reference_vectors_divisions", m.reference_vectors_divisions}})
        if (divisions > int_max)
            return {field, std::to_string(divisions) + " divisions, above the largest supported value " +
                               std::to_string(int_max)};
    if (!m.reference_vectors.empty() &&
        !is_reference_lattice(m.reference_vectors, static_cast<int>(m.reference_vectors_divisions)))
        return {"reference_vectors", "the " + std::to_string(m.reference_vectors.get_n_rows()) + " directions of " +
                                         std::to_string(m.reference_vectors.get_n_cols()) +
                                         " components are not the lattice of " +
                                         std::to_string(m.reference_vectors_divisions) + " divisions"};
    try {
        require_selectable_reference_directions(static_cast<int>(m.N_robj), static_cast<int>(s.reference_vector_divisions));
    } catch (const std::exception& e) {  // the limit (std::runtime_error) or the int range (std::overflow_error)
        return {"reference_vector_divisions", e.what()};
    }
    return {};
}

// The violations that the next step's ranking and stop test read: each finite and at least 0,
// and the generation's count of feasible members the count of its members of violation 0 (-1,
// a run without constraints, has none above 0).
template <typename GeneType, typename MiddleCostType>
Inconsistency unusable_violations(const CheckpointState<GeneType, MiddleCostType>& s) {
    const auto& g = s.last_generation;
    int feasible = 0;
    for (std::size_t i = 0; i < g.chromosomes.size(); ++i) {
        const double v = g.chromosomes[i].constraint_violation;
        if (!is_valid_violation(v))
            return {"member", "member " + std::to_string(i) + " has the constraint violation " + exact_text(v) +
                                  "; a violation is finite and at least 0"};
        feasible += is_feasible(v) ? 1 : 0;
    }
    const int n = static_cast<int>(g.chromosomes.size());
    if (g.feasible_count == -1 ? feasible != n : g.feasible_count != feasible)
        return {"feasible_count", std::to_string(g.feasible_count) + (g.feasible_count == -1
                                      ? " (a run without constraints), but " + std::to_string(n - feasible) +
                                            " members have a violation above 0"
                                      : " feasible members, but " + std::to_string(feasible) + " have the violation 0")};
    for (std::size_t i = 0; i < s.generations_so_abs.size(); ++i) {
        const auto& summary = s.generations_so_abs[i];
        if (summary.feasible_count < -1 || !is_valid_violation(summary.best_constraint_violation) ||
            !is_valid_violation(summary.average_constraint_violation))
            return {"summary", "summary " + std::to_string(i) + " holds a feasible count below -1 or a violation "
                                                                 "that is not finite and at least 0"};
    }
    if (!(s.run_seconds >= 0.0 && s.run_seconds <= std::numeric_limits<double>::max()))
        return {"run_seconds", exact_text(s.run_seconds) + " seconds; the time a run used is finite and at least 0"};
    return {};
}

// The ranking (or the fronts), the selection chances and the best member's index, against the
// members and each other.
template <typename GeneType, typename MiddleCostType>
Inconsistency unusable_ranking(const CheckpointState<GeneType, MiddleCostType>& s) {
    const auto& g = s.last_generation;
    const std::size_t n = g.chromosomes.size();
    const bool single_objective = is_single_objective(s.problem_mode);
    if (single_objective) {
        if (g.sorted_indices.size() != n)
            return {"sorted_indices", "the ranking holds " + std::to_string(g.sorted_indices.size()) +
                                          " entries for " + std::to_string(n) + " members"};
    } else if (g.fronts.empty()) {
        return {"fronts", "the generation has no fronts"};
    }
    if (!g.sorted_indices.empty()) {
        const std::string why = not_a_partition(std::vector<std::vector<int>>{g.sorted_indices}, n);
        if (!why.empty()) return {"sorted_indices", "not a permutation of the members: " + why};
    }
    if (!g.fronts.empty()) {
        const std::string why = not_a_partition(g.fronts, n);
        if (!why.empty()) return {"fronts", "not a partition of the members: " + why};
    }
    const auto& chances = g.selection_chance_cumulative;
    if (chances.size() != n)
        return {"selection_chance_cumulative", "the table holds " + std::to_string(chances.size()) +
                                                   " chances for " + std::to_string(n) + " members"};
    const std::vector<int> ranks =
        single_objective ? ranks_from_sorted(g.sorted_indices) : front_ranks(g.fronts, static_cast<unsigned int>(n));
    if (const auto wrong = unreachable_selection_chances(chances, ranks)) return wrong;
    // The single-objective modes name their best member, which the guide's
    // chromosomes[best_chromosome_index] reads; the many-objective mode leaves -1.
    const int best = g.best_chromosome_index;
    if (best < (single_objective ? 0 : -1) || (best >= 0 && std::size_t(best) >= n))
        return {"best_chromosome_index",
                std::to_string(best) + (best == -1 ? " names no member, but a single-objective generation names its "
                                                     "best one"
                                                   : " is outside the " + std::to_string(n) + " members")};
    return {};
}

template <typename GeneType, typename MiddleCostType>
Inconsistency find_inconsistency(const CheckpointState<GeneType, MiddleCostType>& s) {
    const auto& g = s.last_generation;
    const std::size_t n = g.chromosomes.size();
    if (s.generation_step < 0) return {"generation_step", "no generation was finished (the step is negative)"};
    // A step counts at most one stall of each kind.
    for (const auto& [field, count] : {std::pair<const char*, int>{"average_stall_count", s.stall.average_stall_count},
                                       {"best_stall_count", s.stall.best_stall_count}}) {
        if (count < 0) return {field, "the count is negative"};
        if (count > s.generation_step)
            return {field, "the count " + std::to_string(count) + " is above the " +
                               std::to_string(s.generation_step) + " generation steps made"};
    }
    if (n == 0) return {"members", "the generation has no members"};
    if (const auto wrong = unusable_ranking(s)) return wrong;
    if (!is_single_objective(s.problem_mode)) {
        for (std::size_t i = 1; i < n; ++i)
            if (g.chromosomes[i].objectives.size() != g.chromosomes[0].objectives.size())
                return {"member", "member " + std::to_string(i) + " has " +
                                      std::to_string(g.chromosomes[i].objectives.size()) + " objectives, member 0 has " +
                                      std::to_string(g.chromosomes[0].objectives.size())};
    }
    if (const auto wrong = unusable_violations(s)) return wrong;
    if (draws_only_zeros(s.rng))
        return {"random_engine", "the generator's state is all zero, from which it draws 0 for ever (seeding never "
                                 "gives it)"};
    return {};
}

}  // namespace checkpoint_detail

}  // namespace EA

#endif
