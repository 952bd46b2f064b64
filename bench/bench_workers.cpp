// What the opt-in threading settings buy: reusable_workers (workers that live for the run),
// repeatable_threading (a random stream per place), adaptive_threads (only the workers that pay)
// and use_recommended_settings(), which turns them all on.
//
// Every benchmark runs its contenders in turn within each iteration, the first one rotating
// from iteration to iteration, so that a change of the machine's load meets them all alike;
// the counters are medians over the iterations. The iteration time includes a pause of
// 20 ms after each contender.
//
//   ms_evaluations/threads:N  1 ms evaluations (a spin on the steady clock), population 200:
//                             the speedup of both threaded forms with reusable workers over
//                             one thread; built as bench_workers_pagmo, also pagmo 2.18's
//                             thread_bfe on the same evaluations in the same process.
//   cheap_rastrigin           10-D Rastrigin (about 1 µs per evaluation), SBX and polynomial
//                             mutation, population 200: time per generation on 15 threads
//                             with both settings on and with both off, against one thread.
//   puzzle_run                the puzzle program's whole run with both settings on, against
//                             the same run with multi_threading off.
//   repeatability             10 seeded runs at each of N_threads 1, 2 and 15, static and
//                             dynamic, with repeatable_threading on: how many give the digest
//                             of the sequential run.
//   permutation               a 40-city tour on a circle with the ready order crossover and
//                             inversion mutation, population 200: the recommended setup on 15
//                             threads against one thread.
//   defaults_vs_recommended   the specified defaults against the recommended setup, on one
//                             thread and on 15, with the cheap and the 1 ms evaluations: time
//                             per generation.
// Every benchmark with a "recommended" contender runs use_recommended_settings() and then sets
// N_threads to the benchmark's thread count; recommended_places_on_workers is the share of that
// contender's places that adaptive thread use gave to workers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ea/genetic.hpp>

#include "spin_problem.hpp"

#include <ea/operators.hpp>  // the simulated binary crossover and the polynomial mutation
#include "encoding.hpp"
#include "program.hpp"

#ifdef EA_BENCH_WITH_PAGMO
#include <oneapi/tbb/task_arena.h>

#include <pagmo/batch_evaluators/thread_bfe.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>
#endif

namespace {

using Genes = std::vector<double>;
using Random01 = std::function<double(void)>;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

template <class Run>
double seconds_of(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs every contender once per iteration, starting with another one each time, and keeps
// each contender's times.
struct Alternation {
    std::vector<std::string> names;
    std::vector<std::function<void()>> runs;
    std::map<std::string, std::vector<double>> seconds;

    void add(const std::string& name, std::function<void()> run) {
        names.push_back(name);
        runs.push_back(std::move(run));
    }

    double iterate(std::size_t iteration) {
        double total = 0.0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t which = (iteration + k) % runs.size();
            const double s = seconds_of(runs[which]);
            seconds[names[which]].push_back(s);
            total += s;
            // Untimed: threads that the run left spinning (TBB's workers do so for a while
            // after a parallel loop) go to sleep before the next contender starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return total;
    }

    double median_of(const std::string& name) const { return median(seconds.at(name)); }
};

// Where the runs with adaptive thread use made their places, over a benchmark's iterations: the
// decision is visible only through these counts.
struct PlaceShare {
    unsigned long long on_workers = 0;
    unsigned long long on_calling_thread = 0;

    template <class Solver>
    void add(const Solver& ga) {
        on_workers += ga.places_made_on_workers();
        on_calling_thread += ga.places_made_on_calling_thread();
    }
    double on_workers_fraction() const {
        const unsigned long long all = on_workers + on_calling_thread;
        return all == 0 ? 0.0 : static_cast<double>(on_workers) / static_cast<double>(all);
    }
};

// ---- 1 ms evaluations -------------------------------------------------------------------------

constexpr unsigned int kPopulation = 200;
constexpr auto kEvaluationCost = std::chrono::milliseconds(1);
constexpr int kMsGenerationsAfterInit = 1;  // generation 0 and one more: 400 evaluations

using spin_problem::spin_for;
using spin_problem::SpinSolver;

enum class Threads { One, Static, Dynamic };

void configure_ms(SpinSolver& ga, Threads threads, int n_threads) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = threads != Threads::One;
    ga.dynamic_threading = threads == Threads::Dynamic;
    ga.N_threads = threads == Threads::One ? 1 : n_threads;
    ga.reusable_workers = true;
    ga.population = kPopulation;
    ga.crossover_fraction = 1.0;  // a batch of 200 evaluations per generation, as for pagmo
    ga.elite_count = 20;
    ga.mutation_rate = 0.4;
    ga.generation_max = 1 << 30;
    spin_problem::set_spin_callbacks(ga, kEvaluationCost);
}

void run_ms_engine(Threads threads, int n_threads, bool recommended = false, PlaceShare* share = nullptr) {
    SpinSolver ga;
    configure_ms(ga, threads, n_threads);
    if (recommended) {
        ga.use_recommended_settings();
        ga.N_threads = n_threads;
    }
    ga.solve_init();
    for (int g = 0; g < kMsGenerationsAfterInit; ++g) ga.solve_next_generation();
    ga.join_workers();
    if (share) share->add(ga);
}

#ifdef EA_BENCH_WITH_PAGMO
// The same evaluation as a pagmo problem; thread_bfe needs only the basic thread safety that
// a user-defined problem has by default.
struct SpinProblem {
    pagmo::vector_double fitness(const pagmo::vector_double& x) const {
        spin_for(kEvaluationCost);
        return {(x[0] - 0.5) * (x[0] - 0.5) + (x[1] - 0.5) * (x[1] - 0.5)};
    }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const { return {{0.0, 0.0}, {1.0, 1.0}}; }
};

// As many evaluations as the engine's run, in batches of one population each, on an arena of
// n_threads threads (the calling one included, as TBB counts them).
void run_ms_pagmo(int n_threads) {
    static const pagmo::problem problem{SpinProblem{}};
    pagmo::vector_double batch(2 * kPopulation);
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i] = static_cast<double>(i % 97) / 97.0;
    const pagmo::thread_bfe bfe;
    oneapi::tbb::task_arena arena(n_threads);
    arena.execute([&] {
        for (int b = 0; b <= kMsGenerationsAfterInit; ++b) benchmark::DoNotOptimize(bfe(problem, batch));
    });
}
#endif

void BM_MsEvaluations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Alternation contenders;
    PlaceShare share;
    contenders.add("one", [] { run_ms_engine(Threads::One, 1); });
    contenders.add("static", [n] { run_ms_engine(Threads::Static, n); });
    contenders.add("dynamic", [n] { run_ms_engine(Threads::Dynamic, n); });
    contenders.add("recommended", [n, &share] { run_ms_engine(Threads::Dynamic, n, true, &share); });
#ifdef EA_BENCH_WITH_PAGMO
    contenders.add("pagmo_one", [] { run_ms_pagmo(1); });
    contenders.add("pagmo", [n] { run_ms_pagmo(n); });
#endif
    std::size_t iteration = 0;
    for (auto _ : state) state.SetIterationTime(contenders.iterate(iteration++));
    const double one = contenders.median_of("one");
    state.counters["static_speedup"] = one / contenders.median_of("static");
    state.counters["dynamic_speedup"] = one / contenders.median_of("dynamic");
    state.counters["one_thread_ms"] = 1e3 * one;
    state.counters["static_ms"] = 1e3 * contenders.median_of("static");
    state.counters["dynamic_ms"] = 1e3 * contenders.median_of("dynamic");
    state.counters["recommended_speedup"] = one / contenders.median_of("recommended");
    state.counters["recommended_ms"] = 1e3 * contenders.median_of("recommended");
    state.counters["recommended_places_on_workers"] = share.on_workers_fraction();
#ifdef EA_BENCH_WITH_PAGMO
    state.counters["pagmo_one_ms"] = 1e3 * contenders.median_of("pagmo_one");
    state.counters["pagmo_ms"] = 1e3 * contenders.median_of("pagmo");
    const double pagmo_speedup = contenders.median_of("pagmo_one") / contenders.median_of("pagmo");
    state.counters["pagmo_speedup"] = pagmo_speedup;
    state.counters["static_vs_pagmo"] = state.counters["static_speedup"] / pagmo_speedup;
    state.counters["dynamic_vs_pagmo"] = state.counters["dynamic_speedup"] / pagmo_speedup;
    state.counters["recommended_vs_pagmo"] = state.counters["recommended_speedup"] / pagmo_speedup;
#endif
}

// ---- cheap evaluations: 10-D Rastrigin ----------------------------------------------------------

constexpr int kDims = 10;
constexpr double kLower = -5.12, kUpper = 5.12;
using RastriginSolver = EA::Genetic<Genes, double>;

double rastrigin(const Genes& x) {
    double sum = 10.0 * kDims;
    for (double xi : x) sum += xi * xi - 10.0 * std::cos(2.0 * std::acos(-1.0) * xi);
    return sum;
}

// The proportions of the cheap runs (those of the puzzle, scaled), and no stop but the
// benchmark's own loop.
template <class Solver>
void use_cheap_run_proportions(Solver& ga) {
    ga.population = kPopulation;
    ga.elite_count = 20;
    ga.crossover_fraction = 0.8;
    ga.mutation_rate = 0.4;
    ga.generation_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
}

struct ThreadSettings {
    bool multi_threading;
    bool dynamic;
    int threads;
    bool both_settings;
    bool recommended = false;  // use_recommended_settings(), then N_threads = threads
    bool repeatable = false;   // repeatable_threading alone
};

void configure_rastrigin(RastriginSolver& ga, const ThreadSettings& t) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = t.multi_threading;
    ga.dynamic_threading = t.dynamic;
    ga.N_threads = t.threads;
    ga.reusable_workers = t.both_settings;
    ga.repeatable_threading = t.both_settings;
    ga.idle_delay_us = 1;
    use_cheap_run_proportions(ga);
    ga.init_genes = [](Genes& x, const Random01& rnd01) {
        x.resize(kDims);
        for (double& xi : x) xi = kLower + (kUpper - kLower) * rnd01();
    };
    ga.eval_solution = [](const Genes& x, double& value) {
        value = rastrigin(x);
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, kLower, kUpper, 15.0, 0.5);
    };
    ga.mutate = [](const Genes& x, const Random01& rnd01, double) {
        return EA::polynomial_mutation(x, rnd01, kLower, kUpper, 20.0, 1.0 / static_cast<double>(x.size()));
    };
    ga.calculate_SO_total_fitness = [](const RastriginSolver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int, const RastriginSolver::thisGenerationType&, const Genes&) {};
    if (t.repeatable) ga.repeatable_threading = true;
    if (t.recommended) {
        ga.use_recommended_settings();
        ga.N_threads = t.threads;
    }
}

constexpr int kCheapGenerations = 40;

// The time per generation of a run of kCheapGenerations after generation 0.
void run_rastrigin(const ThreadSettings& t, PlaceShare* share = nullptr) {
    RastriginSolver ga;
    configure_rastrigin(ga, t);
    ga.reseed(7);
    ga.solve_init();
    for (int g = 0; g < kCheapGenerations; ++g) ga.solve_next_generation();
    ga.join_workers();
    if (share) share->add(ga);
}

void BM_CheapRastrigin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Alternation contenders;
    contenders.add("one", [] { run_rastrigin({false, true, 1, false}); });
    contenders.add("static_on", [n] { run_rastrigin({true, false, n, true}); });
    contenders.add("dynamic_on", [n] { run_rastrigin({true, true, n, true}); });
    contenders.add("static_off", [n] { run_rastrigin({true, false, n, false}); });
    contenders.add("dynamic_off", [n] { run_rastrigin({true, true, n, false}); });
    contenders.add("one_repeatable", [] { run_rastrigin({false, true, 1, false, false, true}); });
    PlaceShare share;
    contenders.add("recommended", [n, &share] { run_rastrigin({true, true, n, true, true}, &share); });
    std::size_t iteration = 0;
    for (auto _ : state) state.SetIterationTime(contenders.iterate(iteration++));
    const double generations = kCheapGenerations + 1;
    const double one = contenders.median_of("one");
    state.counters["one_thread_us_per_gen"] = 1e6 * one / generations;
    state.counters["recommended_over_one_repeatable"] =
        contenders.median_of("recommended") / contenders.median_of("one_repeatable");
    state.counters["recommended_places_on_workers"] = share.on_workers_fraction();
    for (const char* name : {"static_on", "dynamic_on", "static_off", "dynamic_off", "one_repeatable", "recommended"}) {
        state.counters[std::string(name) + "_us_per_gen"] = 1e6 * contenders.median_of(name) / generations;
        state.counters[std::string(name) + "_over_one"] = contenders.median_of(name) / one;
    }
}

// ---- the puzzle program ----------------------------------------------------------------------

enum class PuzzleSetup { OneThread, BothOn, Recommended };

bool solved_puzzle(PuzzleSetup setup, PlaceShare* share = nullptr) {
    GA ga;
    nastav_ga(ga);
    ga.SO_report_generation = [](int, const Gen_Type&, const Reseni&) {};
    if (setup == PuzzleSetup::Recommended) {
        ga.use_recommended_settings();  // as the program's --recommended does
    } else {
        ga.multi_threading = setup == PuzzleSetup::BothOn;
        ga.reusable_workers = true;
        ga.repeatable_threading = true;
    }
    ga.solve();
    if (share) share->add(ga);
    return ga.last_generation.best_total_cost == 0.0;
}

void BM_PuzzleRun(benchmark::State& state) {
    Alternation contenders;
    int solved = 0;
    int solved_recommended = 0;
    contenders.add("both_on", [&solved] { solved += solved_puzzle(PuzzleSetup::BothOn); });
    contenders.add("one", [&solved] { solved += solved_puzzle(PuzzleSetup::OneThread); });
    PlaceShare share;
    contenders.add("recommended", [&solved_recommended, &share] {
        solved_recommended += solved_puzzle(PuzzleSetup::Recommended, &share);
    });
    std::size_t iteration = 0;
    for (auto _ : state) state.SetIterationTime(contenders.iterate(iteration++));
    state.counters["both_on_ms"] = 1e3 * contenders.median_of("both_on");
    state.counters["one_thread_ms"] = 1e3 * contenders.median_of("one");
    state.counters["recommended_ms"] = 1e3 * contenders.median_of("recommended");
    state.counters["both_on_over_one"] = contenders.median_of("both_on") / contenders.median_of("one");
    state.counters["recommended_over_one"] = contenders.median_of("recommended") / contenders.median_of("one");
    state.counters["solved_fraction"] = solved / (2.0 * static_cast<double>(state.iterations()));
    state.counters["recommended_solved_fraction"] = solved_recommended / static_cast<double>(state.iterations());
    state.counters["recommended_places_on_workers"] = share.on_workers_fraction();
    state.counters["N_threads"] = GA{}.N_threads;
}

// ---- repeatability -----------------------------------------------------------------------------

// Every generation's summary, the last generation's genes and its ranking, as exact text.
std::string digest_of(const RastriginSolver& ga) {
    std::ostringstream out;
    out << std::hexfloat;
    for (const auto& summary : ga.generations_so_abs) out << summary.best_total_cost << ' ' << summary.average_cost << ';';
    for (const auto& X : ga.last_generation.chromosomes)
        for (double gene : X.genes) out << gene << ',';
    for (int i : ga.last_generation.sorted_indices) out << i << ',';
    return out.str();
}

std::string seeded_digest(const ThreadSettings& t, bool repeatable) {
    RastriginSolver ga;
    configure_rastrigin(ga, t);
    ga.repeatable_threading = repeatable;
    ga.generation_max = 30;
    ga.reseed(2024);
    ga.solve();
    return digest_of(ga);
}

void BM_Repeatability(benchmark::State& state) {
    int equal = 0, runs = 0;
    std::set<std::string> digests_off;
    for (auto _ : state) {
        const std::string sequential = seeded_digest({false, true, 1, false}, true);
        equal = runs = 0;
        for (int run = 0; run < 10; ++run)
            for (const int n : {1, 2, 15})
                for (const bool dynamic : {false, true})
                    for (const bool reusable : {false, true}) {
                        ++runs;
                        equal += seeded_digest({true, dynamic, n, reusable}, true) == sequential;
                    }
        // For contrast: the same runs on 15 threads without the setting.
        for (int run = 0; run < 10; ++run) digests_off.insert(seeded_digest({true, true, 15, false}, false));
    }
    state.counters["runs"] = runs;
    state.counters["equal_to_sequential"] = equal;
    state.counters["distinct_digests_setting_off_of_10"] = static_cast<double>(digests_off.size());
}


// ---- a cheap permutation problem: a 40-city tour ------------------------------------------------

constexpr int kCities = 40;
using Tour = std::vector<int>;
using TourSolver = EA::Genetic<Tour, double>;

// The cities stand on a circle; the shortest tour visits them in order.
double tour_length(const Tour& tour) {
    const double step = 2.0 * std::acos(-1.0) / kCities;
    double length = 0.0;
    for (std::size_t i = 0; i < tour.size(); ++i) {
        const double a = step * tour[i];
        const double b = step * tour[(i + 1) % tour.size()];
        length += std::hypot(std::cos(a) - std::cos(b), std::sin(a) - std::sin(b));
    }
    return length;
}

constexpr int kTourGenerations = 100;

void run_tour(bool recommended, int threads, PlaceShare* share = nullptr) {
    TourSolver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = false;
    use_cheap_run_proportions(ga);
    ga.init_genes = [](Tour& tour, const Random01& rnd01) {
        tour.resize(kCities);
        EA::init_random_permutation(tour, rnd01);
    };
    ga.eval_solution = [](const Tour& tour, double& length) {
        length = tour_length(tour);
        return true;
    };
    ga.crossover = [](const Tour& a, const Tour& b, const Random01& rnd01) { return EA::order_crossover(a, b, rnd01); };
    ga.mutate = [](const Tour& tour, const Random01& rnd01, double) { return EA::inversion_mutation(tour, rnd01); };
    ga.calculate_SO_total_fitness = [](const TourSolver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int, const TourSolver::thisGenerationType&, const Tour&) {};
    if (recommended) {
        ga.use_recommended_settings();
        ga.N_threads = threads;
    }
    ga.reseed(11);
    ga.solve_init();
    for (int g = 0; g < kTourGenerations; ++g) ga.solve_next_generation();
    ga.join_workers();
    if (share) share->add(ga);
}

void BM_Permutation(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Alternation contenders;
    contenders.add("one", [] { run_tour(false, 1); });
    PlaceShare share;
    contenders.add("recommended", [n, &share] { run_tour(true, n, &share); });
    std::size_t iteration = 0;
    for (auto _ : state) state.SetIterationTime(contenders.iterate(iteration++));
    const double generations = kTourGenerations + 1;
    state.counters["one_thread_us_per_gen"] = 1e6 * contenders.median_of("one") / generations;
    state.counters["recommended_us_per_gen"] = 1e6 * contenders.median_of("recommended") / generations;
    state.counters["recommended_over_one"] = contenders.median_of("recommended") / contenders.median_of("one");
    state.counters["recommended_places_on_workers"] = share.on_workers_fraction();
}

// ---- the specified defaults against the recommended setup -----------------------------------------

// The specified defaults: worker threads on, one thread per new candidate, a 1 ms poll.
template <class Solver>
void use_specified_threading(Solver& ga, int threads) {
    ga.multi_threading = true;
    ga.dynamic_threading = true;
    ga.N_threads = threads;
    ga.reusable_workers = false;
    ga.repeatable_threading = false;
    ga.adaptive_threads = false;
    ga.idle_delay_us = 1000;
}

template <class Solver>
void use_setup(Solver& ga, bool recommended, int threads) {
    if (recommended) {
        ga.use_recommended_settings();
        ga.N_threads = threads;
    } else {
        use_specified_threading(ga, threads);
    }
}

constexpr int kTableCheapGenerations = 10;

void BM_DefaultsVsRecommended(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Alternation contenders;
    for (const bool recommended : {false, true})
        for (const int threads : {1, n}) {
            const std::string setup = std::string(recommended ? "recommended_" : "defaults_") + std::to_string(threads);
            contenders.add(setup + "_cheap", [recommended, threads] {
                RastriginSolver ga;
                configure_rastrigin(ga, {false, true, 1, false});
                use_setup(ga, recommended, threads);
                ga.reseed(7);
                ga.solve_init();
                for (int g = 0; g < kTableCheapGenerations; ++g) ga.solve_next_generation();
                ga.join_workers();
            });
            contenders.add(setup + "_ms", [recommended, threads] {
                SpinSolver ga;
                configure_ms(ga, Threads::One, 1);
                use_setup(ga, recommended, threads);
                ga.solve_init();
                for (int g = 0; g < kMsGenerationsAfterInit; ++g) ga.solve_next_generation();
                ga.join_workers();
            });
        }
    std::size_t iteration = 0;
    for (auto _ : state) state.SetIterationTime(contenders.iterate(iteration++));
    for (const std::string& name : contenders.names) {
        const bool cheap = name.size() > 6 && name.compare(name.size() - 6, 6, "_cheap") == 0;
        const double generations = 1 + (cheap ? kTableCheapGenerations : kMsGenerationsAfterInit);
        state.counters[name + "_ms_per_gen"] = 1e3 * contenders.median_of(name) / generations;
    }
}

}  // namespace

BENCHMARK(BM_MsEvaluations)
    ->Name("ms_evaluations")
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheapRastrigin)
    ->Name("cheap_rastrigin")
    ->ArgName("threads")
    ->Arg(15)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuzzleRun)->Name("puzzle_run")->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeatability)->Name("repeatability")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Permutation)
    ->Name("permutation")
    ->ArgName("threads")
    ->Arg(15)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultsVsRecommended)
    ->Name("defaults_vs_recommended")
    ->ArgName("threads")
    ->Arg(15)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
