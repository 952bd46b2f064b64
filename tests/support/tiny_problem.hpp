#ifndef EA_TESTS_TINY_PROBLEM_HPP
#define EA_TESTS_TINY_PROBLEM_HPP

#include <atomic>
#include <cmath>
#include <vector>

#include "solver_access.hpp"

namespace ea_test {

// A one-number problem: the genes are one double in [0, 1), the middle cost copies it, the
// total cost is its value. Cheap, so that tests exercise the engine rather than the problem.
struct TinyCost {
    double value = 0.0;
};

using TinyGenes = std::vector<double>;
using TinySolver = SolverAccess<TinyGenes, TinyCost>;
using TinyGeneration = EA::GenerationType<TinyGenes, TinyCost>;
using TinyChromosome = EA::ChromosomeType<TinyGenes, TinyCost>;

inline void set_tiny_operators(TinySolver& ga) {
    ga.init_genes = [](TinyGenes& genes, const std::function<double(void)>& rnd01) { genes = {rnd01()}; };
    ga.mutate = [](const TinyGenes& genes, const std::function<double(void)>& rnd01, double scale) {
        return TinyGenes{std::fmod(genes[0] + 0.1 * scale * rnd01(), 1.0)};
    };
    ga.crossover = [](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>&) {
        return TinyGenes{0.5 * (a[0] + b[0])};
    };
}

// A complete single-objective configuration on one thread with a fixed seed.
inline void configure_tiny_soga(TinySolver& ga) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.multi_threading = false;
    ga.population = 10;
    ga.elite_count = 2;
    ga.generation_max = 5;
    ga.reseed(12345);
    set_tiny_operators(ga);
    ga.eval_solution = [](const TinyGenes& genes, TinyCost& c) {
        c.value = genes[0];
        return true;
    };
    ga.calculate_SO_total_fitness = [](const TinyChromosome& X) { return X.middle_costs.value; };
    ga.SO_report_generation = [](int, const TinyGeneration&, const TinyGenes&) {};
}

// The interactive counterpart: costs of a whole generation at once.
inline void configure_tiny_iga(TinySolver& ga) {
    configure_tiny_soga(ga);
    ga.problem_mode = EA::GA_MODE::IGA;
    ga.eval_solution = nullptr;
    ga.calculate_SO_total_fitness = nullptr;
    ga.eval_solution_IGA = [](const TinyGenes& genes, TinyCost& c, const TinyGeneration&) {
        c.value = genes[0];
        return true;
    };
    ga.calculate_IGA_total_fitness = [](TinyGeneration& g) {
        for (auto& X : g.chromosomes) X.total_cost = X.middle_costs.value;
    };
    ga.population = 10;
    ga.elite_count = 2;
    ga.crossover_fraction = 0.8;
}

// Two objectives (x, 1 - x): every member is non-dominated.
inline void configure_tiny_nsga3(TinySolver& ga) {
    configure_tiny_soga(ga);
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.calculate_SO_total_fitness = nullptr;
    ga.SO_report_generation = nullptr;
    ga.calculate_MO_objectives = [](TinyChromosome& X) {
        return std::vector<double>{X.genes[0], 1.0 - X.genes[0]};
    };
    ga.MO_report_generation = [](int, const TinyGeneration&, const std::vector<unsigned int>&) {};
}

}  // namespace ea_test

#endif
