#ifndef EA_COSTS_HPP
#define EA_COSTS_HPP

// The costs of a generation: the user's cost callbacks applied to its members, each mode its
// own, and the summary of the single-objective costs (best member, mean).

#include <cstddef>
#include <stdexcept>
#include <string>

#include "records.hpp"

namespace EA {

// SOGA: one total_cost per member; IGA: one call for the whole generation; NSGA_III: one
// objective vector per member. Reads only the solver's public mode and callbacks.
template <class Solver, class Generation>
void finalize_objectives(Solver& s, Generation& g) {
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

}  // namespace EA

#endif
