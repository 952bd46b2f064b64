// The engine's own cost of one single-objective generation on the calling thread.
//
// The problem is deliberately almost free (four doubles, a sum of squares), so what is timed
// is the engine: copying the previous generation, breeding through the callbacks and the
// locked random source, the two rankings, the selection chances and the roulette survivor
// draw. The proportions are those of the puzzle program (half the population elite, 80 %
// children, mutation rate 0.4), scaled to larger populations.

#include <benchmark/benchmark.h>

#include "generation_loop.hpp"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <ea/genetic.hpp>

namespace {

struct CheapCost {
    double value = 0.0;
};

using Genes = std::vector<double>;
using Solver = EA::Genetic<Genes, CheapCost>;
using Random01 = std::function<double(void)>;

constexpr int gene_count = 4;
// A run is restarted after this many generations, so that every figure describes the
// generations of a run of ordinary length rather than of one that has run for hours.
constexpr int generations_per_run = 500;

void configure(Solver& ga, unsigned int population, bool use_quick_sort) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = false;
    ga.verbose = false;
    ga.population = population;
    ga.elite_count = static_cast<int>(population / 2);
    ga.crossover_fraction = 0.8;
    ga.mutation_rate = 0.4;
    // The loop below decides when a run ends, not the stop criteria.
    ga.generation_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
    ga.use_quick_sort = use_quick_sort;
    ga.reseed(20240611);

    ga.init_genes = [](Genes& genes, const Random01& rnd01) {
        genes.resize(gene_count);
        for (double& x : genes) x = rnd01();
    };
    ga.eval_solution = [](const Genes& genes, CheapCost& c) {
        double sum = 0.0;
        for (double x : genes) sum += (x - 0.5) * (x - 0.5);
        c.value = sum;
        return true;
    };
    ga.mutate = [](const Genes& genes, const Random01& rnd01, double shrink_scale) {
        Genes child = genes;
        const auto k = static_cast<std::size_t>(rnd01() * gene_count) % child.size();
        child[k] += 0.1 * shrink_scale * (rnd01() - 0.5);
        return child;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        const double w = rnd01();
        Genes child(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) child[i] = a[i] + w * (b[i] - a[i]);
        return child;
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs.value; };
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const Genes&) {};
}

// Arguments: population, use_quick_sort (1 the engine's default index quicksort, 0 the
// standard library sort). The second shows how much of a generation is the ranking.
void BM_SingleObjectiveGeneration(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    Solver ga;
    configure(ga, population, state.range(1) != 0);
    time_generations(state, ga, generations_per_run);
}

BENCHMARK(BM_SingleObjectiveGeneration)
    ->ArgNames({"population", "quicksort"})
    ->ArgsProduct({{200, 2000, 20000}, {1, 0}})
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
