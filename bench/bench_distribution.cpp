// Speedup of the static and the dynamic distribution form over one thread, on a problem whose
// evaluation costs about a millisecond of real work.
//
// One measured run is generation 0 (64 evaluations) and three further generations (51
// children each): 217 evaluations, about 217 ms on one thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <ea/genetic.hpp>

#include "spin_problem.hpp"

namespace {

using Solver = spin_problem::SpinSolver;

constexpr unsigned int population = 64;
constexpr double crossover_fraction = 0.8;
constexpr int generations_after_init = 3;
constexpr auto evaluation_cost = std::chrono::milliseconds(1);

enum class Form { OneThread, Static, Dynamic };

void configure(Solver& ga, Form form, int n_threads, long idle_delay_us) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = form != Form::OneThread;
    ga.dynamic_threading = form == Form::Dynamic;
    ga.N_threads = form == Form::OneThread ? 1 : n_threads;
    ga.idle_delay_us = idle_delay_us;
    ga.verbose = false;
    ga.population = population;
    ga.elite_count = static_cast<int>(population / 2);
    ga.crossover_fraction = crossover_fraction;
    ga.mutation_rate = 0.4;
    ga.generation_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;

    spin_problem::set_spin_callbacks(ga, evaluation_cost);
}

double run_seconds(Form form, int n_threads, long idle_delay_us) {
    const auto start = std::chrono::steady_clock::now();
    Solver ga;
    configure(ga, form, n_threads, idle_delay_us);
    ga.solve_init();
    for (int g = 0; g < generations_after_init; ++g) ga.solve_next_generation();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The one-thread time every speedup is taken against: the fastest of three runs, measured
// once per process.
double one_thread_seconds() {
    static const double seconds = [] {
        double best = run_seconds(Form::OneThread, 1, 0);
        for (int i = 0; i < 2; ++i) best = std::min(best, run_seconds(Form::OneThread, 1, 0));
        return best;
    }();
    return seconds;
}

// The longest chain of evaluations one slot runs in a stage of n places, by the rules of the
// form: the static form gives every slot n / N_threads places and the last slot the rest,
// the dynamic form hands places out one by one.
unsigned int longest_chain(Form form, unsigned int n, unsigned int n_threads) {
    if (form == Form::OneThread || n_threads <= 1) return n;
    if (form == Form::Dynamic) return (n + n_threads - 1) / n_threads;
    const unsigned int chunk = std::max(n / n_threads, 1u);
    const unsigned int before_last = std::min(n, chunk * (n_threads - 1));
    return std::max(std::min(chunk, n), n - before_last);
}

// The speedup the form could reach if starting threads and waiting cost nothing.
double speedup_bound(Form form, unsigned int n_threads) {
    const auto children = static_cast<unsigned int>(crossover_fraction * population + 0.5);
    const unsigned int serial = population + generations_after_init * children;
    const unsigned int chain =
        longest_chain(form, population, n_threads) + generations_after_init * longest_chain(form, children, n_threads);
    return static_cast<double>(serial) / chain;
}

void BM_Distribution(benchmark::State& state, Form form, int n_threads, long idle_delay_us) {
    const double baseline = one_thread_seconds();
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = run_seconds(form, n_threads, idle_delay_us);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["speedup"] = baseline * static_cast<double>(state.iterations()) / total;
    state.counters["speedup_bound"] = speedup_bound(form, static_cast<unsigned int>(n_threads));
}

void register_case(const std::string& name, Form form, int n_threads, long idle_delay_us) {
    benchmark::RegisterBenchmark(name.c_str(), BM_Distribution, form, n_threads, idle_delay_us)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // On a two-core machine "all hardware threads" is the two-thread case; it is run once.
    const int all_threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<int> thread_counts{2};
    if (all_threads > 2) thread_counts.push_back(all_threads);

    register_case("one_thread", Form::OneThread, 1, 0);
    for (const long idle_delay_us : {1L, 1000L})
        for (const int n : thread_counts)
            for (const Form form : {Form::Static, Form::Dynamic})
                register_case(std::string(form == Form::Static ? "static" : "dynamic") + "/threads:" +
                                  std::to_string(n) + "/idle_us:" + std::to_string(idle_delay_us),
                              form, n, idle_delay_us);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
