#ifndef EA_RUN_CHECKPOINTS_HPP
#define EA_RUN_CHECKPOINTS_HPP

// The solver's side of its checkpoints: which of its parts a checkpoint holds, saving them
// between two steps (by hand or every checkpoint_every-th generation) and taking a loaded state
// whole.

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "checkpoint.hpp"
#include "generation_step.hpp"
#include "random.hpp"
#include "records.hpp"
#include "settings_check.hpp"

namespace EA {

// Whether the automatic save (checkpoint_every) is due after generation `step`.
inline bool checkpoint_due(int step, int checkpoint_every) {
    return checkpoint_every > 0 && step > 0 && step % checkpoint_every == 0;
}

template <class Solver>
class RunCheckpoints {
public:
    using Chromosome = typename Solver::thisChromosomeType;
    using State = CheckpointState<decltype(Chromosome::genes), decltype(Chromosome::middle_costs)>;

    explicit RunCheckpoints(Solver& solver) noexcept : ga(solver) {}

    // Refused during a step (from a callback): the step's members are then half made or moved
    // away, and the solver holds no whole generation.
    void save(const std::string& path) {
        if (ga.step_stop.in_step())
            throw std::runtime_error("save_checkpoint: called during a generation step (from a callback?), when "
                                     "the solver holds no whole generation; save between two steps, or set "
                                     "checkpoint_every to save after every checkpoint_every-th generation");
        write_checkpoint(path, state(), ga.write_member);
    }

    void load(const std::string& path) {
        if (ga.problem_mode == GA_MODE::NSGA_III && !ga.calculate_MO_objectives)
            throw std::runtime_error("load_checkpoint: calculate_MO_objectives is null; set the callbacks before "
                                     "loading a checkpoint, its number of objectives is checked against them");
        const auto objective_count_mismatch = [this](const State& s) { return objective_count_mismatch_of(s); };
        restore(read_checkpoint(path,
                                {ga.problem_mode, ga.population, ga.checkpoint_tag,
                                 bool(ga.calculate_constraint_violation), objective_count_mismatch, ga.write_member},
                                ga.read_member));
    }

    // After a step that made its generation whole (a stopped step returns before). A save that
    // fails leaves the generation standing and says so, with the stop test's verdict.
    void save_if_due(StopReason stop) {
        const int step = ga.generation_step;
        if (!checkpoint_due(step, ga.checkpoint_every)) return;
        try {
            check_checkpoint_settings(ga);
            save(ga.checkpoint_path);
        } catch (const std::exception& e) {
            throw CheckpointNotWritten(step, stop, e.what());
        }
    }

private:
    // The solver's parts that a checkpoint holds, in the order of CheckpointState::run_parts.
    auto run_parts() {
        return std::tie(ga.generation_step, ga.stall, ga.rng, ga.many_objective.state(), ga.reference_vector_divisions,
                        ga.generations_so_abs, ga.last_generation);
    }

    State state() {
        State s;
        s.problem_mode = ga.problem_mode;
        s.population = ga.population;
        s.tag = ga.checkpoint_tag;
        s.evaluations = ga.usage.evaluations;
        s.run_seconds = ga.usage.seconds_at_last_generation;
        const std::lock_guard<std::mutex> lock(mtx_rand);  // the engine is copied with the rest
        s.run_parts() = run_parts();
        return s;
    }

    // Moves only, so that a checked state is taken whole.
    void restore(State&& s) {
        const std::lock_guard<std::mutex> lock(mtx_rand);
        std::apply([&](auto&... parts) { run_parts() = std::forward_as_tuple(std::move(parts)...); }, s.run_parts());
        ga.usage.resume(s.evaluations, s.run_seconds);
    }

    // The stored members' objective count against what this solver's callbacks give for the
    // first of them (calculate_MO_objectives and distribution_objective_reductions run once).
    std::string objective_count_mismatch_of(const State& s) {
        Chromosome X = s.last_generation.chromosomes[0];
        X.objectives = ga.calculate_MO_objectives(X);
        const std::size_t reduced = ga.survival().reduced_objectives(X).size();
        const std::size_t stored = s.last_generation.chromosomes[0].objectives.size();
        const unsigned int N_robj = s.many_objective.N_robj;
        if (X.objectives.size() == stored && reduced == N_robj) return {};
        return "the checkpoint is of a run with " + std::to_string(stored) + " objectives and " +
               std::to_string(N_robj) + " reduced objectives, but this solver's callbacks give " +
               std::to_string(X.objectives.size()) + " and " + std::to_string(reduced) + " for its first member";
    }

    Solver& ga;
};

// The automatic save's code, which the write_member slot brings in (see callback_slot.hpp): a
// program that never sets write_member never saves, and does not compile the writer.
template <class Solver, class GeneType, class MiddleCostType>
struct AutomaticCheckpoints {
    struct Table {
        void (*save_if_due)(Solver&, StopReason);
    };

    static const Table& table() {
        static const Table code{[](Solver& ga, StopReason stop) { RunCheckpoints<Solver>(ga).save_if_due(stop); }};
        return code;
    }
};

}  // namespace EA

#endif
