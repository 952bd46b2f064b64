// One many-objective generation of the engine (NSGA_III) against one generation of pagmo's
// NSGA-II, on three-objective DTLZ1 and DTLZ2 with 92 members and the same operators:
// simulated binary crossover with distribution index 30 on every pair, polynomial mutation
// with distribution index 20 and probability 1/n per variable, the same objective function.
// Each round times a run of each in turn (the order alternates from round to round) and
// takes the ratio within the round, so that the load of a shared machine cancels out; the
// medians of the per-generation times and of the ratios are printed.
//
//   bench_pagmo_nsga2 [rounds] [generations]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <pagmo/algorithms/nsga2.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>

#include "dtlz.hpp"

namespace {

constexpr int objectives = 3;
constexpr unsigned int population = 92;

// The dtlz example's objectives as a pagmo problem, so that both spend the same on evaluation.
struct DtlzProblem {
    explicit DtlzProblem(int problem = 2) : dtlz_problem(dtlz::problem_of(problem, objectives)) {}
    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return dtlz_problem.objectives(x); }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        return {dtlz_problem.lower_bounds(), dtlz_problem.upper_bounds()};
    }
    pagmo::vector_double::size_type get_nobj() const { return objectives; }

    EA::problems::Dtlz dtlz_problem;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double engine_run(int problem, int generations, std::uint64_t seed) {
    dtlz::RunSettings settings;
    settings.problem = problem;
    settings.objectives = objectives;
    settings.population = population;
    settings.generations = generations;
    settings.seed = seed;
    const auto start = std::chrono::steady_clock::now();
    const dtlz::Front front = dtlz::solve_dtlz(settings);
    const double elapsed = seconds_since(start);
    if (front.empty()) std::abort();
    return elapsed;
}

double pagmo_run(int problem, int generations, unsigned seed) {
    const auto start = std::chrono::steady_clock::now();
    pagmo::problem prob{DtlzProblem{problem}};
    const double n = static_cast<double>(dtlz::problem_of(problem, objectives).variable_count());
    // pagmo takes crossover probabilities below 1 only; the largest of them crosses every pair.
    const double crossover_probability = std::nextafter(1.0, 0.0);
    pagmo::algorithm algo{
        pagmo::nsga2(static_cast<unsigned>(generations), crossover_probability, 30.0, 1.0 / n, 20.0, seed)};
    pagmo::population pop{prob, population, seed};
    pop = algo.evolve(pop);
    const double elapsed = seconds_since(start);
    if (pop.size() != population) std::abort();
    return elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int generations = argc > 2 ? std::atoi(argv[2]) : 400;
    std::printf("%d rounds of %d generations, population %u, %d objectives\n", rounds, generations, population,
                objectives);
    std::printf("| Problem | engine NSGA_III per generation | pagmo NSGA-II per generation | ratio engine/pagmo |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (int problem : {2, 1}) {
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < rounds; ++round) {
            const auto seed = static_cast<unsigned>(round + 1);
            double a = 0.0;
            double b = 0.0;
            if (round % 2 == 0) {
                a = engine_run(problem, generations, seed);
                b = pagmo_run(problem, generations, seed);
            } else {
                b = pagmo_run(problem, generations, seed);
                a = engine_run(problem, generations, seed);
            }
            ours.push_back(a / generations);
            theirs.push_back(b / generations);
            ratios.push_back(a / b);
        }
        std::printf("| DTLZ%d | %.1f µs | %.1f µs | %.2f |\n", problem, 1e6 * median(ours), 1e6 * median(theirs),
                    median(ratios));
    }
    return 0;
}
