// The puzzle program's run, configured as main() configures it, with and without worker
// threads. Only the report callback differs: printing 501 lines is not what we measure.
//
// Both runs happen inside one benchmark so that their ratio is a counter of one process on
// one machine state; the order alternates between iterations so that neither run always
// profits from the other's warm caches.

#include <benchmark/benchmark.h>

#include <chrono>

#include <ea/genetic.hpp>

#include "encoding.hpp"
#include "program.hpp"

namespace {

// The settings of main(), apart from the silent report and the thread switch.
void configure_as_program(GA& ga, bool multi_threading) {
    nastav_ga(ga);
    ga.multi_threading = multi_threading;
    ga.SO_report_generation = [](int, const Gen_Type&, const Reseni&) {};
}

struct RunResult {
    double seconds;
    bool solved;
};

RunResult run_once(bool multi_threading) {
    const auto start = std::chrono::steady_clock::now();
    GA ga;
    configure_as_program(ga, multi_threading);
    ga.solve();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), ga.last_generation.best_total_cost == 0.0};
}

// Each iteration is one threaded and one single-threaded run; the iteration time is their sum.
void BM_PuzzleRun_ThreadedVsOneThread(benchmark::State& state) {
    double threaded = 0.0;
    double one_thread = 0.0;
    int solved = 0;
    bool threaded_first = true;
    for (auto _ : state) {
        const RunResult a = run_once(threaded_first);
        const RunResult b = run_once(!threaded_first);
        (threaded_first ? threaded : one_thread) += a.seconds;
        (threaded_first ? one_thread : threaded) += b.seconds;
        solved += int(a.solved) + int(b.solved);
        threaded_first = !threaded_first;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["threaded_ms"] = 1e3 * threaded / runs;
    state.counters["one_thread_ms"] = 1e3 * one_thread / runs;
    state.counters["threaded_over_one_thread"] = threaded / one_thread;
    // Both forms must solve the puzzle; a fast run that stopped solving it would be no gain.
    state.counters["solved_fraction"] = solved / (2.0 * runs);
    state.counters["N_threads"] = GA{}.N_threads;
}

BENCHMARK(BM_PuzzleRun_ThreadedVsOneThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one-thread run alone, from a fixed seed so that every iteration (and every build of the
// engine) runs the very same generations: what the engine's own cost per generation shows in.
void BM_PuzzleRun_OneThreadFixedSeed(benchmark::State& state) {
    int generations = 0;
    bool solved = false;
    for (auto _ : state) {
        GA ga;
        configure_as_program(ga, false);
        ga.reseed(20261221);
        ga.solve();
        generations = ga.generation_step;
        solved = ga.last_generation.best_total_cost == 0.0;
    }
    state.counters["generations"] = generations;
    state.counters["solved"] = solved;
}

BENCHMARK(BM_PuzzleRun_OneThreadFixedSeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
