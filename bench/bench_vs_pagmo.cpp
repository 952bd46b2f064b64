// This engine against pagmo's simple genetic algorithm (`sga`) on the same problem with the same
// operators, one thread each.
//
// 10-D Rastrigin on [-5.12, 5.12]. pagmo runs sga with simulated binary crossover ("sbx") and
// polynomial mutation; this engine runs the same two operators written as its callbacks, drawing
// in the same order as pagmo does. Both keep the population's size, breed one child per member
// and let the best `population` of parents and children survive: pagmo's reinsertion, and here
// crossover_fraction 1 (population children), mutation_rate 1 (every child goes through the
// mutation, which changes each gene with probability kMutationProbability as pagmo's does) and
// elite_count = population (the best half of the merged generation survives, nothing is drawn).
// The parents are picked differently: pagmo's binary tournament, this engine's rank roulette.
//
// Every benchmark iteration is kGenerationsPerIteration generations; the counter
// `per_generation` is the time of one. A run starts afresh, outside the timing, every
// kGenerationsPerRun generations.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <ea/genetic.hpp>

#include <pagmo/algorithms/sga.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/problems/rastrigin.hpp>

namespace {

constexpr std::size_t kDimensions = 10;
constexpr double kLower = -5.12;
constexpr double kUpper = 5.12;
constexpr double kCrossoverProbability = 0.9;  // pagmo's cr
constexpr double kEtaCrossover = 10.0;          // pagmo's eta_c
constexpr double kMutationProbability = 0.1;    // pagmo's m, per gene
constexpr double kEtaMutation = 20.0;           // pagmo's param_m
constexpr int kGenerationsPerIteration = 10;
constexpr int kGenerationsPerRun = 500;
constexpr double kPi = 3.141592653589793;

using Random01 = std::function<double(void)>;

struct RastriginCost {
    double value = 0.0;
};

template <class Genes>
double rastrigin(const Genes& x) {
    double sum = 10.0 * static_cast<double>(kDimensions);
    for (double xi : x) sum += xi * xi - 10.0 * std::cos(2.0 * kPi * xi);
    return sum;
}

// One end of the spread of simulated binary crossover around y1 < y2, toward `bound`'s side.
double sbx_end(double y1, double y2, double distance_to_bound, double r, double sign) {
    const double beta = 1.0 + 2.0 * distance_to_bound / (y2 - y1);
    const double alpha = 2.0 - std::pow(beta, -(kEtaCrossover + 1.0));
    const double betaq = r <= 1.0 / alpha ? std::pow(r * alpha, 1.0 / (kEtaCrossover + 1.0))
                                          : std::pow(1.0 / (2.0 - r * alpha), 1.0 / (kEtaCrossover + 1.0));
    const double c = 0.5 * ((y1 + y2) + sign * betaq * (y2 - y1));
    return std::min(std::max(c, kLower), kUpper);
}

// pagmo's sbx, drawing as it does, but making only its first child (the one a call returns):
// the second end of a gene's spread is computed only when it lands in this child.
template <class Genes>
Genes sbx_first_child(const Genes& a, const Genes& b, const Random01& rnd01) {
    Genes child = a;
    if (!(rnd01() < kCrossoverProbability)) return child;
    for (std::size_t i = 0; i < kDimensions; ++i) {
        if (!(rnd01() < 0.5) || !(std::abs(a[i] - b[i]) > 1e-14)) continue;
        const double y1 = std::min(a[i], b[i]);
        const double y2 = std::max(a[i], b[i]);
        const double r = rnd01();
        const bool lower_end_first = rnd01() <= 0.5;
        child[i] = lower_end_first ? sbx_end(y1, y2, y1 - kLower, r, -1.0) : sbx_end(y1, y2, kUpper - y2, r, 1.0);
    }
    return child;
}

// pagmo's polynomial mutation of every gene with probability kMutationProbability.
template <class Genes>
Genes polynomial_mutation(const Genes& genes, const Random01& rnd01, double /*shrink_scale*/) {
    Genes child = genes;
    const double width = kUpper - kLower;
    const double power = 1.0 / (kEtaMutation + 1.0);
    for (double& y : child) {
        if (!(rnd01() < kMutationProbability)) continue;
        const double r = rnd01();
        double deltaq;
        if (r < 0.5) {
            const double xy = 1.0 - (y - kLower) / width;
            deltaq = std::pow(2.0 * r + (1.0 - 2.0 * r) * std::pow(xy, kEtaMutation + 1.0), power) - 1.0;
        } else {
            const double xy = 1.0 - (kUpper - y) / width;
            deltaq = 1.0 - std::pow(2.0 * (1.0 - r) + 2.0 * (r - 0.5) * std::pow(xy, kEtaMutation + 1.0), power);
        }
        y = std::min(std::max(y + deltaq * width, kLower), kUpper);
    }
    return child;
}

template <class Genes>
void configure(EA::Genetic<Genes, RastriginCost>& ga, unsigned int population, bool use_quick_sort) {
    using Solver = EA::Genetic<Genes, RastriginCost>;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = false;
    ga.verbose = false;
    ga.population = population;
    ga.crossover_fraction = 1.0;
    ga.elite_count = static_cast<int>(population);
    ga.mutation_rate = 1.0;
    ga.generation_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
    ga.use_quick_sort = use_quick_sort;
    ga.reseed(20261221);
    ga.init_genes = [](Genes& genes, const Random01& rnd01) {
        if constexpr (std::is_same<Genes, std::vector<double>>::value) genes.resize(kDimensions);
        for (double& x : genes) x = kLower + (kUpper - kLower) * rnd01();
    };
    ga.eval_solution = [](const Genes& genes, RastriginCost& c) {
        c.value = rastrigin(genes);
        return true;
    };
    ga.crossover = sbx_first_child<Genes>;
    ga.mutate = polynomial_mutation<Genes>;
    ga.calculate_SO_total_fitness = [](const typename Solver::thisChromosomeType& X) { return X.middle_costs.value; };
    ga.SO_report_generation = [](int, const typename Solver::thisGenerationType&, const Genes&) {};
}

void count_generations(benchmark::State& state, unsigned int population) {
    const auto generations = static_cast<double>(state.iterations()) * kGenerationsPerIteration;
    state.counters["per_generation"] = benchmark::Counter(generations, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(generations) * population);
}

// Arguments: population, use_quick_sort, and the setup: 0 the configuration above (the
// specified defaults on one thread), 1 the same with repeatable_threading (a random stream per
// place, on one thread), 2 the recommended setup (use_recommended_settings(): every hardware
// thread, adaptive thread use, repeatable_threading, reusable workers).
template <class Genes>
void BM_Engine(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    EA::Genetic<Genes, RastriginCost> ga;
    configure(ga, population, state.range(1) != 0);
    if (state.range(2) == 1) ga.repeatable_threading = true;
    if (state.range(2) == 2) ga.use_recommended_settings();
    ga.solve_init();
    int generations_in_run = 0;
    for (auto _ : state) {
        if (generations_in_run >= kGenerationsPerRun) {
            state.PauseTiming();
            ga.solve_init();
            generations_in_run = 0;
            state.ResumeTiming();
        }
        for (int g = 0; g < kGenerationsPerIteration; ++g) benchmark::DoNotOptimize(ga.solve_next_generation());
        generations_in_run += kGenerationsPerIteration;
    }
    count_generations(state, population);
}

void BM_Pagmo(benchmark::State& state) {
    const auto population = static_cast<pagmo::population::size_type>(state.range(0));
    const pagmo::problem problem{pagmo::rastrigin{kDimensions}};
    const pagmo::sga algorithm(kGenerationsPerIteration, kCrossoverProbability, kEtaCrossover, kMutationProbability,
                               kEtaMutation, 2u, "sbx", "polynomial", "tournament", 20261221u);
    pagmo::population pop(problem, population, 20261221u);
    int generations_in_run = 0;
    for (auto _ : state) {
        if (generations_in_run >= kGenerationsPerRun) {
            state.PauseTiming();
            pop = pagmo::population(problem, population, 20261221u);
            generations_in_run = 0;
            state.ResumeTiming();
        }
        pop = algorithm.evolve(std::move(pop));
        benchmark::DoNotOptimize(pop.champion_f());
        generations_in_run += kGenerationsPerIteration;
    }
    count_generations(state, static_cast<unsigned int>(population));
}

using ArrayGenes = std::array<double, kDimensions>;
using VectorGenes = std::vector<double>;

BENCHMARK(BM_Pagmo)->ArgName("population")->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Engine, ArrayGenes)
    ->ArgNames({"population", "quicksort", "setup"})
    ->ArgsProduct({{200, 2000, 20000}, {1, 0}, {0}})
    ->ArgsProduct({{200, 2000, 20000}, {1}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Engine, VectorGenes)
    ->ArgNames({"population", "quicksort", "setup"})
    ->ArgsProduct({{200, 2000, 20000}, {1}, {0, 2}})
    ->Unit(benchmark::kMicrosecond);

// One iteration each at 200,000 members, for the peak memory of a process that runs only one of
// them (/usr/bin/time -v with --benchmark_filter).
BENCHMARK(BM_Pagmo)->ArgName("population")->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Engine, ArrayGenes)
    ->ArgNames({"population", "quicksort", "setup"})
    ->Args({200000, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
