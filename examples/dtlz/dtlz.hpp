// The DTLZ1 to DTLZ7 test problems solved with the engine's many-objective mode (NSGA_III),
// with the operators of the published NSGA-III study (the engine's ready simulated binary
// crossover and polynomial mutation, both kept within the [0, 1] bounds of the variables), the
// IGD measure against points of the true Pareto front (DTLZ1 to DTLZ4) and the hypervolume.
// The problems are the ready ones of <ea/problems.hpp> with the published variable counts, the
// indicators those of <ea/indicators.hpp>.
//
// Copy this header to start a many-objective problem of your own: replace the problem's
// objectives and bounds, keep the operators and the solver configuration of solve_dtlz.
#ifndef EA_EXAMPLES_DTLZ_HPP
#define EA_EXAMPLES_DTLZ_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <ea/genetic.hpp>
#include <ea/indicators.hpp>
#include <ea/interrupt.hpp>
#include <ea/operators.hpp>
#include <ea/problems.hpp>
#include <ea/reference_directions.hpp>

namespace dtlz {

using Genes = std::vector<double>;
using Point = std::vector<double>;
using Front = std::vector<Point>;
using Random01 = std::function<double(void)>;

// The objectives are computed once, when a candidate is evaluated, and only copied into the
// chromosome afterwards.
struct Evaluation {
    std::vector<double> objectives;
};

using Solver = EA::Genetic<Genes, Evaluation>;
using Generation = EA::GenerationType<Genes, Evaluation>;
using Chromosome = EA::ChromosomeType<Genes, Evaluation>;

// DTLZ `problem` (1 to 7) with M objectives and the published variable count, M - 1 + k with
// k = 5 for DTLZ1, 10 for DTLZ2 to DTLZ6 and 20 for DTLZ7; DTLZ4 uses alpha = 100. Other
// problem numbers and fewer than 2 objectives raise std::invalid_argument.
inline EA::problems::Dtlz problem_of(int problem, int M) {
    if (M < 2) throw std::invalid_argument("DTLZ needs at least 2 objectives, got " + std::to_string(M));
    return EA::problems::Dtlz(problem, static_cast<std::size_t>(M));
}

// The operators of the study, ready in <ea/operators.hpp>: simulated binary crossover with
// distribution index 30 that crosses each variable pair with probability 0.5, and polynomial
// mutation with distribution index 20 that changes each variable with probability 1/n. Both
// keep the variables inside [0, 1], where the objectives are defined.
constexpr double crossover_eta = 30.0;
constexpr double crossover_probability = 0.5;
constexpr double mutation_eta = 20.0;

// Divisions of the simplex lattice that gives the reference points of M objectives: 12 for
// three objectives (91 points) and 6 for five (210 points), as in the NSGA-III study; in
// general the most divisions, at most 12, whose lattice has no more than 210 points.
inline int reference_divisions(int M) {
    int divisions = 1;
    while (divisions < 12 && EA::get_number_reference_vectors(M, divisions + 1) <= 210) ++divisions;
    return divisions;
}

// The population of the study: the smallest multiple of 4 above the number of reference
// points (92 for three objectives, 212 for five).
inline unsigned int default_population(int M) {
    const int points = EA::get_number_reference_vectors(M, reference_divisions(M));
    return static_cast<unsigned int>(4 * (points / 4 + 1));
}

// The generations of the study for three and five objectives; other counts of objectives
// take the row of the nearer of the two.
inline int default_generations(int problem, int M) {
    problem_of(problem, M);
    static const int three[] = {400, 250, 1000, 600, 400, 400, 400};
    static const int five[] = {600, 350, 1000, 1000, 400, 400, 400};
    return (M <= 3 ? three : five)[problem - 1];
}

// Points of the true Pareto front, the problem's reference_front of reference_divisions(M)
// divisions: for DTLZ1 the simplex lattice scaled onto the plane f1 + ... + fM = 0.5, for DTLZ2
// to DTLZ4 the lattice projected onto the unit sphere (91 points for three objectives, 210 for
// five).
inline Front reference_front(int problem, int M) {
    return problem_of(problem, M).reference_front(static_cast<std::size_t>(reference_divisions(M)));
}

// The reference point of the hypervolume: 1.1 times the nadir point of the true front (0.5
// for DTLZ1, 1 for DTLZ2 to DTLZ6, and for DTLZ7 1 on the position axes and 2M on the last).
inline Point hypervolume_reference(int problem, int M) {
    problem_of(problem, M);
    Point reference(static_cast<std::size_t>(M), problem == 1 ? 0.55 : 1.1);
    if (problem == 7) reference.back() = 1.1 * 2.0 * M;
    return reference;
}

// Hypervolume of the members of `front` that lie below the reference point (the others add
// nothing); 0 when none does.
inline double hypervolume(const Front& front, int problem, int M) {
    return EA::indicators::hypervolume_below(front, hypervolume_reference(problem, M));
}

struct RunSettings {
    int problem = 2;
    int objectives = 3;
    int generations = 250;
    unsigned int population = 92;
    std::uint64_t seed = 1;
    // Reference-direction niching of the last front; off, the last front is filled at random.
    bool niching = true;
    // Objective m (from 0) is multiplied by objective_scale^m before the solver sees it, as in
    // the scaled DTLZ problems: the axes then differ by orders of magnitude, so the run
    // depends on the solver's normalisation of the objectives. The returned front is divided
    // back, into the problem's own units.
    double objective_scale = 1.0;
    // Translated objective values below this count as 0 when the solver scores its extreme
    // points (the solver's extreme_point_tolerance, off there by default). Without it a member
    // that lies exactly on an axis but far from the front can become the extreme point and
    // stretch that axis's intercept; 0 runs the solver as it comes.
    double extreme_point_tolerance = 1e-3;
    // Objective m multiplied by factors[m] instead (empty: the powers of objective_scale), and
    // position i of the vector the solver sees holding objective order[i] (empty: their own
    // order). The returned front is in the problem's units and order again.
    std::vector<double> factors;
    std::vector<int> order;
    // The solver's normalization_method, relative_extreme_point_tolerance and
    // random_niche_ties; UnitFree and random ties make the run independent of the factors and
    // the order above (see the README's tables). Unset, each keeps the solver's value: its
    // default, or the recommended setup's.
    std::optional<EA::NormalizationMethod> normalization;
    std::optional<double> relative_extreme_point_tolerance;
    std::optional<bool> random_niche_ties;
    // The engine's recommended setup (use_recommended_settings(), before the settings above
    // that are set): threads with a random stream per place, the unit-free normalisation and
    // random niche ties. The per-place streams draw other numbers than the single thread of
    // the plain run, so a seed gives another run, the same for every thread count.
    bool recommended = false;
    // Called after every generation with its number and the objective vectors of its first
    // front; optional.
    std::function<void(int, const Front&)> on_generation;
    // Ctrl-C and SIGTERM end the run with its last whole generation (EA::StopOnSignals), whose
    // front is returned; for a program's run, not for runs on several threads at once.
    bool stop_on_signals = false;
};

inline Front first_front_objectives(const Generation& generation, const std::vector<unsigned int>& first_front) {
    Front front;
    front.reserve(first_front.size());
    for (unsigned int member : first_front) front.push_back(generation.chromosomes[member].objectives);
    return front;
}

// Configures a solver as in the NSGA-III study, runs it and returns the objective vectors of
// the final first front.
inline Front solve_dtlz(const RunSettings& settings) {
    const EA::problems::Dtlz problem = problem_of(settings.problem, settings.objectives);
    const int M = settings.objectives;
    const std::size_t n = problem.variable_count();

    Solver ga;
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = settings.population;
    ga.generation_max = settings.generations;
    // Every member of a generation has one child, and every child goes through the mutation,
    // which itself changes about one variable in n.
    ga.crossover_fraction = 1.0;
    ga.mutation_rate = 1.0;
    // One thread keeps the random draws in one order, so a seed repeats its run (the
    // recommended setup's per-place streams do so on any number of threads).
    ga.multi_threading = false;
    if (settings.recommended) ga.use_recommended_settings();
    ga.enable_reference_vectors = settings.niching;
    ga.extreme_point_tolerance = settings.extreme_point_tolerance;
    // reference_vector_divisions stays 0: the engine picks the most divisions whose directions
    // fit into the population (12 for 92 and three objectives, 6 for 212 and five).
    ga.reseed(settings.seed);

    if (settings.normalization) ga.normalization_method = *settings.normalization;
    if (settings.relative_extreme_point_tolerance)
        ga.relative_extreme_point_tolerance = *settings.relative_extreme_point_tolerance;
    if (settings.random_niche_ties) ga.random_niche_ties = *settings.random_niche_ties;
    std::vector<double> factors(static_cast<std::size_t>(M), 1.0);
    for (std::size_t m = 1; m < factors.size(); ++m) factors[m] = factors[m - 1] * settings.objective_scale;
    if (!settings.factors.empty()) factors = settings.factors;
    std::vector<int> order(static_cast<std::size_t>(M));
    for (int m = 0; m < M; ++m) order[static_cast<std::size_t>(m)] = m;
    if (!settings.order.empty()) order = settings.order;
    ga.eval_solution = [&problem, &factors, &order](const Genes& genes, Evaluation& evaluation) {
        const std::vector<double> f = problem.objectives(genes);
        evaluation.objectives.resize(f.size());
        for (std::size_t i = 0; i < f.size(); ++i) {
            const auto m = static_cast<std::size_t>(order[i]);
            evaluation.objectives[i] = f[m] * factors[m];
        }
        return true;  // the whole box is feasible
    };
    const auto unscaled = [&factors, &order](Front front) {
        for (Point& p : front) {
            const Point seen = p;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const auto m = static_cast<std::size_t>(order[i]);
                p[m] = seen[i] / factors[m];
            }
        }
        return front;
    };
    ga.calculate_MO_objectives = [](Chromosome& X) { return X.middle_costs.objectives; };
    // [guide:operators]
    ga.init_genes = [n](Genes& genes, const Random01& rnd01) {
        genes.resize(n);
        EA::init_uniform_reals(genes, rnd01, 0.0, 1.0);
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        return EA::sbx_crossover(a, b, rnd01, 0.0, 1.0, crossover_eta, crossover_probability);
    };
    // The shrink scale of the engine is meant for mutations that narrow over the run; the
    // polynomial mutation has its own fixed distribution index.
    ga.mutate = [n](const Genes& genes, const Random01& rnd01, double /*shrink_scale*/) {
        return EA::polynomial_mutation(genes, rnd01, 0.0, 1.0, mutation_eta, 1.0 / static_cast<double>(n));
    };
    // [/guide:operators]
    ga.MO_report_generation = [&settings, &unscaled](int generation, const Generation& g,
                                          const std::vector<unsigned int>& first_front) {
        if (settings.on_generation) settings.on_generation(generation, unscaled(first_front_objectives(g, first_front)));
    };

    std::optional<EA::StopOnSignals> signals;
    if (settings.stop_on_signals) signals.emplace(ga);
    ga.solve();
    const Generation& last = ga.last_generation;
    return last.fronts.empty() ? Front{} : unscaled(first_front_objectives(last, last.fronts[0]));
}

}  // namespace dtlz

#endif
