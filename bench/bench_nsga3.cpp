// The many-objective mode on DTLZ2: the cost of one generation (non-dominated sorting,
// normalisation, association with the reference directions, niching selection, and the
// breeding around them) for several populations and objective counts, and one whole run.
//
// The problem and its operators (simulated binary crossover, polynomial mutation) are those of
// the dtlz example, so that the figures describe the configuration users copy.

#include <benchmark/benchmark.h>

#include "generation_loop.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <ea/genetic.hpp>
#include <ea/indicators.hpp>
#include <ea/operators.hpp>
#include <ea/problems.hpp>

#include "dtlz.hpp"

namespace {

constexpr int dtlz2 = 2;

// The configuration of dtlz::solve_dtlz, apart from the generation limit: the benchmark loop
// decides how many generations it runs.
void configure(dtlz::Solver& ga, const EA::problems::Dtlz& problem, unsigned int population) {
    const std::size_t n = problem.variable_count();
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = population;
    ga.generation_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.crossover_fraction = 1.0;
    ga.mutation_rate = 1.0;
    ga.multi_threading = false;
    ga.reseed(1);
    ga.init_genes = [n](dtlz::Genes& genes, const dtlz::Random01& rnd01) {
        genes.resize(n);
        EA::init_uniform_reals(genes, rnd01, 0.0, 1.0);
    };
    ga.eval_solution = [&problem](const dtlz::Genes& genes, dtlz::Evaluation& evaluation) {
        evaluation.objectives = problem.objectives(genes);
        return true;
    };
    ga.calculate_MO_objectives = [](dtlz::Chromosome& X) { return X.middle_costs.objectives; };
    ga.crossover = [](const dtlz::Genes& a, const dtlz::Genes& b, const dtlz::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, 0.0, 1.0, dtlz::crossover_eta, dtlz::crossover_probability);
    };
    ga.mutate = [n](const dtlz::Genes& genes, const dtlz::Random01& rnd01, double) {
        return EA::polynomial_mutation(genes, rnd01, 0.0, 1.0, dtlz::mutation_eta, 1.0 / static_cast<double>(n));
    };
    ga.MO_report_generation = [](int, const dtlz::Generation&, const std::vector<unsigned int>&) {};
}

// The length of a DTLZ2 run with three objectives; runs are restarted after it so that the
// figures describe generations of a run of ordinary length.
constexpr int generations_per_run = 250;

// Arguments: population, number of objectives.
void BM_ManyObjectiveGeneration(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    const int M = static_cast<int>(state.range(1));
    const EA::problems::Dtlz problem = dtlz::problem_of(dtlz2, M);
    dtlz::Solver ga;
    configure(ga, problem, population);
    time_generations(state, ga, generations_per_run);
    state.counters["directions"] = ga.get_reference_vectors().get_n_rows();
}

BENCHMARK(BM_ManyObjectiveGeneration)
    ->ArgNames({"population", "objectives"})
    ->ArgsProduct({{92, 212, 1000}, {3, 5}})
    ->Unit(benchmark::kMicrosecond);

// The same generation with the opt-in normalisation that does not depend on the units and the
// random order among directions of equal niche count.
void BM_ManyObjectiveGenerationUnitFree(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    const EA::problems::Dtlz problem = dtlz::problem_of(dtlz2, static_cast<int>(state.range(1)));
    dtlz::Solver ga;
    configure(ga, problem, population);
    ga.normalization_method = EA::NormalizationMethod::UnitFree;
    ga.random_niche_ties = true;
    time_generations(state, ga, generations_per_run);
}

BENCHMARK(BM_ManyObjectiveGenerationUnitFree)
    ->ArgNames({"population", "objectives"})
    ->ArgsProduct({{92, 1000}, {3}})
    ->Unit(benchmark::kMicrosecond);

// The whole run of the dtlz example's defaults for DTLZ2: three objectives, population 92,
// 250 generations after generation 0, one thread. The IGD is reported so that a faster
// engine that stopped converging would show.
void BM_Dtlz2WholeRun(benchmark::State& state) {
    dtlz::RunSettings settings;
    settings.problem = dtlz2;
    settings.objectives = 3;
    settings.population = 92;
    settings.generations = 250;
    settings.seed = 1;
    const dtlz::Front reference = dtlz::reference_front(dtlz2, 3);
    double igd = 0.0;
    for (auto _ : state) {
        const dtlz::Front front = dtlz::solve_dtlz(settings);
        igd = EA::indicators::igd(front, reference);
    }
    state.counters["IGD"] = igd;
}

BENCHMARK(BM_Dtlz2WholeRun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
