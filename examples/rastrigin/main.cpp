// Mode SOGA: the Rastrigin function in 10 dimensions. Usage: rastrigin [generations, default 200]
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>

constexpr int dims = 10;
constexpr double lower = -5.12, upper = 5.12;
using Genes = std::array<double, dims>;
using Solver = EA::Genetic<Genes, double>;  // the middle cost is the function value

double rastrigin(const Genes& x) {
    double sum = 10.0 * dims;
    for (double xi : x) sum += xi * xi - 10.0 * std::cos(2.0 * std::acos(-1.0) * xi);
    return sum;
}

int main(int argc, char** argv) {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 100;
    ga.elite_count = 10;
    ga.mutation_rate = 0.4;
    ga.generation_max = argc > 1 ? std::atoi(argv[1]) : 200;
    ga.best_stall_max = 50;      // the best may rest on a plateau for a while before it improves
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(2024);                // repeatable

    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) { EA::init_uniform_reals(x, rnd01, lower, upper); };
    ga.eval_solution = [](const Genes& x, double& value) {
        value = rastrigin(x);
        return true;  // every point of the box is a candidate; the operators keep children inside it
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::uniform_crossover(a, b, rnd01, 0.5);  // each coordinate from either parent
    };
    // Steps of a normal spread that narrows with the engine's shrink scale as the run goes on.
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        return EA::gaussian_mutation(x, rnd01, lower, upper, 0.3 * shrink_scale * (upper - lower), 0.3);
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int step, const Solver::thisGenerationType& g, const Genes&) {
        if (step % 25 == 0) std::cout << "generation " << step << ": best " << g.best_total_cost << "\n";
    };

    const EA::StopReason stop = ga.solve();
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n"
              << "mean cost of the random generation 0: " << ga.generations_so_abs.front().average_cost << "\n"
              << "best cost: " << ga.last_generation.best_total_cost << "\n";
}
