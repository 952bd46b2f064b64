#ifndef EA_BENCH_CHEAP_PROBLEM_HPP
#define EA_BENCH_CHEAP_PROBLEM_HPP

// The almost free single-objective problem of the engine's own benchmarks: four doubles, a sum
// of squares, so that what is timed is the engine. The proportions are those of the puzzle
// program (half the population elite, 80 % children, mutation rate 0.4), scaled to larger
// populations; the run goes on until the benchmark loop restarts it.

#include <cstddef>
#include <functional>
#include <vector>

#include <ea/genetic.hpp>

namespace cheap_problem {

struct CheapCost {
    double value = 0.0;
};

using Genes = std::vector<double>;
using Solver = EA::Genetic<Genes, CheapCost>;
using Random01 = std::function<double(void)>;

constexpr int gene_count = 4;

inline void configure(Solver& ga, unsigned int population) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = false;
    ga.verbose = false;
    ga.population = population;
    ga.elite_count = static_cast<int>(population / 2);
    ga.crossover_fraction = 0.8;
    ga.mutation_rate = 0.4;
    // The benchmark loop decides when a run ends, not the stop criteria.
    ga.generation_max = 1 << 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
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

}  // namespace cheap_problem

#endif
