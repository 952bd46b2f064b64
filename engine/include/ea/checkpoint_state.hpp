#ifndef EA_CHECKPOINT_STATE_HPP
#define EA_CHECKPOINT_STATE_HPP

// What a checkpoint holds: everything the next generation step reads, apart from the settings
// and the callbacks, and the fields of the file in their order. The fields are listed once, in
// checkpoint_fields, which both the writer and the reader walk; the solver hands its own parts
// over as a whole (run_parts), so that no field is named twice.

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "many_objective.hpp"
#include "records.hpp"
#include "stop_test.hpp"

namespace EA {

// The format's versions: 1 the original; 2 adds the tag, what the run has used for its budgets,
// the unit-free normalisation's range and the constraint violations (of the members and in the
// summaries). Files of every version down to the oldest still load.
inline constexpr const char* checkpoint_format_name = "ea-checkpoint";
inline constexpr int checkpoint_format_version = 2;
inline constexpr int checkpoint_oldest_version = 1;

template <typename GeneType, typename MiddleCostType>
struct CheckpointState {
    // Which run the file belongs to: checked against the loading solver, not taken by it.
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 0;
    std::string tag;
    // The run.
    int generation_step = -1;
    StopTest stall;
    std::mt19937_64 rng;
    // What the run has used, for its budgets (0 in files of format 1): the candidates offered
    // to the evaluator and the seconds up to its last whole generation.
    unsigned long long evaluations = 0;
    double run_seconds = 0.0;
    ManyObjectiveState many_objective;
    unsigned int reference_vector_divisions = 0;
    std::vector<GenerationType_SO_abstract<GeneType, MiddleCostType>> generations_so_abs;
    GenerationType<GeneType, MiddleCostType> last_generation;

    // The run's parts in the order of Genetic::run_parts.
    auto run_parts() {
        return std::tie(generation_step, stall, rng, many_objective, reference_vector_divisions, generations_so_abs,
                        last_generation);
    }
};

// The fields of a checkpoint file, in their order. `ar` is the writer or the reader; the
// identity of the run (mode, tag, population) is checked by the reader as it reads it.
template <class Archive, class State>
void checkpoint_fields(Archive& ar, State& s) {
    auto& memory = s.many_objective;
    auto& g = s.last_generation;
    ar.mode("mode", s.problem_mode);
    if (ar.version() >= 2) ar.tag("tag", s.tag);
    ar.population("population", s.population);
    ar.number("N_robj", memory.N_robj);
    ar.number("generation_step", s.generation_step);
    ar.number("average_stall_count", s.stall.average_stall_count);
    ar.number("best_stall_count", s.stall.best_stall_count);
    ar.engine("random_engine", s.rng);
    if (ar.version() >= 2) {
        ar.number("evaluations", s.evaluations);
        ar.number("run_seconds", s.run_seconds);
    }
    ar.numbers("ideal_objectives", memory.ideal_objectives);
    ar.matrix("extreme_objectives", memory.extreme_objectives);
    ar.numbers("scalarized_objectives_min", memory.scalarized_objectives_min);
    if (ar.version() >= 2) {
        ar.numbers("objective_range_best", memory.objective_range.best);
        ar.numbers("objective_range_worst", memory.objective_range.worst);
        ar.numbers("objective_range_nadir", memory.objective_range.nadir);
    }
    ar.number("reference_vector_divisions", s.reference_vector_divisions);
    ar.number("chosen_divisions", memory.chosen_divisions);
    ar.number("divisions_chosen_for", memory.divisions_chosen_for);
    ar.matrix("reference_vectors", memory.reference_vectors);
    ar.number("reference_vectors_divisions", memory.reference_vectors_divisions);
    ar.summaries("generations_so_abs", "summary", s.generations_so_abs);
    ar.members("members", "member", g.chromosomes);
    ar.numbers("sorted_indices", g.sorted_indices);
    ar.lists("fronts", "front", g.fronts);
    ar.numbers("selection_chance_cumulative", g.selection_chance_cumulative);
    ar.number("best_total_cost", g.best_total_cost);
    ar.number("average_cost", g.average_cost);
    if (ar.version() >= 2) {
        ar.number("feasible_count", g.feasible_count);
        ar.number("best_constraint_violation", g.best_constraint_violation);
        ar.number("average_constraint_violation", g.average_constraint_violation);
    }
    ar.number("best_chromosome_index", g.best_chromosome_index);
    ar.number("exe_time", g.exe_time);
}

}  // namespace EA

#endif
