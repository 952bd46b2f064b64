#ifndef EA_BENCH_SPIN_PROBLEM_HPP
#define EA_BENCH_SPIN_PROBLEM_HPP

// A problem whose evaluation costs a set time of real work, for the threading benchmarks.
//
// The evaluation spins on the steady clock instead of sleeping: a sleep would let workers
// overlap even on one core and overshoots by tens of microseconds, a spin occupies a core for
// the whole time as real work does.

#include <chrono>
#include <functional>
#include <vector>

#include <ea/genetic.hpp>

namespace spin_problem {

struct SpinCost {
    double value = 0.0;
};

using Genes = std::vector<double>;
using SpinSolver = EA::Genetic<Genes, SpinCost>;

inline void spin_for(std::chrono::steady_clock::duration d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The callbacks: two genes in [0, 1), a distance to (0.5, 0.5) that takes `evaluation_cost`.
template <class Duration>
void set_spin_callbacks(SpinSolver& ga, Duration evaluation_cost) {
    using Random01 = std::function<double(void)>;
    ga.init_genes = [](Genes& genes, const Random01& rnd01) { genes = {rnd01(), rnd01()}; };
    ga.eval_solution = [evaluation_cost](const Genes& genes, SpinCost& c) {
        spin_for(evaluation_cost);
        c.value = (genes[0] - 0.5) * (genes[0] - 0.5) + (genes[1] - 0.5) * (genes[1] - 0.5);
        return true;
    };
    ga.mutate = [](const Genes& genes, const Random01& rnd01, double shrink_scale) {
        Genes child = genes;
        child[rnd01() < 0.5 ? 0 : 1] += 0.1 * shrink_scale * (rnd01() - 0.5);
        return child;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        const double w = rnd01();
        return Genes{a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1])};
    };
    ga.calculate_SO_total_fitness = [](const SpinSolver::thisChromosomeType& X) { return X.middle_costs.value; };
    ga.SO_report_generation = [](int, const SpinSolver::thisGenerationType&, const Genes&) {};
}

}  // namespace spin_problem

#endif
