#ifndef EA_GENETIC_HPP
#define EA_GENETIC_HPP

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "checkpoint.hpp"
#include "chronometer.hpp"
#include "costs.hpp"
#include "distribution.hpp"
#include "generation_step.hpp"
#include "many_objective.hpp"
#include "matrix.hpp"
#include "mode.hpp"
#include "niching.hpp"
#include "normalization.hpp"
#include "pareto.hpp"
#include "production.hpp"
#include "random.hpp"
#include "records.hpp"
#include "reference_directions.hpp"
#include "settings_check.hpp"
#include "single_objective.hpp"
#include "stage_runner.hpp"
#include "step_stop.hpp"
#include "stop_test.hpp"
#include "survival.hpp"
#include "verbose_log.hpp"
#include "workers.hpp"

namespace EA {

// The solver. Configure it through its public settings and callback slots, then call solve()
// (or solve_init() followed by solve_next_generation() in a loop of your own).
//
// The class holds the settings, the slots, the results and the public calls; every concern of a
// run lives in a collaborator of its own, which the protected steps forward to: the settings
// check, the stop test, the making of candidates and the stages that run it, the ranking and
// survival of both families of modes, the many-objective memory, the generation loop and the
// checkpoints.
template <typename GeneType, typename MiddleCostType>
class Genetic {
public:
    using thisChromosomeType = ChromosomeType<GeneType, MiddleCostType>;
    using thisGenerationType = GenerationType<GeneType, MiddleCostType>;
    using thisGenSOAbs = GenerationType_SO_abstract<GeneType, MiddleCostType>;
    using Random01 = std::function<double(void)>;

private:
    // The hardware threads the system reports, 8 when it reports none.
    static int hardware_threads() {
        const auto reported = static_cast<int>(std::thread::hardware_concurrency());
        return reported == 0 ? 8 : reported;
    }

    std::mt19937_64 rng;
    StopTest stall;                       // average_stall_count, best_stall_count
    ManyObjectiveMemory many_objective;   // N_robj, the ideal and extreme points, the directions
    StepStop step_stop;                   // what the step in progress (or the last one) made of the stop request
    StageRunner stages;                   // the workers and the place streams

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
    // NSGA_III: Classic normalises in the units of the objectives; UnitFree in a frame that does
    // not depend on their units or order, with intercepts bounded by the worst point seen.
    NormalizationMethod normalization_method = NormalizationMethod::Classic;
    // NSGA_III with UnitFree: how near an axis a member must lie to stand for its extreme
    // point, as a fraction of the front's extent on each of the other axes.
    double relative_extreme_point_tolerance = 0.03;
    // NSGA_III: directions of equal smallest niche count are served in random order instead of
    // lowest index first, so that the order of the objectives does not decide between them.
    bool random_niche_ties = false;
    bool multi_threading = true;
    bool dynamic_threading = true;
    int N_threads = hardware_threads();
    // Atomic so that a callback on a worker thread, or another thread, may ask for a stop;
    // it still reads and assigns like a bool.
    std::atomic<bool> user_request_stop{false};
    long idle_delay_us = 1000;
    bool use_quick_sort = true;
    // Threaded stages run on workers that live for the whole run (see join_workers).
    bool reusable_workers = false;
    // Every place of a stage draws from a stream of its own: threaded runs repeat.
    bool repeatable_threading = false;
    // Each threaded stage wakes only the workers that pay, from none to N_threads - 1, and the
    // calling thread makes places too (see the guide's section on adaptive thread use).
    bool adaptive_threads = false;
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
        const JoinWorkersOnExit end_of_run(stages.pool());
        solve_init();
        // A stopped generation 0 is no start to go on from, whatever the flag says by now.
        StopReason stop = step_stop.stopped() ? StopReason::UserRequest : StopReason::Undefined;
        while (stop == StopReason::Undefined) stop = solve_next_generation();
        show_stop_reason(stop);
        return stop;
    }

    void solve_init() {
        check_settings();
        stall.reset();
        generation_step = -1;
        if (verbose) print_start_banner();
        const StepScope step(step_stop);
        Chronometer timer;
        timer.tic();
        loop().first_generation(timer);
    }

    StopReason solve_next_generation() {
        Chronometer timer;
        timer.tic();
        {
            const StepScope step(step_stop);
            if (!loop().next_generation(timer)) return StopReason::UserRequest;
        }
        const StopReason stop = stop_critera();
        save_checkpoint_if_due(stop);
        return stop;
    }

    // Writes the run's state after its last whole generation; see load_checkpoint. Refused
    // during a step (from a callback): the step's members are then half made or moved away.
    void save_checkpoint(const std::string& path) {
        if (step_stop.in_step())
            throw std::runtime_error("save_checkpoint: called during a generation step (from a callback?), when "
                                     "the solver holds no whole generation; save between two steps, or set "
                                     "checkpoint_every to save after every checkpoint_every-th generation");
        EA::write_checkpoint(path, checkpoint_state(), write_member);
    }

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
        StopReason stop = stall.held(generation_step, stop_limits());
        while (stop == StopReason::Undefined) stop = solve_next_generation();
        show_stop_reason(stop);
        return stop;
    }

    // Turns on every opt-in setting that the project's benchmarks and studies show to pay, and
    // nothing that describes the problem (population, rates, elites, stop settings, callbacks):
    // workers that live for the run, a random stream per place, the dynamic form on every
    // hardware thread, adaptive thread use, and in NSGA_III the unit-free normalisation with
    // random niche ties. Settings assigned afterwards win. The guide's table lists what each
    // one buys.
    void use_recommended_settings() {
        multi_threading = true;
        dynamic_threading = true;
        N_threads = hardware_threads();
        reusable_workers = true;
        repeatable_threading = true;
        adaptive_threads = true;
        // No unit or order of the objectives decides the frame; DTLZ5 and DTLZ7 gain most.
        normalization_method = NormalizationMethod::UnitFree;
        // Nor the order of the directions, which would otherwise favour those next to the first axis.
        random_niche_ties = true;
    }

    // Where adaptive_threads made the run's places: on workers, or on the calling thread.
    unsigned long long places_made_on_workers() const noexcept {
        return stages.thread_use().places_made_on_workers();
    }
    unsigned long long places_made_on_calling_thread() const noexcept {
        return stages.thread_use().places_made_on_calling_thread();
    }

    // Ends the reusable workers; solve() and the destructor do it themselves, a loop of your
    // own over solve_next_generation calls it when the run is over. The next threaded stage
    // starts them again.
    void join_workers() { stages.pool().join(); }

    std::string stop_reason_to_string(StopReason stop) { return stop_reason_text(stop); }

    void calculate_N_robj(const thisGenerationType& g) {
        if (g.chromosomes.empty()) throw std::runtime_error("Code should not reach here. A87946516564");
        many_objective.set_reduced_objective_count(survival().reduced_objectives(g.chromosomes[0]).size());
    }

    int get_number_reference_vectors(int N_objectives, int N_divisions) {
        return EA::get_number_reference_vectors(N_objectives, N_divisions);
    }

    Matrix get_reference_vectors() { return many_objective.reference_vectors; }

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

    // ---- the steps of a run, each forwarded to the collaborator that owns its concern ----------
    // Called on their own, the stages that do nothing on a stop request read the flag afresh;
    // within a step they see the step's latched verdict (see step_stop.hpp).

    double random01() { return locked_uniform01(rng); }

    // A draw on the calling thread between stages. With per-place streams no worker ever draws
    // from the engine, so these draws need no lock; otherwise they take it as every draw does.
    double calling_thread_draw() { return repeatable_threading ? unlocked_uniform01(rng) : random01(); }

    // The measurements and decisions of adaptive_threads (tests inject costs or force counts).
    ThreadUse& thread_use() noexcept { return stages.thread_use(); }
    bool stop_seen() { return step_stop.seen(user_request_stop); }
    bool is_single_objective() { return EA::is_single_objective(problem_mode); }
    bool is_interactive() { return EA::is_interactive(problem_mode); }
    void check_settings() { EA::check_settings(*this); }

    void rank_population(thisGenerationType& gen) {
        if (stop_seen()) return;
        if (is_single_objective())
            rank_population_SO(gen);
        else
            rank_population_MO(gen);
    }

    void select_population(const thisGenerationType& g, thisGenerationType& g2) {
        if (step_stop.seen_before_commit(user_request_stop)) return;
        if (is_single_objective())
            select_population_SO(g, g2);
        else
            select_population_MO(g, g2);
    }

    void transfer(thisGenerationType& new_generation) {
        if (!stop_seen()) loop().transfer(new_generation);
    }

    void finalize_objectives(thisGenerationType& g) {
        if (!stop_seen()) EA::finalize_objectives(*this, g);
    }

    void finalize_generation(thisGenerationType& new_generation) {
        if (!stop_seen() && is_single_objective()) EA::summarize_costs(new_generation);
    }

    void report_generation(const thisGenerationType& new_generation) {
        if (is_single_objective())
            SO_report_generation(generation_step, new_generation,
                                 new_generation.chromosomes[new_generation.best_chromosome_index].genes);
        else
            MO_report_generation(generation_step, new_generation, new_generation.fronts[0]);
    }

    StopReason stop_critera() {
        return stall.after_step(generation_step, is_single_objective(), generations_so_abs, stop_limits(),
                                user_request_stop);
    }

    void show_stop_reason(StopReason stop) {
        if (verbose) verbose_lines("Stop criteria: ", stop_reason_to_string(stop), "\n", banner(), "\n");
    }

    void rank_population_SO(thisGenerationType& gen) { survival().rank_SO(gen); }

    void quicksort_indices_SO(std::vector<int>& array_indices, const thisGenerationType& gen, int left, int right) {
        EA::quicksort_indices_SO(array_indices, [&gen](int m) { return gen.chromosomes[m].total_cost; }, left, right);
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
        const SurvivorPlan plan = survival().survivors_SO(g);
        Survival<Genetic>::copy_survivors(plan, g, g2);
        if (!plan.whole && verbose) verbose_lines("Selection done.\n");
    }

    void init_population(thisGenerationType& generation0) { production().init_population(generation0); }

    bool init_population_try(thisGenerationType& generation0, thisChromosomeType& X, int index) {
        return production().offer(generation0, X, index);
    }

    void init_population_range(thisGenerationType* p_generation0, int index_from, int index_to,
                               unsigned int* attemps, std::atomic<bool>& active_thread) {
        production().make_initial_places(*p_generation0, index_from, index_to, attemps);
        active_thread.store(false);
    }

    void crossover_and_mutation(thisGenerationType& new_generation) {
        if (!stop_seen()) production().crossover_and_mutation(new_generation);
    }

    void crossover_and_mutation_range(thisGenerationType* p_new_generation, int x_index_begin, int x_index_end,
                                      unsigned int* attemps, std::atomic<bool>& active_thread) {
        production().make_children(*p_new_generation, x_index_begin, x_index_end, attemps);
        active_thread.store(false);
    }

    template <RangeAction action_function>
    void sequential_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        run_stage<action_function>(StageForm::Sequential, generation, N_add, total_attempts);
    }

    template <RangeAction action_function>
    void static_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        run_stage<action_function>(StageForm::StaticChunks, generation, N_add, total_attempts);
    }

    template <RangeAction action_function>
    void dynamic_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        run_stage<action_function>(StageForm::OneTaskPerPlace, generation, N_add, total_attempts);
    }

    void idle() { EA::idle_wait(custom_refresh, idle_delay_us); }

    std::vector<std::vector<double>> generate_integerReferenceVectors(int dept, int N_division) {
        return EA::generate_integerReferenceVectors(dept, N_division);
    }

    Matrix generate_referenceVectors(int dept, int N_division) { return EA::generate_referenceVectors(dept, N_division); }

    bool dominates(const thisChromosomeType& a, const thisChromosomeType& b) {
        return EA::dominates(a.objectives, b.objectives);
    }

    void rank_population_MO(thisGenerationType& gen) { survival().rank_MO(gen); }

    void update_ideal_objectives(const thisGenerationType& g, bool reset) {
        if (stop_seen()) return;
        if (is_single_objective()) throw std::runtime_error("Wrong code A0812473247.");
        survival().update_ideal(g, reset);
    }

    void scalarize_objectives(const Matrix& reduced_objectives) {
        EA::scalarize_objectives(reduced_objectives, many_objective.ideal_objectives, many_objective.extreme_objectives,
                                 many_objective.scalarized_objectives_min, extreme_point_tolerance);
    }

    void build_hyperplane_intercepts(std::vector<double>& xinv) { many_objective.hyperplane_intercepts(xinv); }

    template <typename T>
    unsigned int index_of_min(const std::vector<T>& v) {
        return EA::index_of_min(v);
    }

    void associate_to_references(const thisGenerationType& /*gen: its members are the rows of norm_objectives*/,
                                 const Matrix& norm_objectives, std::vector<unsigned int>& associated_ref_vector,
                                 std::vector<double>& distance_ref_vector, std::vector<unsigned int>& niche_count,
                                 Matrix& distances) {
        EA::associate_to_references(norm_objectives, many_objective.reference_vectors, associated_ref_vector,
                                    distance_ref_vector, niche_count, distances);
    }

    void select_population_MO(const thisGenerationType& g, thisGenerationType& g2) {
        update_ideal_objectives(g, false);
        if (generation_step <= 0) {
            g2 = g;
            return;
        }
        g2.chromosomes.clear();
        Survival<Genetic>::copy_survivors(survival().survivors_MO(g), g, g2);
    }

private:
    template <class> friend class Production;
    template <class> friend class Survival;
    template <class> friend class GenerationLoop;

    Production<Genetic> production() { return Production<Genetic>(*this); }
    Survival<Genetic> survival() { return Survival<Genetic>(*this); }
    GenerationLoop<Genetic> loop() { return GenerationLoop<Genetic>(*this); }

    StopLimits stop_limits() const {
        return {generation_max, average_stall_max, best_stall_max, tol_stall_average, tol_stall_best};
    }

    StageSettings stage_settings() {
        return {multi_threading,      dynamic_threading, N_threads,        is_interactive(), reusable_workers,
                repeatable_threading, idle_delay_us,     adaptive_threads, verbose};
    }

    // Runs a range action over the places of a stage in the form the settings choose.
    template <RangeAction action_function>
    void distribute(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        // The settings check saw the thread count when the run started; a count changed since
        // then is checked here, before the stage it would run.
        if (N_threads < 1)
            throw std::runtime_error("N_threads is " + std::to_string(N_threads) +
                                     " (changed since the run started); it must be at least 1");
        stages.begin_stage(repeatable_threading, [this] { return calling_thread_draw(); });
        run_stage<action_function>(stages.settle_form(stage_settings(), N_add), generation, N_add, total_attempts);
    }

    template <RangeAction action_function>
    void run_stage(StageForm form, thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        auto action = [this, &generation](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            (this->*action_function)(&generation, first, last, attempts, busy);
        };
        auto wait = [this] { idle(); };
        auto refresh = [this] {
            if (custom_refresh) custom_refresh();
        };
        auto stop = [this] { return stop_seen(); };
        const StageCalls calls{action, wait, refresh, stop};
        if (form == StageForm::Sequential) return stages.run_sequentially_here(N_add, total_attempts, calls);
        // Value-initialised candidates for the workers to overwrite.
        const std::size_t offset = generation.chromosomes.size();
        generation.chromosomes.resize(offset + N_add);
        stages.run_threaded(form, stage_settings(), static_cast<int>(offset), N_add, total_attempts, calls);
    }

    // The draws of one place of the running stage, for the engine and for the callbacks.
    auto place_random(std::size_t place) {
        return stages.place_random(place, [this] { return random01(); });
    }

    void print_start_banner() {
        verbose_lines(banner(), "\n", "*             GA started             *\n", banner(), "\n",  //
                      "population: ", population, "\n", "elite_count: ", elite_count, "\n",            //
                      "crossover_fraction: ", crossover_fraction, "\n", "mutation_rate: ", mutation_rate, "\n",
                      banner(), "\n");
    }

    // Called after a step that finished its generation (a stopped step returns before).
    void save_checkpoint_if_due(StopReason stop) {
        if (checkpoint_every <= 0 || generation_step <= 0 || generation_step % checkpoint_every != 0) return;
        try {
            check_checkpoint_settings(*this);
            save_checkpoint(checkpoint_path);
        } catch (const std::exception& e) {
            throw CheckpointNotWritten(generation_step, stop, e.what());
        }
    }

    CheckpointState<GeneType, MiddleCostType> checkpoint_state() {
        CheckpointState<GeneType, MiddleCostType> s;
        s.problem_mode = problem_mode;
        s.population = population;
        s.N_robj = many_objective.N_robj;
        s.generation_step = generation_step;
        s.average_stall_count = stall.average_stall_count;
        s.best_stall_count = stall.best_stall_count;
        {
            std::lock_guard<std::mutex> lock(mtx_rand);
            s.rng = rng;
        }
        s.ideal_objectives = many_objective.ideal_objectives;
        s.extreme_objectives = many_objective.extreme_objectives;
        s.scalarized_objectives_min = many_objective.scalarized_objectives_min;
        s.reference_vector_divisions = reference_vector_divisions;
        s.chosen_divisions = many_objective.chosen_divisions;
        s.divisions_chosen_for = many_objective.divisions_chosen_for;
        s.reference_vectors = many_objective.reference_vectors;
        s.reference_vectors_divisions = many_objective.reference_vectors_divisions;
        s.generations_so_abs = generations_so_abs;
        s.last_generation = last_generation;
        return s;
    }

    // Moves only, so that a checked state is taken whole.
    void restore_checkpoint_state(CheckpointState<GeneType, MiddleCostType>&& s) {
        many_objective.N_robj = s.N_robj;
        generation_step = s.generation_step;
        stall.average_stall_count = s.average_stall_count;
        stall.best_stall_count = s.best_stall_count;
        {
            std::lock_guard<std::mutex> lock(mtx_rand);
            rng = s.rng;
        }
        many_objective.ideal_objectives = std::move(s.ideal_objectives);
        many_objective.extreme_objectives = std::move(s.extreme_objectives);
        many_objective.scalarized_objectives_min = std::move(s.scalarized_objectives_min);
        reference_vector_divisions = s.reference_vector_divisions;
        many_objective.chosen_divisions = s.chosen_divisions;
        many_objective.divisions_chosen_for = s.divisions_chosen_for;
        many_objective.reference_vectors = std::move(s.reference_vectors);
        many_objective.reference_vectors_divisions = s.reference_vectors_divisions;
        generations_so_abs = std::move(s.generations_so_abs);
        last_generation = std::move(s.last_generation);
    }

    // The stored members' objective count against what this solver's callbacks give for the
    // first of them (calculate_MO_objectives and distribution_objective_reductions run once).
    std::string checkpoint_objective_count_mismatch(const CheckpointState<GeneType, MiddleCostType>& s) {
        thisChromosomeType X = s.last_generation.chromosomes[0];
        X.objectives = calculate_MO_objectives(X);
        const std::size_t reduced = survival().reduced_objectives(X).size();
        const std::size_t stored = s.last_generation.chromosomes[0].objectives.size();
        if (X.objectives.size() == stored && reduced == s.N_robj) return {};
        return "the checkpoint is of a run with " + std::to_string(stored) + " objectives and " +
               std::to_string(s.N_robj) + " reduced objectives, but this solver's callbacks give " +
               std::to_string(X.objectives.size()) + " and " + std::to_string(reduced) + " for its first member";
    }
};

}  // namespace EA

#endif
