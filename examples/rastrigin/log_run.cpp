// The run of main.cpp (same problem, settings, operators and seed) written as a CSV log for
// tools/plot_run.py. Usage: rastrigin_log LOG.csv [generations, default 200]
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <ea/reports.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>

// Minimises a function of ten bounded variables in one seeded run. The solver calls the lambdas
// set in main: eval_solution stores the function value as the middle cost, and the fitness
// callback passes it on unchanged as the total cost. One report chain feeds both console table and
// CSV log.
constexpr int dims = 10;
constexpr double lower = -5.12, upper = 5.12;
using Genes = std::array<double, dims>;
using Solver = EA::Genetic<Genes, double>;

double rastrigin(const Genes& x) {
    // Each term is at least -10, so this start keeps the sum at or above 0, reached with every xi
    // at 0. With every xi at 1 it gives 100 + 10 * (1 - 10) = 10.
    double sum = 10.0 * dims;
    for (double xi : x) sum += xi * xi - 10.0 * std::cos(2.0 * std::acos(-1.0) * xi);
    return sum;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: rastrigin_log LOG.csv [generations]\n";
        return 2;
    }
    Solver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 100;
    ga.elite_count = 10;
    ga.mutation_rate = 0.4;
    ga.generation_max = argc > 2 ? std::atoi(argv[2]) : 200;
    ga.best_stall_max = 50;
    ga.use_recommended_settings();
    ga.reseed(2024);

    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) { EA::init_uniform_reals(x, rnd01, lower, upper); };
    ga.eval_solution = [](const Genes& x, double& value) {
        value = rastrigin(x);
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::uniform_crossover(a, b, rnd01, 0.5);
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        // At shrink_scale 1 the step argument is 0.3 * 10.24 = 3.072.
        return EA::gaussian_mutation(x, rnd01, lower, upper, 0.3 * shrink_scale * (upper - lower), 0.3);
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs; };
    auto table = EA::reports::progress_table(ga, std::cout, 50);
    ga.SO_report_generation = EA::reports::chain(table, EA::reports::csv_log(ga, argv[1]));

    const EA::StopReason stop = ga.solve();
    // The stall limit can end the run between two printed rows.
    table.finish();
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n"
              << "best cost: " << ga.last_generation.best_total_cost << "\n";
}
