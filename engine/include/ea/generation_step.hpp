#ifndef EA_GENERATION_STEP_HPP
#define EA_GENERATION_STEP_HPP

// The generation loop's two steps as sequences of stages: generation 0 (make, cost, rank,
// summarise, report), and every later generation (carry the previous one over, breed, cost,
// rank, select, rank the survivors, summarise, report).
//
// A step is a transaction. Until it reaches its selection it may be stopped: the stop request is
// asked between its stages, and once any look has seen it the step is dropped. From the
// selection on it runs to its end. A step that is dropped, or that throws at any stage, leaves
// the solver as the last whole generation left it: the previous generation (its members carried
// by move are given back, with their costs), the summaries, the generation counter and the
// many-objective memory. What it does not give back are the random draws it made: the engine
// has moved on, so a retried step draws anew (reseed, or load a checkpoint, to repeat it).

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "carry_over.hpp"
#include "chronometer.hpp"
#include "mode.hpp"
#include "production.hpp"
#include "records.hpp"
#include "survival.hpp"

namespace EA {

// An automatic save (checkpoint_every) that failed after its generation was made whole: the
// generation stands, and its stop test has decided; only the file is missing.
class CheckpointNotWritten : public std::runtime_error {
public:
    CheckpointNotWritten(int generation, StopReason stop, const std::string& why)
        : std::runtime_error("generation " + std::to_string(generation) +
                             " is whole, but its checkpoint was not written: " + why),
          generation_step(generation),
          stop_reason(stop) {}

    int generation_step;    // the generation that was made
    StopReason stop_reason;  // what its stop test decided (Undefined: the run may go on)
};

template <class Solver>
class GenerationLoop {
public:
    using Generation = typename Solver::thisGenerationType;
    using Chromosome = typename Solver::thisChromosomeType;
    using Summary = typename Solver::thisGenSOAbs;

    explicit GenerationLoop(Solver& solver) noexcept : ga(solver) {}

    // Generation 0. False when it was stopped before it was whole: the run then has nothing to
    // go on from, and last_generation is left empty.
    bool first_generation(Chronometer& timer) {
        Generation generation0;
        ga.init_population(generation0);
        ga.generation_step = 0;
        ga.finalize_objectives(generation0);
        if (!ga.is_single_objective() && !ga.stop_seen()) ga.many_objective_stages().before_first_ranking(ga, generation0);
        ga.rank_population(generation0);
        if (ga.step_stop.seen_before_commit(ga.user_request_stop)) {
            ga.generation_step = -1;
            ga.last_generation = Generation{};
            return false;
        }
        ga.finalize_generation(generation0);
        if (!ga.is_single_objective()) ga.many_objective_stages().after_first_ranking(ga, generation0);
        generation0.exe_time = timer.toc();
        record(generation0);
        ga.usage.generation_made();
        ga.last_generation = std::move(generation0);
        return true;
    }

    // The next generation. False when the step was stopped before its selection.
    bool next_generation(Chronometer& timer) {
        StepTransaction transaction(ga);
        Generation merged;
        Generation selected;  // declared before the carry-over, which may track members into it
        CarryOver carry(ga);
        if (!stopped()) carry.make_room(merged);
        if (!stopped()) ga.crossover_and_mutation(merged);
        carry.move_in(merged);
        if (!stopped()) ga.finalize_objectives(merged);
        if (!stopped()) ga.rank_population(merged);
        // The commit point: from here on the step is finished whole.
        if (ga.step_stop.seen_before_commit(ga.user_request_stop)) return false;
        transaction.selection_begins();
        select_taking(merged, selected, carry.tracked());
        ga.rank_population(selected);
        ga.finalize_generation(selected);
        selected.exe_time = timer.toc();
        record(selected);
        carry.keep();
        transaction.commit();
        ga.usage.generation_made();
        ga.last_generation = std::move(selected);
        return true;
    }

    void transfer(Generation& new_generation) {
        auto& carried = new_generation.chromosomes;
        const auto& last = ga.last_generation;
        if (!ga.is_interactive()) {
            carried.insert(carried.end(), last.chromosomes.begin(), last.chromosomes.end());
            return;
        }
        // More elites than ranked members would read past the ranking; the breeding step
        // would reject this elite_count a moment later with the same message.
        if (ga.elite_count > 0) {
            Production<Solver>::require_members_in_last_generation(last, "transfer");
            Production<Solver>::require_ranked(last, "transfer", last.sorted_indices.size());
        }
        if (ga.elite_count > 0 && std::size_t(ga.elite_count) > last.chromosomes.size())
            throw std::runtime_error("In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
        for (int i = 0; i < ga.elite_count; ++i)
            carried.push_back(last.chromosomes[static_cast<std::size_t>(last.sorted_indices[i])]);
    }

    // The user's report of a finished generation: the best member's genes (single-objective
    // modes) or the first front.
    void report(const Generation& generation) {
        if (ga.is_single_objective())
            ga.SO_report_generation(ga.generation_step, generation,
                                    generation.chromosomes[generation.best_chromosome_index].genes);
        else
            ga.MO_report_generation(ga.generation_step, generation, generation.fronts[0]);
    }

    // A whole generation is summarised and reported. A report that throws takes the summary
    // back with it: the generation never becomes last_generation, and the summaries must keep
    // describing the generations that did.
    void record(const Generation& generation) {
        ga.generations_so_abs.push_back(Summary(generation));
        try {
            ga.report_generation(generation);
        } catch (...) {
            ga.generations_so_abs.pop_back();
            throw;
        }
    }

private:
    using Carried = CarriedMembers<Chromosome>;

    // The generation counter and the many-objective memory of a step, given back unless the
    // step commits. (The carried members have a guard of their own.)
    class StepTransaction {
    public:
        explicit StepTransaction(Solver& solver) : ga(solver) { ++ga.generation_step; }
        ~StepTransaction() {
            if (committed) return;
            --ga.generation_step;
            ga.many_objective.end_step(false);
        }
        StepTransaction(const StepTransaction&) = delete;
        StepTransaction& operator=(const StepTransaction&) = delete;

        void selection_begins() {
            if (!ga.is_single_objective()) ga.many_objective.begin_step();
        }
        void commit() {
            committed = true;
            ga.many_objective.end_step(true);
        }

    private:
        Solver& ga;
        bool committed = false;
    };

    // The previous generation as the start of the next one. SOGA carries every member by move:
    // empty places are kept for them at the front (with room for the children behind), and they
    // are moved in only once the breeding has read them as parents; a step that does not commit
    // gives them back. The other modes copy through transfer (IGA its elites, NSGA_III every
    // member).
    class CarryOver {
    public:
        explicit CarryOver(Solver& solver) noexcept : ga(solver) {}

        void make_room(Generation& merged) {
            if (!mode_traits(ga.problem_mode).carries_by_move) {
                ga.transfer(merged);
                return;
            }
            const std::size_t members = ga.last_generation.chromosomes.size();
            const unsigned int children = Production<Solver>::children_per_generation(
                ga.generation_step > 0 ? ga.crossover_fraction : 0.0, ga.population);
            merged.chromosomes.reserve(members + children);
            merged.chromosomes.resize(members);
            room_made = true;
        }

        void move_in(Generation& merged) {
            if (room_made) carried.emplace(ga.last_generation.chromosomes, merged.chromosomes, 0);
        }

        Carried* tracked() { return carried ? &*carried : nullptr; }

        void keep() {
            if (carried) carried->keep();
        }

    private:
        Solver& ga;
        bool room_made = false;
        std::optional<Carried> carried;
    };

    bool stopped() { return ga.stop_seen(); }

    // The selection of a step: the survivors are moved out of the merged generation, which is
    // dropped right after.
    void select_taking(Generation& merged, Generation& selected, Carried* carried) {
        if (ga.is_single_objective()) {
            const SurvivorPlan plan = Survival<Solver>(ga).survivors_SO(merged);
            Survival<Solver>::move_survivors(plan, merged, selected, carried);
            if (!plan.whole && ga.verbose) verbose_lines("Selection done.\n");
            return;
        }
        ga.many_objective_stages().select(ga, merged, selected, carried);
    }

    Solver& ga;
};

}  // namespace EA

#endif
