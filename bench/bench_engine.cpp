// The engine's own cost of one single-objective generation on the calling thread.
//
// The problem is deliberately almost free (four doubles, a sum of squares), so what is timed
// is the engine: copying the previous generation, breeding through the callbacks and the
// locked random source, the two rankings, the selection chances and the roulette survivor
// draw. The proportions are those of the puzzle program (half the population elite, 80 %
// children, mutation rate 0.4), scaled to larger populations.

#include <benchmark/benchmark.h>

#include "cheap_problem.hpp"
#include "generation_loop.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <ea/genetic.hpp>

namespace {

using cheap_problem::Solver;

// A run is restarted after this many generations, so that every figure describes the
// generations of a run of ordinary length rather than of one that has run for hours.
constexpr int generations_per_run = 500;

void configure(Solver& ga, unsigned int population, bool use_quick_sort) {
    cheap_problem::configure(ga, population);
    ga.use_quick_sort = use_quick_sort;
}

// Arguments: population, use_quick_sort (1 the engine's default index quicksort, 0 the
// standard library sort), threads (0 multi_threading off; 1 the specified threading defaults:
// worker threads on, one short-lived thread per candidate, N_threads from the machine, a 1 ms
// poll). The second shows how much of a generation is the ranking; the third what a caller who
// leaves the threading settings alone pays for so cheap a candidate.
void BM_SingleObjectiveGeneration(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    Solver ga;
    configure(ga, population, state.range(1) != 0);
    if (state.range(2) != 0) ga.multi_threading = true;  // its default; the other threading settings keep theirs
    time_generations(state, ga, generations_per_run);
}

BENCHMARK(BM_SingleObjectiveGeneration)
    ->ArgNames({"population", "quicksort", "threads"})
    ->ArgsProduct({{200, 2000, 20000}, {1, 0}, {0}})
    ->ArgsProduct({{200, 2000}, {1}, {1}})
    ->Unit(benchmark::kMicrosecond);

// One draw of the engine's random source: with the lock of mtx_rand that every draw takes
// (locked), and the same conversion of the generator's output without it (unlocked).
void BM_RandomDraw(benchmark::State& state) {
    std::mt19937_64 rng(20240611);
    const bool locked = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(locked ? EA::locked_uniform01(rng) : EA::canonical01(rng));
}

BENCHMARK(BM_RandomDraw)->ArgName("locked")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
