#ifndef EA_GENETIC_HPP
#define EA_GENETIC_HPP

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "callback_slot.hpp"
#include "checkpoint.hpp"
#include "chronometer.hpp"
#include "constrained_ranking.hpp"
#include "constraints.hpp"
#include "costs.hpp"
#include "distribution.hpp"
#include "generation_step.hpp"
#include "many_objective.hpp"
#include "many_objective_stages.hpp"
#include "matrix.hpp"
#include "mode.hpp"
#include "niching.hpp"
#include "normalization.hpp"
#include "pareto.hpp"
#include "production.hpp"
#include "random.hpp"
#include "records.hpp"
#include "reference_directions.hpp"
#include "run_checkpoints.hpp"
#include "run_usage.hpp"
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
    RunUsage usage;                       // evaluations and seconds, for the budgets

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
    // Written into every checkpoint and compared when one is loaded: a name for the problem and
    // its version, so that a file of another program or problem is refused (empty: no name).
    std::string checkpoint_tag;
    // Stops beyond the classic ones, each off by default and tested after the classic ones from
    // generation 1 on (see stop_test.hpp): the best feasible total_cost at or below stop_at_cost
    // (SOGA, IGA; NaN: off), the run's wall-clock seconds, the candidates offered to the
    // evaluator (0: off).
    double stop_at_cost = std::numeric_limits<double>::quiet_NaN();
    double time_budget_seconds = 0.0;
    unsigned long long evaluation_budget = 0;
    // SOGA, IGA: parents are the winners of k-way tournaments over the ranking instead of the
    // rank roulette's draws (0: the roulette), with or without replacement of the contestants.
    unsigned int tournament_size = 0;
    bool tournament_with_replacement = true;

    std::function<void(thisGenerationType&)> calculate_IGA_total_fitness;
    std::function<double(const thisChromosomeType&)> calculate_SO_total_fitness;
    // Brings in the many-objective mode's code when it is set (see callback_slot.hpp).
    CallbackSlot<std::vector<double>(thisChromosomeType&), ManyObjectiveStages<Genetic, GeneType, MiddleCostType>>
        calculate_MO_objectives;
    // A member's constraint violation (0: feasible, else above 0), after its costs; ranks by the
    // feasibility rules (SOGA, IGA) or constrained dominance (NSGA_III). Empty: no constraints.
    // Brings in the ranking by the feasibility rules when it is set (see callback_slot.hpp).
    CallbackSlot<double(const thisChromosomeType&), ConstrainedRanking<GeneType, MiddleCostType>>
        calculate_constraint_violation;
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
    // Brings in the automatic save's code when it is set (see callback_slot.hpp).
    CallbackSlot<void(std::ostream&, const GeneType&, const MiddleCostType&),
                 AutomaticCheckpoints<Genetic, GeneType, MiddleCostType>>
        write_member;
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
        usage.start();
        stall.reset();
        generation_step = -1;
        if (verbose) print_start_banner(*this);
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
    void save_checkpoint(const std::string& path) { checkpoints().save(path); }

    // Replaces the run's state by a saved one, for solve_resume or solve_next_generation to
    // continue. Set the mode, population and callbacks first: a file that is damaged or was
    // written for another mode, population, objective count or checkpoint_tag is refused, and
    // leaves the solver as it was.
    void load_checkpoint(const std::string& path) { checkpoints().load(path); }

    // Continues a loaded run to its stop criteria, as solve does after its first generation.
    StopReason solve_resume() {
        check_settings();
        if (last_generation.chromosomes.empty() || generation_step < 0)
            throw std::runtime_error("solve_resume: there is no run to continue; call load_checkpoint (or "
                                     "solve_init) first");
        // A checkpoint of the run's last generation (checkpoint_every saves after its stop
        // test) has nothing left to continue: one more step would end it later than the run.
        StopReason stop = stall.held(generation_step, generations_so_abs, stop_limits_of(*this), stop_usage());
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
        EA::use_recommended_thread_settings(*this, hardware_threads());
        EA::use_recommended_normalization_settings(*this);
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
    // starts them again. A callback on one of the workers cannot join the pool that runs it.
    void join_workers() {
        if (stages.pool().is_worker_thread())
            throw std::runtime_error("join_workers: called on one of the solver's reusable workers (from a callback "
                                     "during a threaded stage), which cannot join itself; call it on the thread that "
                                     "runs the solver, after solve_next_generation has returned");
        stages.pool().join();
    }

    std::string stop_reason_to_string(StopReason stop) { return stop_reason_text(stop); }

    // What the run has used for its budgets: candidates offered to the evaluator, and seconds.
    unsigned long long evaluation_count() const noexcept { return usage.evaluations; }
    double run_seconds() const { return usage.seconds(); }

    void calculate_N_robj(const thisGenerationType& g) {
        if (g.chromosomes.empty()) throw std::runtime_error("Code should not reach here. A87946516564");
        many_objective.set_reduced_objective_count(survival().reduced_objectives(g.chromosomes[0]).size());
    }

    int get_number_reference_vectors(int N_objectives, int N_divisions) {
        return EA::get_number_reference_vectors(N_objectives, N_divisions);
    }

    Matrix get_reference_vectors() { return many_objective.reference_vectors; }

    static double default_shrink_scale(int n_generation, const Random01& rnd01) {
        return EA::default_shrink_scale(n_generation, rnd01);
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
            many_objective_stages().rank(*this, gen);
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
        if (!stop_seen()) EA::summarize_generation(*this, new_generation);
    }

    void report_generation(const thisGenerationType& new_generation) { loop().report(new_generation); }

    StopReason stop_critera() {
        return stall.after_step(generation_step, is_single_objective(), generations_so_abs, stop_limits_of(*this),
                                user_request_stop, stop_usage());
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
        production().template run_stage<action_function>(StageForm::Sequential, generation, N_add, total_attempts);
    }

    template <RangeAction action_function>
    void static_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        production().template run_stage<action_function>(StageForm::StaticChunks, generation, N_add, total_attempts);
    }

    template <RangeAction action_function>
    void dynamic_thread_action(thisGenerationType& generation, unsigned int N_add, unsigned int& total_attempts) {
        production().template run_stage<action_function>(StageForm::OneTaskPerPlace, generation, N_add, total_attempts);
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
    template <class> friend class RunCheckpoints;
    template <class, class, class> friend class ManyObjectiveStages;

    Production<Genetic> production() { return Production<Genetic>(*this); }
    Survival<Genetic> survival() { return Survival<Genetic>(*this); }
    GenerationLoop<Genetic> loop() { return GenerationLoop<Genetic>(*this); }
    RunCheckpoints<Genetic> checkpoints() { return RunCheckpoints<Genetic>(*this); }

    // Without write_member no save can be made; the settings' check says so.
    void save_checkpoint_if_due(StopReason stop) {
        if (!checkpoint_due(generation_step, checkpoint_every)) return;
        if (const auto* code = write_member.brought_in()) return code->save_if_due(*this, stop);
        throw CheckpointNotWritten(generation_step, stop, checkpoint_settings_fault(*this));
    }

    const auto& constrained_ranking() const {
        return ConstrainedRanking<GeneType, MiddleCostType>::of(calculate_constraint_violation.brought_in());
    }

    const auto& many_objective_stages() const {
        return ManyObjectiveStages<Genetic, GeneType, MiddleCostType>::of(calculate_MO_objectives.brought_in());
    }

    StopUsage stop_usage() const { return {usage.seconds(), usage.evaluations}; }
};

}  // namespace EA

#endif
