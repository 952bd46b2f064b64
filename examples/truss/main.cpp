// Mode SOGA with constraints: the three-bar truss (Ray and Saini 2001). Two cross-sections x1,
// x2 (cm^2) of a truss of three bars, 100 cm high, carrying 2 kN; the volume is to be as small as
// possible while no bar is stressed beyond 2 kN/cm^2. The best known design has the volume
// 263.8958 cm^3 at x = (0.788675, 0.408248), where the first stress limit is reached exactly.
// Usage: truss [generations, default 300] [seed, default 7]
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>

using Genes = std::array<double, 2>;
constexpr double lower = 1e-3, upper = 1.0;  // the sections stay positive: the stresses are finite
constexpr double height = 100.0, load = 2.0, allowed_stress = 2.0;

// What an evaluation finds: the volume and by how much each stress exceeds its limit (<= 0: within).
struct Design {
    double volume = 0.0;
    std::array<double, 3> excess{};
};
using Solver = EA::Genetic<Genes, Design>;

Design analyse(const Genes& x) {
    const double s = std::sqrt(2.0);
    const double denominator = s * x[0] * x[0] + 2.0 * x[0] * x[1];
    Design d;
    d.volume = (2.0 * s * x[0] + x[1]) * height;
    d.excess[0] = (s * x[0] + x[1]) / denominator * load - allowed_stress;
    d.excess[1] = x[1] / denominator * load - allowed_stress;
    d.excess[2] = 1.0 / (s * x[1] + x[0]) * load - allowed_stress;
    return d;
}

int main(int argc, char** argv) {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 60;
    ga.elite_count = 6;
    ga.mutation_rate = 0.5;
    ga.generation_max = argc > 1 ? std::atoi(argv[1]) : 300;
    ga.best_stall_max = 100;
    ga.average_stall_max = 100;
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7);

    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) { EA::init_uniform_reals(x, rnd01, lower, upper); };
    ga.eval_solution = [](const Genes& x, Design& d) {
        d = analyse(x);
        return true;  // every design is a candidate, the infeasible ones too
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, lower, upper, 15.0, 0.5);
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double) {
        return EA::polynomial_mutation(x, rnd01, lower, upper, 20.0, 0.5);
    };
    // The cost is the volume alone: feasibility is the violation's business.
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs.volume; };
    // The stresses beyond their limit, added up: 0 for a feasible design.
    ga.calculate_constraint_violation = [](const Solver::thisChromosomeType& X) {
        double violation = 0.0;
        for (double e : X.middle_costs.excess) violation += std::max(0.0, e);
        return violation;
    };
    ga.SO_report_generation = [](int step, const Solver::thisGenerationType& g, const Genes&) {
        if (step % 50 == 0)
            std::cout << "generation " << step << ": " << g.feasible_count << " of " << g.chromosomes.size()
                      << " feasible, best volume " << g.best_total_cost << "\n";
    };

    const EA::StopReason stop = ga.solve();
    const auto& best = ga.last_generation.chromosomes[ga.last_generation.best_chromosome_index];
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n"
              << "violation: " << best.constraint_violation << "\n"
              << "x: " << best.genes[0] << " " << best.genes[1] << "\n"
              << "volume: " << best.total_cost << "\n";
}
