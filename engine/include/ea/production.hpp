#ifndef EA_PRODUCTION_HPP
#define EA_PRODUCTION_HPP

// Making the candidates of a generation: generation 0 from the user's solutions and init_genes,
// the children of every later generation from two parents (drawn by the rank roulette, or by a
// k-way tournament) by crossover and mutation. Both fill their places with one retry loop: a
// candidate the evaluator rejects is thrown away and a new one is made for the same place,
// within tries_per_place_max tries, until a stop is asked for.
//
// The range actions run on the calling thread or on workers; they read the solver's settings,
// callbacks and previous generation, and write only their own places and attempt counters
// (and add their evaluations to the run's count once per range).

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "run_usage.hpp"
#include "stage_runner.hpp"
#include "tournament.hpp"
#include "verbose_log.hpp"

namespace EA {

// The engine's preset get_shrink_scale: 1 up to generation 5, then 1/sqrt(generation - 4),
// squared when a first draw is below 0.4, and 1 again when (after a first draw of at least
// 0.4) a second one is below 0.1.
template <class Random01>
double default_shrink_scale(int n_generation, const Random01& rnd01) {
    double scale = (n_generation <= 5) ? 1.0 : 1.0 / std::sqrt(n_generation - 4.0);
    if (rnd01() < 0.4)
        scale *= scale;
    else if (rnd01() < 0.1)
        scale = 1.0;
    return scale;
}

template <class Solver>
class Production {
public:
    using Generation = typename Solver::thisGenerationType;
    using Chromosome = typename Solver::thisChromosomeType;
    using Random01 = typename Solver::Random01;

    explicit Production(Solver& solver) noexcept : ga(solver) {}

    void init_population(Generation& generation0) {
        const StageEvaluations counted(ga.usage);
        generation0.chromosomes.reserve(ga.population);
        for (const auto& solution : ga.user_initial_solutions) {
            Chromosome X{};
            X.genes = solution;
            ++ga.usage.evaluations;
            offer(generation0, X, -1);
            if (generation0.chromosomes.size() >= ga.population) break;
        }
        const auto N_add = static_cast<unsigned int>(ga.population - generation0.chromosomes.size());
        unsigned int total_attempts = 0;
        distribute<&Solver::init_population_range>(generation0, N_add, total_attempts);
        if (ga.verbose)
            verbose_lines("Initial population of ", ga.population, " was created with ", total_attempts,
                          " attemps.\n");
    }

    void crossover_and_mutation(Generation& new_generation) {
        // Written as negated ranges so that a NaN fraction or rate fails too.
        if (!(ga.crossover_fraction > 0.0 && ga.crossover_fraction <= 1.0))
            throw std::runtime_error("Wrong crossover fractoin");
        if (!(ga.mutation_rate >= 0.0 && ga.mutation_rate <= 1.0)) throw std::runtime_error("Wrong mutation rate");
        // Also at step 0 (a step after a stopped generation 0, or without solve_init): the
        // step would otherwise go on to select from, and report, a generation of nobody.
        require_members_in_last_generation(ga.last_generation, "crossover_and_mutation");
        if (ga.generation_step <= 0) return;
        const unsigned int N_add = children_per_generation(ga.crossover_fraction, ga.population);
        if (ga.is_interactive() && std::int64_t(ga.elite_count) + N_add != std::int64_t(ga.population))
            throw std::runtime_error("In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
        require_parent_pool(N_add);
        const StageEvaluations counted(ga.usage);
        unsigned int total_attempts = 0;
        distribute<&Solver::crossover_and_mutation_range>(new_generation, N_add, total_attempts);
        if (ga.verbose)
            verbose_lines("Mutations and crossovers of ", N_add, " solutions are calculated with ", total_attempts,
                          " attemps.\n");
    }

    // Offers X to the evaluator; an accepted X is moved into the generation, at place `index`, or
    // appended when `index` is negative or the mode is interactive.
    bool offer(Generation& generation, Chromosome& X, int index) {
        if (ga.is_interactive()) {
            if (!ga.eval_solution_IGA(X.genes, X.middle_costs, generation)) return false;
            generation.chromosomes.push_back(std::move(X));
            return true;
        }
        if (!ga.eval_solution(X.genes, X.middle_costs)) return false;
        if (index >= 0)
            generation.chromosomes[static_cast<std::size_t>(index)] = std::move(X);
        else
            generation.chromosomes.push_back(std::move(X));
        return true;
    }

    void make_initial_places(Generation& generation0, int index_from, int index_to, unsigned int* attempts) {
        RangeEvaluations evaluations(ga.usage);
        for (int index = index_from; index <= index_to; ++index)
            make_place(generation0, index, "init_population", false, [&](auto& /*draw*/, const Random01& rnd01, Tries&) {
                Chromosome X{};
                ga.init_genes(X.genes, rnd01);
                evaluations.add();
                const bool accepted = offer(generation0, X, index);
                ++*attempts;  // every try counts here, accepted or not
                return accepted;
            });
    }

    void make_children(Generation& new_generation, int index_from, int index_to, unsigned int* attempts) {
        RangeEvaluations evaluations(ga.usage);
        for (int index = index_from; index <= index_to; ++index) {
            if (ga.verbose) verbose_lines("Action: crossover\n");
            make_place(new_generation, index, "crossover_and_mutation", true, [&](auto& draw, const Random01& rnd01, Tries& tries) {
                Chromosome X{};
                if (!breed(X, draw, rnd01)) {
                    // A draw of the same parent twice evaluates nothing, but counts as a try: a
                    // selection table that gives one member every chance would redraw for ever.
                    ++tries.same_parent_draws;
                    return false;
                }
                evaluations.add();
                const bool accepted = offer(new_generation, X, index);
                if (!accepted) ++*attempts;  // only the rejected children count here
                return accepted;
            });
        }
    }

    // Runs a range action over the places of a stage in the given form: on the calling thread
    // (appending), or over places made for the workers to fill.
    template <typename Solver::RangeAction action_function>
    void run_stage(StageForm form, Generation& generation, unsigned int N_add, unsigned int& total_attempts) {
        auto action = [this, &generation](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            (ga.*action_function)(&generation, first, last, attempts, busy);
        };
        auto wait = [this] { ga.idle(); };
        auto refresh = [this] {
            if (ga.custom_refresh) ga.custom_refresh();
        };
        auto stop = [this] { return ga.stop_seen(); };
        const StageCalls calls{action, wait, refresh, stop};
        if (form == StageForm::Sequential) return ga.stages.run_sequentially_here(N_add, total_attempts, calls);
        // Value-initialised candidates for the workers to overwrite.
        const std::size_t offset = generation.chromosomes.size();
        generation.chromosomes.resize(offset + N_add);
        ga.stages.run_threaded(form, stage_settings(), static_cast<int>(offset), N_add, total_attempts, calls);
    }

    // round(crossover_fraction * population), halves away from zero; a fraction outside (0, 1]
    // (NaN included) breeds nothing.
    static unsigned int children_per_generation(double crossover_fraction, unsigned int population) {
        if (!(crossover_fraction > 0.0 && crossover_fraction <= 1.0)) return 0;
        return static_cast<unsigned int>(std::round(crossover_fraction * population));
    }

    // A stop during generation 0 leaves no generation to go on from; neither does a loop that
    // calls solve_next_generation without solve_init.
    static void require_members_in_last_generation(const Generation& last, const char* stage) {
        if (last.chromosomes.empty())
            throw std::runtime_error(std::string(stage) +
                                     ": the previous generation has no members (a stop during generation 0 "
                                     "leaves it empty, and solve_init fills the first one); call solve_init to "
                                     "start a new run");
    }

    // A generation that was never ranked (put together by the caller, or by none of the
    // engine's steps) has members but no ranking list; carrying it over or breeding from it
    // would read past the list that the stage uses (ranked_entries long).
    static void require_ranked(const Generation& last, const char* stage, std::size_t ranked_entries) {
        if (ranked_entries != last.chromosomes.size())
            throw std::runtime_error(std::string(stage) +
                                     ": the previous generation was never ranked (was it put together without "
                                     "solve_init?); call solve_init before solve_next_generation");
    }

private:
    struct Tries {
        unsigned int made = 0;
        unsigned int same_parent_draws = 0;
    };

    // A stage in the form the settings choose. The settings check saw the thread count when the
    // run started; a count changed since then is checked here, before the stage it would run.
    template <typename Solver::RangeAction action_function>
    void distribute(Generation& generation, unsigned int N_add, unsigned int& total_attempts) {
        if (ga.N_threads < 1)
            throw std::runtime_error("N_threads is " + std::to_string(ga.N_threads) +
                                     " (changed since the run started); it must be at least 1");
        ga.stages.begin_stage(ga.repeatable_threading, [this] { return ga.calling_thread_draw(); });
        run_stage<action_function>(ga.stages.settle_form(stage_settings(), N_add), generation, N_add, total_attempts);
    }

    StageSettings stage_settings() const {
        return {ga.multi_threading,      ga.dynamic_threading, ga.N_threads,        ga.is_interactive(),
                ga.reusable_workers,     ga.repeatable_threading, ga.idle_delay_us, ga.adaptive_threads,
                ga.verbose};
    }

    // Tries until a candidate for the place is accepted, within tries_per_place_max, and until
    // a stop is asked for. one_try(draw, rnd01, tries) makes and offers one candidate.
    template <class OneTry>
    void make_place(Generation& generation, int index, const char* stage, bool breeding, OneTry&& one_try) {
        const auto place_index = index >= 0 ? static_cast<std::size_t>(index) : generation.chromosomes.size();
        auto draw = ga.stages.place_random(place_index, [this] { return ga.random01(); });
        const Random01 rnd01 = [&draw] { return draw(); };
        Tries tries;
        bool accepted = false;
        do {
            require_tries_left(stage, static_cast<int>(place_index), tries, breeding);
            ++tries.made;
            accepted = one_try(draw, rnd01, tries);
        } while (!accepted && !ga.stop_seen());
    }

    // One parent from the previous generation: by the rank roulette, or the winner of a k-way
    // tournament over its ranking; either draws from the place's draws.
    template <class Draw>
    int draw_parent(const Generation& parents, Draw& draw) {
        if (ga.tournament_size == 0) return ga.select_parent(parents, draw());
        return tournament_winner(parents.sorted_indices, ga.tournament_size, ga.tournament_with_replacement, draw);
    }

    // Two different parents drawn from the previous generation, crossed and perhaps mutated
    // into X's genes; false when the same parent was drawn twice.
    template <class Draw>
    bool breed(Chromosome& X, Draw& draw, const Random01& rnd01) {
        const auto& parents = ga.last_generation;
        const int pidx_c1 = draw_parent(parents, draw);
        const int pidx_c2 = draw_parent(parents, draw);
        if (pidx_c1 == pidx_c2) return false;
        if (ga.verbose) verbose_lines("Crossover of chromosomes ", pidx_c1, ",", pidx_c2, "\n");
        // Nobody writes last_generation during the stage, so the parents' genes are handed over
        // in place instead of as private copies.
        X.genes = ga.crossover(parents.chromosomes[static_cast<std::size_t>(pidx_c1)].genes,
                               parents.chromosomes[static_cast<std::size_t>(pidx_c2)].genes, rnd01);
        if (draw() <= ga.mutation_rate) {
            if (ga.verbose) verbose_lines("Mutation of chromosome \n");
            const double shrink_scale = ga.get_shrink_scale(ga.generation_step, rnd01);
            X.genes = ga.mutate(X.genes, rnd01, shrink_scale);
        }
        return true;
    }

    // Ends a stage that has used tries_per_place_max tries for a place without an accepted
    // candidate. The breeding says how many of its tries drew the same parent twice.
    void require_tries_left(const char* stage, int place, const Tries& tries, bool breeding) const {
        if (ga.tries_per_place_max == 0 || tries.made < ga.tries_per_place_max) return;
        const std::string evaluator = ga.is_interactive() ? "eval_solution_IGA" : "eval_solution";
        std::string counts = "tries_per_place_max";
        if (breeding)
            counts += "; " + std::to_string(tries.made - tries.same_parent_draws) + " rejected by " + evaluator +
                      ", " + std::to_string(tries.same_parent_draws) + " drew the same parent twice";
        throw std::runtime_error(std::string(stage) + ": no candidate for place " + std::to_string(place) +
                                 " was accepted in " + std::to_string(tries.made) + " tries (" + counts +
                                 "); loosen " + evaluator +
                                 ", or accept such candidates and give them a penalty cost instead of "
                                 "rejecting them, or raise tries_per_place_max");
    }

    // The previous generation is carried over and bred from, so it must be a finished one,
    // also when no child is bred. Breeding needs two different parents drawable from a
    // roulette table that matches the members.
    void require_parent_pool(unsigned int N_add) const {
        const std::size_t members = ga.last_generation.chromosomes.size();
        if (N_add > 0 && members < 2)
            throw std::runtime_error("crossover_and_mutation: the previous generation holds " +
                                     std::to_string(members) +
                                     " member(s), but breeding needs two different parents; use a population of "
                                     "at least 2");
        require_ranked(ga.last_generation, "crossover_and_mutation",
                       ga.last_generation.selection_chance_cumulative.size());
        if (ga.tournament_size > 0)
            require_ranked(ga.last_generation, "crossover_and_mutation", ga.last_generation.sorted_indices.size());
    }

    Solver& ga;
};

}  // namespace EA

#endif
