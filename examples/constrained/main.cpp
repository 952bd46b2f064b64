// The validation of the engine's constraint handling: the constrained DTLZ problems of Jain and
// Deb (2014) in NSGA_III, and four engineering designs with known optima in SOGA, each from the
// ready problems of <ea/problems.hpp>.
//
// Usage: constrained dtlz TYPE OBJECTIVES SEED [GENERATIONS [EVERY]]   C1-DTLZ1, C2-DTLZ2 or
//                                                                       C3-DTLZ4
//        constrained design NAME SEED [GENERATIONS]            welded-beam, pressure-vessel,
//                                                              tension-spring, speed-reducer
// A dtlz run prints the IGD of its final first front and how many of its members are feasible
// (with EVERY, also every EVERY-th generation's, and the mean sum of its objectives),
// a design run the best cost, its violation and its distance from the known optimum. Ctrl-C
// ends a run with its last whole generation, which is then reported as usual.
#include <ea/genetic.hpp>
#include <ea/indicators.hpp>
#include <ea/interrupt.hpp>
#include <ea/operators.hpp>
#include <ea/problems.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Genes = std::vector<double>;

// What one evaluation leaves: the objectives (or the cost) and the violation, so that the
// solver's callbacks only copy them.
struct Evaluation {
    std::vector<double> objectives;
    double violation = 0.0;
};

using Solver = EA::Genetic<Genes, Evaluation>;

int usage() {
    std::cerr << "usage: constrained dtlz TYPE(1-3) OBJECTIVES SEED [GENERATIONS [EVERY]]\n"
                 "       constrained design welded-beam|pressure-vessel|tension-spring|speed-reducer SEED "
                 "[GENERATIONS]\n";
    return 2;
}

// The settings both kinds of run share, and the violation the evaluation found.
template <class Bounds>
void configure_common(Solver& ga, const Bounds& problem, std::uint64_t seed) {
    // Not the recommended setup: the study validates the engine's defaults (the classic
    // normalisation of the published C-NSGA-III) and its tables come from these settings;
    // run_study.sh runs the seeds side by side, one thread each.
    ga.multi_threading = false;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
    ga.reseed(seed);
    ga.init_genes = [&problem](Genes& x, const Solver::Random01& rnd01) {
        x.resize(problem.variable_count());
        EA::init_uniform_reals(x, rnd01, problem.lower_bounds(), problem.upper_bounds());
    };
    ga.calculate_constraint_violation = [](const Solver::thisChromosomeType& X) { return X.middle_costs.violation; };
}

// The published budgets of C-NSGA-III (Jain and Deb 2014): population 92 and 212, and the
// generations of each problem for three and five objectives. Its operators: simulated binary
// crossover (distribution index 30) and polynomial mutation (20, probability 1/n).
int generations_of(int type, std::size_t M) {
    static const int three[] = {500, 250, 750};
    static const int five[] = {600, 350, 1250};
    return (M <= 3 ? three : five)[type - 1];
}

// The objectives of the feasible members of a generation's first front.
EA::problems::Front feasible_first_front(const Solver::thisGenerationType& g) {
    EA::problems::Front front;
    for (unsigned int m : g.fronts[0])
        if (g.chromosomes[m].constraint_violation == 0.0) front.push_back(g.chromosomes[m].objectives);
    return front;
}

double igd_of(const EA::problems::Front& front, const EA::problems::Front& reference) {
    return front.empty() ? INFINITY : EA::indicators::igd(front, reference);
}

int run_dtlz(int type, std::size_t M, std::uint64_t seed, int generations, int every) {
    const EA::problems::ConstrainedDtlz problem(type, M);
    Solver ga;
    configure_common(ga, problem, seed);
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = M <= 3 ? 92 : 212;
    ga.generation_max = generations > 0 ? generations : generations_of(type, M);
    ga.crossover_fraction = 1.0;
    ga.mutation_rate = 1.0;
    ga.extreme_point_tolerance = 1e-3;  // as in the DTLZ study (examples/dtlz/README.md)
    const double mutation_probability = 1.0 / static_cast<double>(problem.variable_count());
    ga.eval_solution = [&problem](const Genes& x, Evaluation& e) {
        e.objectives = problem.objectives(x);
        e.violation = problem.violation(x);
        return true;
    };
    ga.crossover = [&problem](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, problem.lower_bounds(), problem.upper_bounds(), 30.0, 0.5);
    };
    ga.mutate = [&problem, mutation_probability](const Genes& x, const Solver::Random01& rnd01, double) {
        return EA::polynomial_mutation(x, rnd01, problem.lower_bounds(), problem.upper_bounds(), 20.0,
                                       mutation_probability);
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) { return X.middle_costs.objectives; };
    const EA::problems::Front reference = problem.reference_front(M <= 3 ? 12 : 6);
    // The progress of a run: its feasible members, the IGD of its first front, and the mean sum
    // of the objectives over the first front (how far it still is from a front of known sum).
    ga.MO_report_generation = [&](int step, const Solver::thisGenerationType& g, const std::vector<unsigned int>& f0) {
        if (every <= 0 || step % every != 0) return;
        double sum = 0.0;
        for (unsigned int m : f0)
            for (double v : g.chromosomes[m].objectives) sum += v;
        std::cout << "generation " << step << ": feasible " << g.feasible_count << ", IGD "
                  << igd_of(feasible_first_front(g), reference) << ", objective sum " << sum / f0.size() << "\n";
    };

    // [guide:signals]
    // While it lives, Ctrl-C (or a cluster's SIGTERM) asks the run to stop: solve() returns
    // UserRequest with the last whole generation in last_generation.
    const EA::StopOnSignals stop_on_signals(ga);
    const EA::StopReason stop = ga.solve();
    if (stop == EA::StopReason::UserRequest) std::cout << "interrupted after generation " << ga.generation_step << "\n";
    // [/guide:signals]

    const auto& last = ga.last_generation;
    const EA::problems::Front front = feasible_first_front(last);
    std::cout << problem.name() << " M=" << M << " seed " << seed << ", population " << ga.population << ", "
              << ga.generation_step << " generations, " << ga.evaluation_count() << " evaluations\n"
              << "feasible: " << last.feasible_count << " of " << last.chromosomes.size() << "\n"
              << "first front: " << last.fronts[0].size() << " members, " << front.size() << " feasible\n"
              << "IGD: " << igd_of(front, reference) << "\n";
    return 0;
}

// The designs' variables span ranges far wider than their optima (the shell of the pressure
// vessel may be up to 99 in thick, the best one is 0.78 in), so the mutation steps are scaled
// by each gene's own size rather than by its range, and narrow with the engine's shrink scale.
template <class Design>
Genes relative_gaussian_mutation(const Design& problem, const Genes& x, const Solver::Random01& rnd01,
                                 double shrink_scale) {
    std::vector<double> sigma(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double range = problem.upper_bounds()[i] - problem.lower_bounds()[i];
        sigma[i] = 0.1 * shrink_scale * std::max(std::abs(x[i]), 1e-3 * range);
    }
    return EA::gaussian_mutation(x, rnd01, problem.lower_bounds(), problem.upper_bounds(), sigma, 1.0);
}

// How far apart the last generation's members lie: the largest, over the variables, of their
// range divided by the best member's value (0 once the population has collapsed to a point).
double spread_of(const Solver::thisGenerationType& g, const Genes& best) {
    double widest = 0.0;
    for (std::size_t i = 0; i < best.size(); ++i) {
        double low = best[i], high = best[i];
        for (const auto& X : g.chromosomes) {
            low = std::min(low, X.genes[i]);
            high = std::max(high, X.genes[i]);
        }
        widest = std::max(widest, (high - low) / std::max(std::abs(best[i]), 1e-300));
    }
    return widest;
}

template <class Design>
int run_design(const Design& problem, std::uint64_t seed, int generations) {
    Solver ga;
    configure_common(ga, problem, seed);
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 200;
    ga.elite_count = 20;
    ga.crossover_fraction = 0.8;
    ga.mutation_rate = 1.0;
    ga.generation_max = generations > 0 ? generations : 2000;
    ga.eval_solution = [&problem](const Genes& x, Evaluation& e) {
        e.objectives = {problem.value(x)};
        e.violation = problem.violation(x);
        return true;
    };
    ga.crossover = [&problem](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, problem.lower_bounds(), problem.upper_bounds(), 15.0, 0.9);
    };
    ga.mutate = [&problem](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        return relative_gaussian_mutation(problem, x, rnd01, shrink_scale);
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs.objectives[0]; };
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const Genes&) {};

    const EA::StopOnSignals stop_on_signals(ga);
    if (ga.solve() == EA::StopReason::UserRequest)
        std::cout << "interrupted after generation " << ga.generation_step << "\n";
    const auto& last = ga.last_generation;
    const auto& best = last.chromosomes[static_cast<std::size_t>(last.best_chromosome_index)];
    std::cout.precision(10);
    std::cout << problem.name() << " seed " << seed << ", population " << ga.population << ", "
              << ga.generation_step << " generations, " << ga.evaluation_count() << " evaluations\n"
              << "best: " << best.total_cost << "\n"
              << "violation: " << best.constraint_violation << "\n"
              << "relative gap: " << (best.total_cost - problem.best_value()) / problem.best_value() << "\n"
              << "spread: " << spread_of(last, best.genes) << "\n"
              << "x:";
    for (double xi : best.genes) std::cout << " " << xi;
    std::cout << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "dtlz") {
        const int type = std::atoi(args[1].c_str());
        const int M = std::atoi(args[2].c_str());
        if (type < 1 || type > 3 || M < 2) return usage();
        return run_dtlz(type, static_cast<std::size_t>(M), std::strtoull(args[3].c_str(), nullptr, 10),
                        args.size() > 4 ? std::atoi(args[4].c_str()) : 0, args.size() > 5 ? std::atoi(args[5].c_str()) : 0);
    }
    if (args.size() >= 3 && args[0] == "design") {
        const std::uint64_t seed = std::strtoull(args[2].c_str(), nullptr, 10);
        const int generations = args.size() > 3 ? std::atoi(args[3].c_str()) : 0;
        if (args[1] == "welded-beam") return run_design(EA::problems::WeldedBeam(), seed, generations);
        if (args[1] == "pressure-vessel") return run_design(EA::problems::PressureVessel(), seed, generations);
        if (args[1] == "tension-spring") return run_design(EA::problems::TensionSpring(), seed, generations);
        if (args[1] == "speed-reducer") return run_design(EA::problems::SpeedReducer(), seed, generations);
    }
    return usage();
}
