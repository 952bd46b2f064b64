#ifndef EA_COSTS_HPP
#define EA_COSTS_HPP

// The costs of a generation: the user's cost callbacks applied to its members, each mode its
// own, then the constraint violations where the run has them, and the summary of the
// single-objective costs (best member, mean) and of the violations.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "constraints.hpp"
#include "mode.hpp"
#include "records.hpp"

namespace EA {

// SOGA: one total_cost per member; IGA: one call for the whole generation; NSGA_III: one
// objective vector per member. Reads only the solver's public mode and callbacks.
template <class Solver, class Generation>
void finalize_costs(Solver& s, Generation& g) {
    switch (s.problem_mode) {
        case GA_MODE::SOGA:
            for (auto& X : g.chromosomes) X.total_cost = s.calculate_SO_total_fitness(X);
            return;
        case GA_MODE::IGA: {
            // The callback gets the generation writable for the costs' sake only; a generation it
            // shortened would be ranked, selected and reported with members missing, and an
            // emptied one has no best member to report.
            const std::size_t members = g.chromosomes.size();
            s.calculate_IGA_total_fitness(g);
            if (g.chromosomes.size() != members)
                throw std::runtime_error("calculate_IGA_total_fitness changed the number of members from " +
                                         std::to_string(members) + " to " + std::to_string(g.chromosomes.size()) +
                                         "; it may only write the members' total_cost");
            return;
        }
        case GA_MODE::NSGA_III:
            for (auto& X : g.chromosomes) X.objectives = s.calculate_MO_objectives(X);
            return;
    }
    throw std::runtime_error("Code should not reach here!");
}

// After the costs, on the calling thread, member by member in index order: every member's
// constraint_violation, where the run has calculate_constraint_violation.
template <class Solver, class Generation>
void finalize_objectives(Solver& s, Generation& g) {
    finalize_costs(s, g);
    if (!s.calculate_constraint_violation) return;
    for (std::size_t i = 0; i < g.chromosomes.size(); ++i) {
        const double violation = s.calculate_constraint_violation(g.chromosomes[i]);
        require_valid_violation(violation, i, s.generation_step);
        g.chromosomes[i].constraint_violation = violation;
    }
}

// The best member and the mean cost. <= names the later of equal costs; a NaN cost never
// replaces the best (if member 0 has one, member 0 stays named). An empty generation keeps
// what it holds.
template <class Generation>
void summarize_costs(Generation& generation) {
    auto& members = generation.chromosomes;
    if (members.empty()) return;
    double best = members[0].total_cost;
    double sum = 0.0;
    generation.best_chromosome_index = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        sum += members[i].total_cost;
        if (members[i].total_cost <= best) {
            best = members[i].total_cost;
            generation.best_chromosome_index = static_cast<int>(i);
        }
    }
    generation.best_total_cost = best;
    generation.average_cost = sum / static_cast<double>(members.size());
}

// The count of feasible members and the mean violation; the best violation is the smallest.
template <class Generation>
void summarize_violations(Generation& generation) {
    const auto& members = generation.chromosomes;
    if (members.empty()) return;
    int feasible = 0;
    double sum = 0.0;
    double smallest = members[0].constraint_violation;
    for (const auto& X : members) {
        feasible += is_feasible(X.constraint_violation) ? 1 : 0;
        sum += X.constraint_violation;
        smallest = std::min(smallest, X.constraint_violation);
    }
    generation.feasible_count = feasible;
    generation.average_constraint_violation = sum / static_cast<double>(members.size());
    generation.best_constraint_violation = smallest;
}

// With constraints the best member is the best by the feasibility rules, so that it is
// feasible whenever any member is: the feasible member of the lowest cost (a number before
// NaN), else the member of the smallest violation; of equal ones the later is named, as
// without constraints. The mean cost is over all members, as without constraints.
template <class Generation>
void summarize_constrained(Generation& generation) {
    auto& members = generation.chromosomes;
    if (members.empty()) return;
    std::size_t best = 0;
    double cost_sum = 0.0, violation_sum = 0.0;
    int feasible = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const double cost = members[i].total_cost, violation = members[i].constraint_violation;
        cost_sum += cost;
        violation_sum += violation;
        feasible += is_feasible(violation) ? 1 : 0;
        if (feasibility_not_above(cost, violation, members[best].total_cost, members[best].constraint_violation))
            best = i;
    }
    const auto n = static_cast<double>(members.size());
    generation.best_chromosome_index = static_cast<int>(best);
    generation.best_total_cost = members[best].total_cost;
    generation.average_cost = cost_sum / n;
    generation.feasible_count = feasible;
    generation.best_constraint_violation = members[best].constraint_violation;
    generation.average_constraint_violation = violation_sum / n;
}

// The summary a finished generation gets: the costs in the single-objective modes, the
// violations where the run has them.
template <class Solver, class Generation>
void summarize_generation(const Solver& s, Generation& generation) {
    const bool constrained = bool(s.calculate_constraint_violation);
    if (is_single_objective(s.problem_mode))
        constrained ? summarize_constrained(generation) : summarize_costs(generation);
    else if (constrained)
        summarize_violations(generation);
}

}  // namespace EA

#endif
