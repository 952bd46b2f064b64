#ifndef EA_GENETIC_HPP
#define EA_GENETIC_HPP

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "checkpoint.hpp"
#include "carry_over.hpp"
#include "chronometer.hpp"
#include "distribution.hpp"
#include "matrix.hpp"
#include "niching.hpp"
#include "normalization.hpp"
#include "pareto.hpp"
#include "random.hpp"
#include "records.hpp"
#include "reference_directions.hpp"
#include "single_objective.hpp"
#include "step_stop.hpp"
#include "workers.hpp"

namespace EA {

// The solver. Configure it through its public settings and callback slots, then call solve()
// (or solve_init() followed by solve_next_generation() in a loop of your own).
template <typename GeneType, typename MiddleCostType>
class Genetic {
public:
    using thisChromosomeType = ChromosomeType<GeneType, MiddleCostType>;
    using thisGenerationType = GenerationType<GeneType, MiddleCostType>;
    using thisGenSOAbs = GenerationType_SO_abstract<GeneType, MiddleCostType>;
    using Random01 = std::function<double(void)>;

private:
    std::mt19937_64 rng;
    int average_stall_count = 0;
    int best_stall_count = 0;
    std::vector<double> ideal_objectives;
    Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;
    Matrix reference_vectors;
    unsigned int N_robj = 0;
    // What the step in progress (or the last one) made of the stop request.
    StepStop step_stop;
    // The divisions the engine chose itself and the reduced-objective count it chose them for
    // (0: the setting holds the user's value), and the divisions the directions were built with.
    unsigned int chosen_divisions = 0;
    unsigned int divisions_chosen_for = 0;
    unsigned int reference_vectors_divisions = 0;
    WorkerPool workers;  // used only with reusable_workers
    std::uint64_t stage_value = 0;
    bool stage_has_streams = false;  // repeatable_threading, as the running stage read it

public:
    GA_MODE problem_mode = GA_MODE::SOGA;
    unsigned int population = 50;
    double crossover_fraction = 0.7;
    double mutation_rate = 0.1;
    bool verbose = false;
    int generation_step = -1;
    int elite_count = 5;
    int generation_max = 100;
    double tol_stall_average = 0.0001;
    int average_stall_max = 10;
    double tol_stall_best = 0.000001;
    int best_stall_max = 10;
    unsigned int reference_vector_divisions = 0;
    bool enable_reference_vectors = true;
    // NSGA_III: translated objective values below this count as 0 when the extreme points of
    // the normalisation are scored (0: off).
    double extreme_point_tolerance = 0.0;
    bool multi_threading = true;
    bool dynamic_threading = true;
    int N_threads = static_cast<int>(std::thread::hardware_concurrency());
    // Atomic so that a callback on a worker thread, or another thread, may ask for a stop;
    // it still reads and assigns like a bool.
    std::atomic<bool> user_request_stop{false};
    long idle_delay_us = 1000;
    bool use_quick_sort = true;
    // Threaded stages run on workers that live for the whole run (see join_workers).
    bool reusable_workers = false;
    // Every place of a stage draws from a stream of its own: threaded runs repeat.
    bool repeatable_threading = false;
    std::vector<GeneType> user_initial_solutions;
    // Tries allowed for one place of a generation before the stage gives up with an error; a
    // try in the breeding that draws the same parent twice counts. 0: no limit.
    unsigned int tries_per_place_max = 0;
    // When above 0, solve_next_generation saves a checkpoint to checkpoint_path after every
    // checkpoint_every-th generation (needs write_member and read_member).
    int checkpoint_every = 0;
    std::string checkpoint_path;

    std::function<void(thisGenerationType&)> calculate_IGA_total_fitness;
    std::function<double(const thisChromosomeType&)> calculate_SO_total_fitness;
    std::function<std::vector<double>(thisChromosomeType&)> calculate_MO_objectives;
    std::function<std::vector<double>(const std::vector<double>&)> distribution_objective_reductions;
    std::function<void(GeneType&, const Random01&)> init_genes;
    std::function<bool(const GeneType&, MiddleCostType&)> eval_solution;
    std::function<bool(const GeneType&, MiddleCostType&, const thisGenerationType&)> eval_solution_IGA;
    std::function<GeneType(const GeneType&, const Random01&, double)> mutate;
    std::function<GeneType(const GeneType&, const GeneType&, const Random01&)> crossover;
    std::function<void(int, const thisGenerationType&, const GeneType&)> SO_report_generation;
    std::function<void(int, const thisGenerationType&, const std::vector<unsigned int>&)> MO_report_generation;
    std::function<void(void)> custom_refresh;
    std::function<double(int, const Random01&)> get_shrink_scale = default_shrink_scale;
    // One member's genes and middle costs as text, for checkpoints (EA::serial helps).
    std::function<void(std::ostream&, const GeneType&, const MiddleCostType&)> write_member;
    std::function<void(std::istream&, GeneType&, MiddleCostType&)> read_member;

    std::vector<thisGenSOAbs> generations_so_abs;
    thisGenerationType last_generation;

    Genetic() {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        seed_from_64_bits(rng, static_cast<std::uint64_t>(
                                   std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()));
        if (N_threads == 0) N_threads = 8;
    }

    // Seeds the engine as the constructor does, from `seed` instead of the clock. A run is
    // then repeatable when its candidates are made on one thread (multi_threading off, or
    // N_threads 1), or with repeatable_threading on: otherwise the order of the workers'
    // draws depends on timing.
    void reseed(std::uint64_t seed) {
        std::lock_guard<std::mutex> lock(mtx_rand);
        seed_from_64_bits(rng, seed);
    }

    StopReason solve() {
        const JoinWorkersOnExit end_of_run(workers);
        solve_init();
        // A stopped generation 0 is no start to go on from, whatever the flag says by now.
        StopReason stop = step_stop.stopped() ? StopReason::UserRequest : StopReason::Undefined;
        while (stop == StopReason::Undefined) stop = solve_next_generation();
        show_stop_reason(stop);
        return stop;
    }

    void solve_init() {
        check_settings();
        average_stall_count = 0;
        best_stall_count = 0;
        generation_step = -1;
        if (verbose) print_start_banner();

        const StepScope step(step_stop);
        Chronometer timer;
        timer.tic();
        thisGenerationType generation0;
        init_population(generation0);
        generation_step = 0;
        finalize_objectives(generation0);
        if (!is_single_objective() && !stop_seen()) {
            calculate_N_robj(generation0);
            settle_reference_vector_divisions();
        }
        rank_population(generation0);
        if (step_stop.seen_before_commit(user_request_stop)) {
            // No whole generation yet: the run has nothing to go on from.
            generation_step = -1;
            last_generation = thisGenerationType{};
            return;
        }
        finalize_generation(generation0);
        if (!is_single_objective()) {
            update_ideal_objectives(generation0, true);
            extreme_objectives.clear();
            scalarized_objectives_min.clear();
        }
        generation0.exe_time = timer.toc();
        record_generation(generation0);
        last_generation = std::move(generation0);
    }

    StopReason solve_next_generation() {
        Chronometer timer;
        timer.tic();
        const StepScope step(step_stop);
        ++generation_step;
        // A step that is stopped, or throws, before its generation is whole leaves the counter,
        // like the rest, with the last whole generation, so that a retried step takes the same
        // number.
        bool whole = false;
        try {
            whole = make_next_generation(timer);
        } catch (...) {
            --generation_step;
            throw;
        }
        if (!whole) {
            --generation_step;
            return StopReason::UserRequest;
        }
        const StopReason stop = stop_critera();
        save_checkpoint_if_due();
        return stop;
    }

    // Writes the run's state after its last whole generation; see load_checkpoint.
    void save_checkpoint(const std::string& path) { EA::write_checkpoint(path, checkpoint_state(), write_member); }

    // Replaces the run's state by a saved one, for solve_resume or solve_next_generation to
    // continue. Set the mode, population and callbacks first: a file that is damaged or was
    // written for another mode, population or objective count is refused, and leaves the solver
    // as it was.
    void load_checkpoint(const std::string& path) {
        if (problem_mode == GA_MODE::NSGA_III && !calculate_MO_objectives)
            throw std::runtime_error("load_checkpoint: calculate_MO_objectives is null; set the callbacks before "
                                     "loading a checkpoint, its number of objectives is checked against them");
        const auto objective_count_mismatch = [this](const CheckpointState<GeneType, MiddleCostType>& s) {
            return checkpoint_objective_count_mismatch(s);
        };
        restore_checkpoint_state(
            EA::read_checkpoint(path, {problem_mode, population, objective_count_mismatch}, read_member));
    }

    // Continues a loaded run to its stop criteria, as solve does after its first generation.
    StopReason solve_resume() {
        check_settings();
        if (last_generation.chromosomes.empty() || generation_step < 0)
            throw std::runtime_error("solve_resume: there is no run to continue; call load_checkpoint (or "
                                     "solve_init) first");
        // A checkpoint of the run's last generation (checkpoint_every saves after its stop
        // test) has nothing left to continue: one more step would end it later than the run.
        StopReason stop = stop_that_has_held();
        while (stop == StopReason::Undefined) stop = solve_next_generation();
        show_stop_reason(stop);
        return stop;
    }

    // Ends the reusable workers; solve() and the destructor do it themselves, a loop of your
    // own over solve_next_generation calls it when the run is over. The next threaded stage
    // starts them again. A callback on one of the workers cannot join the pool that runs it.
    void join_workers() {
        if (workers.is_worker_thread())
            throw std::runtime_error("join_workers: called on one of the solver's reusable workers (from a callback "
                                     "during a threaded stage), which cannot join itself; call it on the thread that "
                                     "runs the solver, after solve_next_generation has returned");
        workers.join();
    }

    std::string stop_reason_to_string(StopReason stop) {
        switch (stop) {
            case StopReason::MaxGenerations: return "Maximum generation reached";
            case StopReason::StallAverage: return "Average stalled";
            case StopReason::StallBest: return "Best stalled";
            case StopReason::UserRequest: return "User request";
            default: return "Unknown reason";
        }
    }

    void calculate_N_robj(const thisGenerationType& g) {
        if (g.chromosomes.empty()) throw std::runtime_error("Code should not reach here. A87946516564");
        N_robj = static_cast<unsigned int>(reduced_objectives(g.chromosomes[0]).size());
        if (N_robj == 0) throw std::runtime_error("Number of the reduced objective is zero");
    }

    int get_number_reference_vectors(int N_objectives, int N_divisions) {
        return EA::get_number_reference_vectors(N_objectives, N_divisions);
    }

    Matrix get_reference_vectors() { return reference_vectors; }

    static double default_shrink_scale(int n_generation, const Random01& rnd01) {
        double scale = (n_generation <= 5) ? 1.0 : 1.0 / std::sqrt(n_generation - 4.0);
        if (rnd01() < 0.4)
            scale *= scale;
        else if (rnd01() < 0.1)
            scale = 1.0;
        return scale;
    }

protected:
    using RangeAction = void (Genetic::*)(thisGenerationType*, int, int, unsigned int*, std::atomic<bool>&);

    // ---- random source, modes and settings -------------------------------------------------

    double random01() { return locked_uniform01(rng); }

    // The stop request as the step in progress sees it: once seen during the step's production,
    // it stays seen; once the selection has started, it is not seen at all (see step_stop.hpp).
    bool stop_seen() { return step_stop.seen(user_request_stop); }

    bool is_single_objective() {
        switch (problem_mode) {
            case GA_MODE::SOGA:
            case GA_MODE::IGA: return true;
            case GA_MODE::NSGA_III: return false;
        }
        throw std::runtime_error("Code should not reach here!");
    }

    bool is_interactive() {
        switch (problem_mode) {
            case GA_MODE::IGA: return true;
            case GA_MODE::SOGA:
            case GA_MODE::NSGA_III: return false;
        }
        throw std::runtime_error("Code should not reach here!");
    }

    void check_settings() {
        if (is_interactive()) {
            require(bool(calculate_IGA_total_fitness), "calculate_IGA_total_fitness is null in interactive mode!");
            require(!calculate_SO_total_fitness, "calculate_SO_total_fitness is not null in interactive mode!");
            require(!calculate_MO_objectives, "calculate_MO_objectives is not null in interactive mode!");
            require(!distribution_objective_reductions,
                    "distribution_objective_reductions is not null in interactive mode!");
            require(!MO_report_generation, "MO_report_generation is not null in interactive mode!");
            require(bool(eval_solution_IGA), "eval_solution_IGA is null in interactive mode!");
            require(!eval_solution, "eval_solution is not null in interactive mode (use eval_solution_IGA instead)!");
        } else {
            require(!calculate_IGA_total_fitness, "calculate_IGA_total_fitness is not null in non-interactive mode!");
            require(!eval_solution_IGA, "eval_solution_IGA is not null in non-interactive mode!");
            require(bool(eval_solution), "eval_solution is null!");
            if (is_single_objective()) {
                require(bool(calculate_SO_total_fitness), "calculate_SO_total_fitness is null in single objective mode!");
                require(!calculate_MO_objectives, "calculate_MO_objectives is not null in single objective mode!");
                require(!distribution_objective_reductions,
                        "distribution_objective_reductions is not null in single objective mode!");
                require(!MO_report_generation, "MO_report_generation is not null in single objective mode!");
            } else {
                require(!calculate_SO_total_fitness, "calculate_SO_total_fitness is no null in multi-objective mode!");
                require(bool(calculate_MO_objectives), "calculate_MO_objectives is null in multi-objective mode!");
                require(bool(MO_report_generation), "MO_report_generation is null in multi-objective mode!");
            }
        }
        require(bool(init_genes), "init_genes is not adjusted.");
        require(bool(mutate), "mutate is not adjusted.");
        require(bool(crossover), "crossover is not adjusted.");
        require(N_threads >= 1, "Number of threads is below 1.");
        require(population != 0, "population is below 1.");
        if (is_single_objective()) {
            require(bool(SO_report_generation),
                    "SO_report_generation is not adjusted while problem mode is single-objective");
            require(!MO_report_generation, "MO_report_generation is adjusted while problem mode is single-objective");
        } else {
            require(!SO_report_generation, "SO_report_generation is adjusted while problem mode is multi-objective");
            require(bool(MO_report_generation),
                    "MO_report_generation is not adjusted while problem mode is multi-objective");
            // An option beyond the classic rules, checked after all of them.
            require(std::isfinite(extreme_point_tolerance) && extreme_point_tolerance >= 0.0,
                    "extreme_point_tolerance is negative or not finite; use 0 (off) or a small positive value "
                    "in the units of the objectives");
        }
    }

    // ---- stages of the generation loop -----------------------------------------------------

    void rank_population(thisGenerationType& gen) {
        if (stop_seen()) return;
        if (is_single_objective())
            rank_population_SO(gen);
        else
            rank_population_MO(gen);
    }

    void select_population(const thisGenerationType& g, thisGenerationType& g2) {
        // The commit point of a step: from here on it is finished whole.
        if (step_stop.seen_before_commit(user_request_stop)) return;
        if (is_single_objective())
            select_population_SO(g, g2);
        else
            select_population_MO(g, g2);
    }

    // The selection of a step, whose merged generation is dropped right after: the survivors of
    // the single-objective modes are moved out of it (carried members keep being tracked, so
    // that a failure after the selection still gives them back).
    void select_population_taking(thisGenerationType& g, thisGenerationType& g2,
                                  CarriedMembers<thisChromosomeType>* carried) {
        if (step_stop.seen_before_commit(user_request_stop)) return;
        if (!is_single_objective() || generation_step <= 0) {
            select_population(g, g2);
            return;
        }
        const std::vector<int> chosen = survivor_indices_SO(g);
        g2.chromosomes.reserve(chosen.size());
        for (std::size_t slot = 0; slot < chosen.size(); ++slot) {
            const auto m = static_cast<std::size_t>(chosen[slot]);
            g2.chromosomes.push_back(std::move(g.chromosomes[m]));
            if (carried) carried->moved_on(m, g2.chromosomes, slot);
        }
        if (verbose) std::cout << "Selection done.\n";
    }

    void transfer(thisGenerationType& new_generation) {
        if (stop_seen()) return;
        auto& carried = new_generation.chromosomes;
        if (!is_interactive()) {
            carried.insert(carried.end(), last_generation.chromosomes.begin(), last_generation.chromosomes.end());
            return;
        }
        // More elites than ranked members would read past the ranking; the breeding step
        // would reject this elite_count a moment later with the same message.
        if (elite_count > 0) {
            require_members_in_last_generation("transfer");
            require_ranked_last_generation("transfer", last_generation.sorted_indices.size());
        }
        if (elite_count > 0 && std::size_t(elite_count) > last_generation.chromosomes.size())
            throw std::runtime_error("In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
        for (int i = 0; i < elite_count; ++i)
            carried.push_back(last_generation.chromosomes[last_generation.sorted_indices[i]]);
    }

    // The carry-over of a step. In SOGA every member is carried, and by move: empty places are
    // kept for them at the front (with room for the children behind), and true is returned.
    // The other modes copy through transfer (IGA its elites, NSGA_III every member).
    bool make_room_to_carry_over(thisGenerationType& new_generation) {
        // Only the single-objective mode carries by move: the objectives that the many-objective
        // cost callback writes afresh could not be given back without a copy of each.
        if (stop_seen() || problem_mode != GA_MODE::SOGA) {
            transfer(new_generation);
            return false;
        }
        const std::size_t carried = last_generation.chromosomes.size();
        // Only a room: a fraction outside (0, 1] (NaN included) is refused by the breeding.
        const bool breeds = generation_step > 0 && crossover_fraction > 0.0 && crossover_fraction <= 1.0;
        const std::size_t children = breeds ? static_cast<std::size_t>(std::round(crossover_fraction * population)) : 0;
        new_generation.chromosomes.reserve(carried + children);
        new_generation.chromosomes.resize(carried);
        return true;
    }

    void finalize_objectives(thisGenerationType& g) {
        if (stop_seen()) return;
        switch (problem_mode) {
            case GA_MODE::SOGA:
                for (auto& X : g.chromosomes) X.total_cost = calculate_SO_total_fitness(X);
                return;
            case GA_MODE::IGA: {
                // The callback gets the generation writable for the costs' sake only; a
                // generation it shortened would be ranked, selected and reported with members
                // missing, and an emptied one has no best member to report.
                const std::size_t members = g.chromosomes.size();
                calculate_IGA_total_fitness(g);
                if (g.chromosomes.size() != members)
                    throw std::runtime_error("calculate_IGA_total_fitness changed the number of members from " +
                                             std::to_string(members) + " to " +
                                             std::to_string(g.chromosomes.size()) +
                                             "; it may only write the members' total_cost");
                return;
            }
            case GA_MODE::NSGA_III:
                for (auto& X : g.chromosomes) X.objectives = calculate_MO_objectives(X);
                return;
        }
        throw std::runtime_error("Code should not reach here!");
    }

    void finalize_generation(thisGenerationType& new_generation) {
        if (stop_seen() || !is_single_objective()) return;
        auto& members = new_generation.chromosomes;
        if (members.empty()) return;
        double best = members[0].total_cost;
        double sum = 0.0;
        new_generation.best_chromosome_index = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            sum += members[i].total_cost;
            // <= names the later of equal costs; a NaN cost never replaces the best.
            if (members[i].total_cost <= best) {
                best = members[i].total_cost;
                new_generation.best_chromosome_index = static_cast<int>(i);
            }
        }
        new_generation.best_total_cost = best;
        new_generation.average_cost = sum / static_cast<double>(members.size());
    }

    void report_generation(const thisGenerationType& new_generation) {
        if (is_single_objective())
            SO_report_generation(generation_step, new_generation,
                                 new_generation.chromosomes[new_generation.best_chromosome_index].genes);
        else
            MO_report_generation(generation_step, new_generation, new_generation.fronts[0]);
    }

    StopReason stop_critera() {
        if (generation_step < 2 && !user_request_stop) return StopReason::Undefined;
        // Fewer than two summaries (a stop before generation 1 was recorded) leave nothing to compare.
        if (is_single_objective() && generations_so_abs.size() >= 2) {
            const thisGenSOAbs& g1 = generations_so_abs[generations_so_abs.size() - 2];
            const thisGenSOAbs& g2 = generations_so_abs.back();
            // A NaN difference fails the strict test and so resets the counter.
            best_stall_count = std::abs(g2.best_total_cost - g1.best_total_cost) < tol_stall_best
                                   ? best_stall_count + 1
                                   : 0;
            average_stall_count = std::abs(g2.average_cost - g1.average_cost) < tol_stall_average
                                      ? average_stall_count + 1
                                      : 0;
        }
        if (generation_step >= generation_max) return StopReason::MaxGenerations;
        if (average_stall_count >= average_stall_max) return StopReason::StallAverage;
        if (best_stall_count >= best_stall_max) return StopReason::StallBest;
        if (user_request_stop) return StopReason::UserRequest;
        return StopReason::Undefined;
    }

    // The stop test's verdict on last_generation again, without counting its stall twice.
    StopReason stop_that_has_held() const {
        if (generation_step < 2) return StopReason::Undefined;
        if (generation_step >= generation_max) return StopReason::MaxGenerations;
        if (average_stall_count >= average_stall_max) return StopReason::StallAverage;
        if (best_stall_count >= best_stall_max) return StopReason::StallBest;
        return StopReason::Undefined;
    }

    void show_stop_reason(StopReason stop) {
        if (!verbose) return;
        std::cout << "Stop criteria: " << stop_reason_to_string(stop) << "\n" << banner() << "\n";
    }

    // ---- single-objective ranking and selection --------------------------------------------

    void rank_population_SO(thisGenerationType& gen) {
        const int N = static_cast<int>(gen.chromosomes.size());
        gen.sorted_indices.clear();
        gen.sorted_indices.reserve(N);
        for (int i = 0; i < N; ++i) gen.sorted_indices.push_back(i);
        if (use_quick_sort)
            quicksort_indices_SO(gen.sorted_indices, gen, 0, N - 1);
        else
            EA::sort_indices_unstable(gen.sorted_indices, cost_of(gen));
        generate_selection_chance(gen, EA::ranks_from_sorted(gen.sorted_indices));
    }

    void quicksort_indices_SO(std::vector<int>& array_indices, const thisGenerationType& gen, int left, int right) {
        EA::quicksort_indices_SO(array_indices, cost_of(gen), left, right);
    }

    void generate_selection_chance(thisGenerationType& gen, const std::vector<int>& rank) {
        EA::generate_selection_chance(rank, gen.selection_chance_cumulative);
    }

    int select_parent(const thisGenerationType& g) { return select_parent(g, random01()); }

    int select_parent(const thisGenerationType& g, double draw) {
        const int position = EA::roulette_index(g.selection_chance_cumulative, draw);
        return std::min(position, static_cast<int>(g.chromosomes.size()));
    }

    void select_population_SO(const thisGenerationType& g, thisGenerationType& g2) {
        if (generation_step <= 0) {
            g2 = g;
            return;
        }
        const std::vector<int> chosen = survivor_indices_SO(g);
        g2.chromosomes.reserve(chosen.size());
        for (int m : chosen) g2.chromosomes.push_back(g.chromosomes[m]);
        if (verbose) std::cout << "Selection done.\n";
    }

    // The elites, then the drawn survivors, as members of g.
    std::vector<int> survivor_indices_SO(const thisGenerationType& g) {
        // Elites plus draws make population - elite_count survivors when elite_count < 0, and
        // elite_count survivors when it exceeds the population: either way a generation of
        // another size than the setting, which every later step would carry on.
        if (elite_count < 0 || std::int64_t(elite_count) > std::int64_t(population))
            throw std::runtime_error("select_population_SO: elite_count is " + std::to_string(elite_count) +
                                     ", but it must lie between 0 and the population (" +
                                     std::to_string(population) +
                                     ") so that every generation keeps population members");
        const int n_draws = static_cast<int>(population) - elite_count;
        const std::vector<int> chosen = EA::select_survivor_indices(
            g.sorted_indices, g.chromosomes.size(), elite_count, n_draws, [&] { return select_parent(g); });
        if (verbose) print_elites(chosen);
        return chosen;
    }

    // ---- initial population ----------------------------------------------------------------

    void init_population(thisGenerationType& generation0) {
        generation0.chromosomes.reserve(population);
        for (const GeneType& solution : user_initial_solutions) {
            thisChromosomeType X{};
            X.genes = solution;
            init_population_try(generation0, X, -1);
            if (generation0.chromosomes.size() >= population) break;
        }
        const auto new_solutions_offset = static_cast<unsigned int>(generation0.chromosomes.size());
        const unsigned int N_add = population - new_solutions_offset;
        unsigned int total_attempts = 0;
        distribute<&Genetic::init_population_range>(generation0, N_add, total_attempts);
        if (verbose)
            std::cout << "Initial population of " << population << " was created with " << total_attempts
                      << " attemps.\n";
    }

    // Offers X to the evaluator; an accepted X is moved into the generation.
    bool init_population_try(thisGenerationType& generation0, thisChromosomeType& X, int index) {
        if (is_interactive()) {
            if (!eval_solution_IGA(X.genes, X.middle_costs, generation0)) return false;
            generation0.chromosomes.push_back(std::move(X));
            return true;
        }
        if (!eval_solution(X.genes, X.middle_costs)) return false;
        if (index >= 0)
            generation0.chromosomes[index] = std::move(X);
        else
            generation0.chromosomes.push_back(std::move(X));
        return true;
    }

    void init_population_range(thisGenerationType* p_generation0, int index_from, int index_to,
                               unsigned int* attemps, std::atomic<bool>& active_thread) {
        for (int index = index_from; index <= index_to; ++index) {
            auto draw = place_random(index >= 0 ? std::size_t(index) : p_generation0->chromosomes.size());
            const Random01 rnd01 = [&draw] { return draw(); };
            bool accepted = false;
            const int place = place_of(*p_generation0, index);
            unsigned int tries = 0;
            // Rejected candidates are retried up to the bound, and a stop request ends the retries.
            do {
                require_tries_left("init_population", place, tries++);
                thisChromosomeType X{};
                init_genes(X.genes, rnd01);
                accepted = init_population_try(*p_generation0, X, index);
                ++*attemps;
            } while (!accepted && !stop_seen());
        }
        active_thread.store(false);
    }

    // ---- reproduction ----------------------------------------------------------------------

    void crossover_and_mutation(thisGenerationType& new_generation) {
        if (stop_seen()) return;
        // Written as negated ranges so that a NaN fraction or rate fails too.
        if (!(crossover_fraction > 0.0 && crossover_fraction <= 1.0))
            throw std::runtime_error("Wrong crossover fractoin");
        if (!(mutation_rate >= 0.0 && mutation_rate <= 1.0)) throw std::runtime_error("Wrong mutation rate");
        // Also at step 0 (a step after a stopped generation 0, or without solve_init): the
        // step would otherwise go on to select from, and report, a generation of nobody.
        require_members_in_last_generation("crossover_and_mutation");
        if (generation_step <= 0) return;
        const auto N_add = static_cast<unsigned int>(std::round(crossover_fraction * population));
        unsigned int total_attempts = 0;
        if (is_interactive() && std::int64_t(elite_count) + N_add != std::int64_t(population))
            throw std::runtime_error("In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
        require_parent_pool(N_add);
        distribute<&Genetic::crossover_and_mutation_range>(new_generation, N_add, total_attempts);
        if (verbose)
            std::cout << "Mutations and crossovers of " << N_add << " solutions are calculated with "
                      << total_attempts << " attemps.\n";
    }

    void crossover_and_mutation_range(thisGenerationType* p_new_generation, int x_index_begin, int x_index_end,
                                      unsigned int* attemps, std::atomic<bool>& active_thread) {
        for (int index = x_index_begin; index <= x_index_end; ++index) {
            auto draw = place_random(index >= 0 ? std::size_t(index) : p_new_generation->chromosomes.size());
            const Random01 rnd01 = [&draw] { return draw(); };
            if (verbose) std::cout << "Action: crossover\n";
            bool successful = false;
            const int place = place_of(*p_new_generation, index);
            unsigned int tries = 0;
            unsigned int same_parent_draws = 0;
            do {
                // A draw of the same parent twice counts as a try: it evaluates nothing, but a
                // selection table that gives one member every chance would redraw for ever.
                require_tries_left("crossover_and_mutation", place, tries++, &same_parent_draws);
                thisChromosomeType X{};
                const int pidx_c1 = select_parent(last_generation, draw());
                const int pidx_c2 = select_parent(last_generation, draw());
                if (pidx_c1 == pidx_c2) {
                    ++same_parent_draws;
                    continue;
                }
                if (verbose) std::cout << "Crossover of chromosomes " << pidx_c1 << "," << pidx_c2 << "\n";
                // Nobody writes last_generation during the stage, so the parents' genes are
                // handed over in place instead of as private copies.
                X.genes = crossover(last_generation.chromosomes[pidx_c1].genes,
                                    last_generation.chromosomes[pidx_c2].genes, rnd01);
                if (draw() <= mutation_rate) {
                    if (verbose) std::cout << "Mutation of chromosome \n";
                    const double shrink_scale = get_shrink_scale(generation_step, rnd01);
                    X.genes = mutate(X.genes, rnd01, shrink_scale);
                }
                successful = init_population_try(*p_new_generation, X, index);
                if (!successful) ++*attemps;
            } while (!successful && !stop_seen());
        }
        active_thread.store(false);
    }

    // ---- running range actions on this thread or on worker threads -------------------------

    template <RangeAction action_function>
    void sequential_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        EA::run_sequentially(bind_range_action<action_function>(generation), N_add, total_attempts,
                             [this] { return stop_seen(); });
    }

    template <RangeAction action_function>
    void static_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        const int offset = append_placeholders(generation, N_add);
        if (reusable_workers)
            EA::run_in_static_chunks_on(workers, bind_range_action<action_function>(generation), offset, N_add,
                                        N_threads, total_attempts, [this] { refresh(); }, idle_delay_us);
        else
            EA::run_in_static_chunks(bind_range_action<action_function>(generation), offset, N_add, N_threads,
                                     total_attempts, [this] { idle(); });
    }

    template <RangeAction action_function>
    void dynamic_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        const int offset = append_placeholders(generation, N_add);
        const auto stop_requested = [this] { return stop_seen(); };
        if (reusable_workers)
            EA::run_one_task_per_place_on(workers, bind_range_action<action_function>(generation), offset, N_add,
                                          N_threads, total_attempts, [this] { refresh(); }, idle_delay_us,
                                          stop_requested);
        else
            EA::run_one_task_per_place(bind_range_action<action_function>(generation), offset, N_add, N_threads,
                                       total_attempts, [this] { idle(); }, stop_requested);
    }

    void idle() { EA::idle_wait(custom_refresh, idle_delay_us); }

    void refresh() {
        if (custom_refresh) custom_refresh();
    }

    // ---- reference directions --------------------------------------------------------------

    std::vector<std::vector<double>> generate_integerReferenceVectors(int dept, int N_division) {
        return EA::generate_integerReferenceVectors(dept, N_division);
    }

    Matrix generate_referenceVectors(int dept, int N_division) {
        return EA::generate_referenceVectors(dept, N_division);
    }

    // ---- many-objective ranking, normalisation and selection -------------------------------

    bool dominates(const thisChromosomeType& a, const thisChromosomeType& b) {
        return EA::dominates(a.objectives, b.objectives);
    }

    void rank_population_MO(thisGenerationType& gen) {
        const auto N = static_cast<unsigned int>(gen.chromosomes.size());
        gen.fronts = EA::non_dominated_fronts(
            N, [&gen](unsigned int i) -> const std::vector<double>& { return gen.chromosomes[i].objectives; });
        generate_selection_chance(gen, EA::front_ranks(gen.fronts, N));
    }

    void update_ideal_objectives(const thisGenerationType& g, bool reset) {
        if (stop_seen()) return;
        if (is_single_objective()) throw std::runtime_error("Wrong code A0812473247.");
        if (reset) {
            if (g.chromosomes.empty()) throw std::runtime_error("Code should not reach here. A87946516564");
            // The translation reads N_robj components of the ideal point, so the vector that
            // seeds it must be as long as the one calculate_N_robj counted.
            ideal_objectives = reduced_objectives_of_run_length(g.chromosomes[0], N_robj);
        }
        const std::size_t N_r_objectives = ideal_objectives.size();
        for (const auto& X : g.chromosomes) {
            const std::vector<double> obj_reduced = reduced_objectives_of_run_length(X, N_r_objectives);
            for (std::size_t i = 0; i < N_r_objectives; ++i)
                if (obj_reduced[i] < ideal_objectives[i]) ideal_objectives[i] = obj_reduced[i];
        }
    }

    // The memory holds untranslated points and is brought into the frame of the current ideal
    // point at every call, so the reduced objectives are passed as they are.
    void scalarize_objectives(const Matrix& reduced_objectives) {
        EA::scalarize_objectives(reduced_objectives, ideal_objectives, extreme_objectives, scalarized_objectives_min,
                                 extreme_point_tolerance);
    }

    void build_hyperplane_intercepts(std::vector<double>& xinv) {
        EA::build_hyperplane_intercepts(
            EA::translated_extreme_points(extreme_objectives, scalarized_objectives_min, ideal_objectives), xinv);
    }

    template <typename T>
    unsigned int index_of_min(const std::vector<T>& v) {
        return EA::index_of_min(v);
    }

    void associate_to_references(const thisGenerationType& gen, const Matrix& norm_objectives,
                                 std::vector<unsigned int>& associated_ref_vector,
                                 std::vector<double>& distance_ref_vector, std::vector<unsigned int>& niche_count,
                                 Matrix& distances) {
        (void)gen;  // its members are the rows of norm_objectives
        EA::associate_to_references(norm_objectives, reference_vectors, associated_ref_vector, distance_ref_vector,
                                    niche_count, distances);
    }

    // The selection's form: the niching reads only each member's distance to its own
    // direction, so no members-by-directions table is kept.
    void associate_to_references(const thisGenerationType& gen, const Matrix& norm_objectives,
                                 std::vector<unsigned int>& associated_ref_vector,
                                 std::vector<double>& distance_ref_vector, std::vector<unsigned int>& niche_count) {
        (void)gen;
        EA::associate_to_references(norm_objectives, reference_vectors, associated_ref_vector, distance_ref_vector,
                                    niche_count);
    }

    void select_population_MO(const thisGenerationType& g, thisGenerationType& g2) {
        update_ideal_objectives(g, false);
        if (generation_step <= 0) {
            g2 = g;
            return;
        }
        g2.chromosomes.clear();
        if (N_robj == 0) throw std::runtime_error("Number of the reduced objectives is zero. A68756541321");
        const auto N_chromosomes = static_cast<unsigned int>(g.chromosomes.size());
        const Matrix norm_objectives = normalized_objectives(g);
        if (population == N_chromosomes) {
            g2 = g;
            return;
        }
        require_enough_members_to_select(N_chromosomes);
        if (!reference_vectors_fit()) build_reference_vectors();

        std::vector<unsigned int> associated_ref_vector;
        std::vector<double> distance_ref_vector;
        std::vector<unsigned int> niche_count;
        associate_to_references(g, norm_objectives, associated_ref_vector, distance_ref_vector, niche_count);

        const unsigned int last_front_index = EA::count_whole_fronts(g.fronts, population);
        for (unsigned int k = 0; k < last_front_index; ++k)
            for (unsigned int m : g.fronts[k]) g2.chromosomes.push_back(g.chromosomes[m]);
        niche_count = EA::survivor_niche_counts(g.fronts, last_front_index, associated_ref_vector,
                                                reference_vectors.get_n_rows());
        if (g2.chromosomes.size() >= population) return;

        const auto n_to_add = static_cast<unsigned int>(population - g2.chromosomes.size());
        const auto draw = [this] { return random01(); };
        const std::vector<unsigned int> to_add =
            enable_reference_vectors ? EA::niche_fill(n_to_add, g.fronts[last_front_index], associated_ref_vector,
                                                      niche_count, distance_ref_vector, N_chromosomes, draw)
                                     : EA::random_fill(n_to_add, g.fronts[last_front_index], draw);
        for (unsigned int m : to_add) g2.chromosomes.push_back(g.chromosomes[m]);
    }

    // The stages of one step. False when the step was stopped before its selection: it is then
    // dropped, and everything stays as the last whole generation left it (the carried members
    // are given back, also when a stage throws).
    bool make_next_generation(Chronometer& timer) {
        thisGenerationType new_generation;
        thisGenerationType selected_generation;  // declared before `carried`, which may point into it
        const bool carry_by_move = make_room_to_carry_over(new_generation);
        crossover_and_mutation(new_generation);
        // Moved only now, so that last_generation stays whole while its members breed; given back
        // if the step ends before it is whole.
        std::optional<CarriedMembers<thisChromosomeType>> carried;
        if (carry_by_move) carried.emplace(last_generation.chromosomes, new_generation.chromosomes, 0);
        finalize_objectives(new_generation);
        rank_population(new_generation);
        select_population_taking(new_generation, selected_generation, carried ? &*carried : nullptr);
        if (step_stop.stopped()) return false;
        rank_population(selected_generation);
        finalize_generation(selected_generation);
        selected_generation.exe_time = timer.toc();
        record_generation(selected_generation);
        if (carried) carried->keep();
        last_generation = std::move(selected_generation);
        return true;
    }

private:
    static void require(bool rule_holds, const char* message) {
        if (!rule_holds) throw std::runtime_error(message);
    }

    static const char* banner() { return "**************************************"; }

    void print_start_banner() {
        std::cout << banner() << "\n"
                  << "*             GA started             *\n"
                  << banner() << "\n"
                  << "population: " << population << "\n"
                  << "elite_count: " << elite_count << "\n"
                  << "crossover_fraction: " << crossover_fraction << "\n"
                  << "mutation_rate: " << mutation_rate << "\n"
                  << banner() << "\n";
    }

    void print_elites(const std::vector<int>& chosen) {
        std::cout << "Transfered elites: ";
        const int elites = std::max(elite_count, 0);
        for (int i = 0; i < elites; ++i) std::cout << (i == 0 ? "" : ", ") << chosen[i] + 1;
        std::cout << "\n";
    }

    // A whole generation is summarised and reported. A report that throws takes the summary
    // back with it: the generation never becomes last_generation, and the summaries must keep
    // describing the generations that did.
    void record_generation(const thisGenerationType& generation) {
        generations_so_abs.push_back(thisGenSOAbs(generation));
        try {
            report_generation(generation);
        } catch (...) {
            generations_so_abs.pop_back();
            throw;
        }
    }

    // Called after a step that finished its generation (a stopped step returns before).
    void save_checkpoint_if_due() {
        if (checkpoint_every <= 0 || generation_step <= 0 || generation_step % checkpoint_every != 0) return;
        if (checkpoint_path.empty())
            throw std::runtime_error("checkpoint_every is " + std::to_string(checkpoint_every) +
                                     " but checkpoint_path is empty; set checkpoint_path to the file to write");
        if (!write_member || !read_member)
            throw std::runtime_error("checkpoint_every is " + std::to_string(checkpoint_every) + " but " +
                                     (write_member ? "read_member" : "write_member") +
                                     " is not set; set write_member and read_member to write and read one "
                                     "member's genes and middle costs (EA::serial helps)");
        save_checkpoint(checkpoint_path);
    }

    CheckpointState<GeneType, MiddleCostType> checkpoint_state() {
        CheckpointState<GeneType, MiddleCostType> s;
        s.problem_mode = problem_mode;
        s.population = population;
        s.N_robj = N_robj;
        s.generation_step = generation_step;
        s.average_stall_count = average_stall_count;
        s.best_stall_count = best_stall_count;
        {
            std::lock_guard<std::mutex> lock(mtx_rand);
            s.rng = rng;
        }
        s.ideal_objectives = ideal_objectives;
        s.extreme_objectives = extreme_objectives;
        s.scalarized_objectives_min = scalarized_objectives_min;
        s.reference_vector_divisions = reference_vector_divisions;
        s.chosen_divisions = chosen_divisions;
        s.divisions_chosen_for = divisions_chosen_for;
        s.reference_vectors = reference_vectors;
        s.reference_vectors_divisions = reference_vectors_divisions;
        s.generations_so_abs = generations_so_abs;
        s.last_generation = last_generation;
        return s;
    }

    // Moves only, so that a checked state is taken whole.
    void restore_checkpoint_state(CheckpointState<GeneType, MiddleCostType>&& s) {
        N_robj = s.N_robj;
        generation_step = s.generation_step;
        average_stall_count = s.average_stall_count;
        best_stall_count = s.best_stall_count;
        {
            std::lock_guard<std::mutex> lock(mtx_rand);
            rng = s.rng;
        }
        ideal_objectives = std::move(s.ideal_objectives);
        extreme_objectives = std::move(s.extreme_objectives);
        scalarized_objectives_min = std::move(s.scalarized_objectives_min);
        reference_vector_divisions = s.reference_vector_divisions;
        chosen_divisions = s.chosen_divisions;
        divisions_chosen_for = s.divisions_chosen_for;
        reference_vectors = std::move(s.reference_vectors);
        reference_vectors_divisions = s.reference_vectors_divisions;
        generations_so_abs = std::move(s.generations_so_abs);
        last_generation = std::move(s.last_generation);
    }

    // The stored members' objective count against what this solver's callbacks give for the
    // first of them (calculate_MO_objectives and distribution_objective_reductions run once).
    std::string checkpoint_objective_count_mismatch(const CheckpointState<GeneType, MiddleCostType>& s) {
        thisChromosomeType X = s.last_generation.chromosomes[0];
        X.objectives = calculate_MO_objectives(X);
        const std::size_t reduced = reduced_objectives(X).size();
        const std::size_t stored = s.last_generation.chromosomes[0].objectives.size();
        if (X.objectives.size() == stored && reduced == s.N_robj) return {};
        return "the checkpoint is of a run with " + std::to_string(stored) + " objectives and " +
               std::to_string(s.N_robj) + " reduced objectives, but this solver's callbacks give " +
               std::to_string(X.objectives.size()) + " and " + std::to_string(reduced) + " for its first member";
    }

    // The largest number of divisions, at least 2, whose direction count fits the population.
    void choose_reference_vector_divisions() {
        // Checked before the setting changes, so that a failed start leaves it as the user set it.
        if (N_robj == 1)
            throw std::runtime_error("The length of objective vector is 1 in a multi-objective optimization");
        reference_vector_divisions = 2;
        while (get_number_reference_vectors(static_cast<int>(N_robj),
                                            static_cast<int>(reference_vector_divisions) + 1) <=
               static_cast<std::int64_t>(population))
            ++reference_vector_divisions;
        if (verbose)
            std::cout << banner() << "\n"
                      << "reference_vector_divisions: " << reference_vector_divisions << "\n"
                      << banner() << "\n";
    }

    // Divisions of the user's are kept. Divisions the engine chose for another number of reduced
    // objectives are chosen again: reused, 39 divisions chosen for 2 objectives and 40 members
    // would ask 10 objectives for C(48, 9) directions. (A value the user sets equal to the
    // engine's last choice is taken for the engine's.)
    void settle_reference_vector_divisions() {
        const bool chosen_by_engine = divisions_chosen_for != 0 && reference_vector_divisions == chosen_divisions;
        if (reference_vector_divisions != 0 && !(chosen_by_engine && divisions_chosen_for != N_robj)) return;
        choose_reference_vector_divisions();
        chosen_divisions = reference_vector_divisions;
        divisions_chosen_for = N_robj;
    }

    // Directions built in an earlier run for another number of reduced objectives, or other
    // divisions, would niche in the wrong space; they are built again.
    bool reference_vectors_fit() const {
        return !reference_vectors.empty() && reference_vectors.get_n_cols() == N_robj &&
               reference_vectors_divisions == reference_vector_divisions;
    }

    static auto cost_of(const thisGenerationType& gen) {
        return [&gen](int member) { return gen.chromosomes[member].total_cost; };
    }

    // A generation that was never ranked (put together by the caller, or by none of the
    // engine's steps) has members but no ranking list; carrying it over or breeding from it
    // would read past the list that the stage uses (ranked_entries long).
    void require_ranked_last_generation(const char* stage, std::size_t ranked_entries) {
        if (ranked_entries != last_generation.chromosomes.size())
            throw std::runtime_error(std::string(stage) +
                                     ": the previous generation was never ranked (was it put together without "
                                     "solve_init?); call solve_init before solve_next_generation");
    }

    // A stop during generation 0 leaves no generation to go on from; neither does a loop that
    // calls solve_next_generation without solve_init.
    void require_members_in_last_generation(const char* stage) {
        if (last_generation.chromosomes.empty())
            throw std::runtime_error(std::string(stage) +
                                     ": the previous generation has no members (a stop during generation 0 "
                                     "leaves it empty, and solve_init fills the first one); call solve_init to "
                                     "start a new run");
    }

    // The previous generation is carried over and bred from, so it must be a finished one,
    // also when no child is bred. Breeding needs two different parents drawable from a
    // roulette table that matches the members.
    void require_parent_pool(unsigned int N_add) {
        const std::size_t members = last_generation.chromosomes.size();
        if (N_add > 0 && members < 2)
            throw std::runtime_error("crossover_and_mutation: the previous generation holds " +
                                     std::to_string(members) +
                                     " member(s), but breeding needs two different parents; use a population of "
                                     "at least 2");
        require_ranked_last_generation("crossover_and_mutation", last_generation.selection_chance_cumulative.size());
    }

    template <RangeAction action_function>
    void distribute(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        begin_stage_streams();
        if (!multi_threading || N_threads == 1 || is_interactive())
            sequential_action<action_function>(generation, N_add, total_attempts);
        else if (dynamic_threading)
            dynamic_thread_action<action_function>(generation, N_add, total_attempts);
        else
            static_thread_action<action_function>(generation, N_add, total_attempts);
    }

    // With repeatable_threading, one draw of the engine on this thread seeds the streams of
    // all places of the stage, whichever form runs it.
    void begin_stage_streams() {
        stage_has_streams = repeatable_threading;
        if (stage_has_streams) stage_value = stage_value_from(random01());
    }

    // The draws of one place of the running stage, for the engine and for the callbacks.
    auto place_random(std::size_t place) {
        const auto shared = [this] { return random01(); };
        using Draws = PlaceRandom<decltype(shared)>;
        return stage_has_streams ? Draws(shared, stage_value, place) : Draws(shared);
    }

    template <RangeAction action_function>
    auto bind_range_action(thisGenerationType& generation) {
        return [this, &generation](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            (this->*action_function)(&generation, first, last, attempts, busy);
        };
    }

    // The index in the generation of the candidate that a range action makes for `index`
    // (-1: the one appended next).
    static int place_of(const thisGenerationType& generation, int index) {
        return index >= 0 ? index : static_cast<int>(generation.chromosomes.size());
    }

    // Ends a stage that has used tries_per_place_max tries for a place without an accepted
    // candidate. The breeding says how many of its tries drew the same parent twice.
    void require_tries_left(const char* stage, int place, unsigned int tries_made,
                            const unsigned int* same_parent_draws = nullptr) {
        if (tries_per_place_max == 0 || tries_made < tries_per_place_max) return;
        const std::string evaluator = is_interactive() ? "eval_solution_IGA" : "eval_solution";
        std::string counts = "tries_per_place_max";
        if (same_parent_draws != nullptr)
            counts += "; " + std::to_string(tries_made - *same_parent_draws) + " rejected by " + evaluator + ", " +
                      std::to_string(*same_parent_draws) + " drew the same parent twice";
        throw std::runtime_error(std::string(stage) + ": no candidate for place " + std::to_string(place) +
                                 " was accepted in " + std::to_string(tries_made) + " tries (" + counts +
                                 "); loosen " + evaluator +
                                 ", or accept such candidates and give them a penalty cost instead of "
                                 "rejecting them, or raise tries_per_place_max");
    }

    // Value-initialised candidates for the workers to overwrite; returns where they start.
    static int append_placeholders(thisGenerationType& generation, unsigned int N_add) {
        const std::size_t offset = generation.chromosomes.size();
        generation.chromosomes.resize(offset + N_add);
        return static_cast<int>(offset);
    }

    std::vector<double> reduced_objectives(const thisChromosomeType& X) {
        return distribution_objective_reductions ? distribution_objective_reductions(X.objectives) : X.objectives;
    }

    // Every member's reduced vector must be at least as long as the run's.
    std::vector<double> reduced_objectives_of_run_length(const thisChromosomeType& X, std::size_t length) {
        std::vector<double> reduced = reduced_objectives(X);
        if (reduced.size() < length)
            throw std::runtime_error("A member's reduced objective vector has " + std::to_string(reduced.size()) +
                                     " values, fewer than the " + std::to_string(length) +
                                     " of this run; calculate_MO_objectives and distribution_objective_reductions "
                                     "must return vectors of one length");
        return reduced;
    }

    // The first N_robj reduced objectives of every member, one row each.
    Matrix reduced_objectives_matrix(const thisGenerationType& g) {
        // calculate_N_robj is public: a call between two steps can raise N_robj above the
        // ideal point the run started with.
        if (ideal_objectives.size() < N_robj)
            throw std::runtime_error("select_population_MO: the ideal point has " +
                                     std::to_string(ideal_objectives.size()) + " components, fewer than the " +
                                     std::to_string(N_robj) + " reduced objectives; call solve_init to start again");
        Matrix reduced_rows(static_cast<unsigned int>(g.chromosomes.size()), N_robj);
        for (unsigned int i = 0; i < reduced_rows.get_n_rows(); ++i) {
            const std::vector<double> reduced = reduced_objectives_of_run_length(g.chromosomes[i], N_robj);
            for (unsigned int j = 0; j < N_robj; ++j) reduced_rows(i, j) = reduced[j];
        }
        return reduced_rows;
    }

    // Translation, extreme points, intercepts and division. A degenerate hyperplane (a zero,
    // negative, infinite or NaN intercept) would send every member to direction 0, so the
    // nadir of the translated objectives stands in for it.
    Matrix normalized_objectives(const thisGenerationType& g) {
        const Matrix reduced_rows = reduced_objectives_matrix(g);
        const Matrix zb_objectives = EA::translate_objectives(reduced_rows, ideal_objectives);
        scalarize_objectives(reduced_rows);
        std::vector<double> intercepts;
        build_hyperplane_intercepts(intercepts);
        if (!EA::intercepts_are_usable(intercepts))
            intercepts = EA::nadir_intercepts(zb_objectives, g.fronts.empty() ? std::vector<unsigned int>{}
                                                                                : g.fronts[0]);
        return EA::normalize_objectives(zb_objectives, intercepts);
    }

    void require_enough_members_to_select(unsigned int N_chromosomes) {
        if (N_chromosomes < population)
            throw std::runtime_error("select_population_MO: " + std::to_string(population) +
                                     " survivors requested from a generation of " + std::to_string(N_chromosomes) +
                                     " members");
    }

    // One component per reduced objective of the run, the width of the normalised objectives
    // they are compared with. A member whose reduced vector has grown since start-up (only its
    // first N_robj values count) must not set the dimension: the divisions were chosen for
    // N_robj objectives, and in more dimensions they give combinatorially many directions
    // (2 objectives, 44 divisions and 5 components: 194 580 directions instead of 45).
    void build_reference_vectors() {
        if (reference_vector_divisions > static_cast<unsigned int>(std::numeric_limits<int>::max()))
            throw std::runtime_error("reference_vector_divisions is " + std::to_string(reference_vector_divisions) +
                                     ", above the largest supported value " +
                                     std::to_string(std::numeric_limits<int>::max()));
        const auto obj_dept = static_cast<int>(N_robj);
        reference_vectors = EA::reference_directions_for_selection(obj_dept, static_cast<int>(reference_vector_divisions));
        reference_vectors_divisions = reference_vector_divisions;
    }
};

}  // namespace EA

#endif
