// The README's first program: the sphere function in 10 dimensions, minimised in mode SOGA with
// the engine's recommended setup and the ready operators.
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <array>
#include <iostream>

using Genes = std::array<double, 10>;
using Solver = EA::Genetic<Genes, double>;  // the middle cost is the function value

int main() {
    Solver ga;
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(1);                   // repeatable
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 100;
    ga.generation_max = 300;
    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) { EA::init_uniform_reals(x, rnd01, -5.0, 5.0); };
    ga.eval_solution = [](const Genes& x, double& value) {
        value = 0.0;
        for (double xi : x) value += xi * xi;
        return true;  // every point of the box is a candidate
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::uniform_crossover(a, b, rnd01, 0.5);
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        return EA::gaussian_mutation(x, rnd01, -5.0, 5.0, shrink_scale, 0.3);
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int step, const Solver::thisGenerationType& g, const Genes&) {
        if (step % 100 == 0) std::cout << "generation " << step << ": best " << g.best_total_cost << "\n";
    };
    const EA::StopReason stop = ga.solve();
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n"
              << "best cost: " << ga.last_generation.best_total_cost << "\n";
}
