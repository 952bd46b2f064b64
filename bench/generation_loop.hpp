#ifndef EA_BENCH_GENERATION_LOOP_HPP
#define EA_BENCH_GENERATION_LOOP_HPP

#include <benchmark/benchmark.h>

#include <cstdint>

// Times one solve_next_generation per benchmark iteration on a solver that solve_init has
// started; every generations_per_run generations the run starts afresh, outside the timing,
// so that a long benchmark does not measure a converged population only.
template <class Solver>
void time_generations(benchmark::State& state, Solver& ga, int generations_per_run) {
    ga.solve_init();
    int generations_in_run = 0;
    for (auto _ : state) {
        if (generations_in_run == generations_per_run) {
            state.PauseTiming();
            ga.solve_init();
            generations_in_run = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ga.solve_next_generation());
        ++generations_in_run;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ga.population);
}

#endif
