// Mode NSGA_III on WFG4 with three objectives, from the ready problems and indicators: a
// progress table with the hypervolume and the IGD of the first front, a CSV log of both when
// a path is given, and the two for the final first front.
// Usage: wfg4 [generations, default 400] [log.csv]
#include <ea/genetic.hpp>
#include <ea/indicators.hpp>
#include <ea/operators.hpp>
#include <ea/problems.hpp>
#include <ea/reports.hpp>
#include <cstdlib>
#include <iostream>
#include <vector>

using Genes = std::vector<double>;
using Objectives = std::vector<double>;  // the middle cost: the objectives, computed once
using Solver = EA::Genetic<Genes, Objectives>;

int main(int argc, char** argv) {
    const EA::problems::Wfg wfg4(4, 3);  // k = 4 position and l = 20 distance variables
    const std::vector<double>& lower = wfg4.lower_bounds();  // z_i in [0, 2i]
    const std::vector<double>& upper = wfg4.upper_bounds();
    const double n = static_cast<double>(wfg4.variable_count());

    Solver ga;
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = 92;  // 91 reference directions with 3 objectives
    ga.generation_max = argc > 1 ? std::atoi(argv[1]) : 400;
    ga.crossover_fraction = 1.0;  // one child per member
    ga.mutation_rate = 1.0;       // every child is mutated (about one variable in n)
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(1);                   // repeatable

    ga.init_genes = [&](Genes& x, const Solver::Random01& rnd01) {
        x.resize(wfg4.variable_count());
        EA::init_uniform_reals(x, rnd01, lower, upper);
    };
    ga.eval_solution = [&wfg4](const Genes& x, Objectives& f) {
        f = wfg4.objectives(x);
        return true;
    };
    ga.crossover = [&](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, lower, upper, 30.0, 0.5);
    };
    ga.mutate = [&](const Genes& x, const Solver::Random01& rnd01, double) {
        return EA::polynomial_mutation(x, rnd01, lower, upper, 20.0, 1.0 / n);
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) { return X.middle_costs; };

    // The hypervolume against (3, 5, 7), just beyond the front's extent of 2m in objective m;
    // the IGD against 91 points of the true front, the ellipsoid sum (f_m / 2m)^2 = 1.
    EA::reports::IndicatorReference quality;
    quality.hypervolume_point = {3.0, 5.0, 7.0};
    quality.igd_set = wfg4.reference_front(12);
    auto table = EA::reports::progress_table(ga, std::cout, 100, quality);
    if (argc > 2)
        ga.MO_report_generation = EA::reports::chain(table, EA::reports::csv_log(ga, argv[2], quality));
    else
        ga.MO_report_generation = table;

    ga.solve();
    EA::indicators::Front front;
    for (unsigned m : ga.last_generation.fronts[0]) front.push_back(ga.last_generation.chromosomes[m].objectives);
    std::cout << "first front: " << front.size() << " members\n"
              << "hypervolume: " << EA::indicators::hypervolume(front, quality.hypervolume_point) << "\n"
              << "hypervolume of the 91 true-front points: "
              << EA::indicators::hypervolume(quality.igd_set, quality.hypervolume_point) << "\n"
              << "IGD: " << EA::indicators::igd(front, quality.igd_set) << "\n";
}
