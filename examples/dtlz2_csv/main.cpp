// Mode NSGA_III: DTLZ2 with three objectives, with the ready real-vector operators, a progress
// table, a CSV log, the final first front as CSV and an archive of the non-dominated members seen.
// Usage: dtlz2_csv [directory for dtlz2_log.csv and dtlz2_front.csv, default .] [generations, default 250]
#include <ea/archives.hpp>
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <ea/reports.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

constexpr int M = 3;               // objectives
constexpr int n = M + 10 - 1;      // variables, each in [0, 1]
using Genes = std::vector<double>;
using Objectives = std::vector<double>;  // the middle cost: the objectives, computed once
using Solver = EA::Genetic<Genes, Objectives>;

// The true front is the part of the unit sphere where every objective is >= 0.
Objectives dtlz2(const Genes& x) {
    const double half_pi = 0.5 * std::acos(-1.0);
    double g = 0.0;
    for (int i = M - 1; i < n; ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
    Objectives f(M, 1.0 + g);
    for (int m = 0; m < M; ++m) {
        for (int j = 0; j < M - 1 - m; ++j) f[m] *= std::cos(half_pi * x[j]);
        if (m > 0) f[m] *= std::sin(half_pi * x[M - 1 - m]);
    }
    return f;
}

// How far the members lie outside the true front, at most.
template <class Members>
double farthest_from_the_sphere(const Members& members) {
    double farthest = 0.0;
    for (const auto& X : members)
        farthest = std::max(farthest, std::hypot(X.objectives[0], X.objectives[1], X.objectives[2]) - 1.0);
    return farthest;
}

int main(int argc, char** argv) {
    const std::string directory = argc > 1 ? argv[1] : ".";
    Solver ga;
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = 92;  // 91 reference directions with 3 objectives
    ga.generation_max = argc > 2 ? std::atoi(argv[2]) : 250;
    ga.crossover_fraction = 1.0;  // one child per member
    ga.mutation_rate = 1.0;       // every child is mutated (about one variable in n)
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(1);                   // repeatable

    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) {
        x.resize(n);
        EA::init_uniform_reals(x, rnd01, 0.0, 1.0);
    };
    ga.eval_solution = [](const Genes& x, Objectives& f) {
        f = dtlz2(x);
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, 0.0, 1.0, 30.0, 0.5);
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double) {
        return EA::polynomial_mutation(x, rnd01, 0.0, 1.0, 20.0, 1.0 / n);
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) { return X.middle_costs; };

    auto archive = EA::archives::pareto_archive(ga, 300);  // at most 300 members, the most crowded go
    auto report = EA::reports::chain(
        EA::reports::progress_table(ga, std::cout, 50), EA::reports::csv_log(ga, directory + "/dtlz2_log.csv"),
        EA::reports::front_csv(ga, directory + "/dtlz2_front.csv", 0, [](const Genes& x) { return x; }), archive);
    ga.MO_report_generation = report;

    ga.solve();
    report.finish();  // writes the last front if the run ended before generation_max
    const auto& last = ga.last_generation;
    std::vector<Solver::thisChromosomeType> front;
    for (unsigned m : last.fronts[0]) front.push_back(last.chromosomes[m]);
    std::cout << "first front: " << front.size() << " members\n"
              << "first front, farthest from the true front: " << farthest_from_the_sphere(front) << "\n"
              << "archive: " << archive.size() << " members\n"
              << "archive, farthest from the true front: " << farthest_from_the_sphere(archive.members()) << "\n";
}
