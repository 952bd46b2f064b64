// What constraint handling costs a single-objective generation on the calling thread.
//
// The problem and proportions are those of bench_engine (four doubles, a sum of squares, half
// the population elite, 80 % children, mutation rate 0.4), so that BM_Generation/violation:0 is
// the same generation as bench_engine's BM_SingleObjectiveGeneration with the quicksort: the
// slot empty. violation:1 sets calculate_constraint_violation to a cheap function whose
// constraint holds for about half of the random candidates (x0 + x1 <= 1), so that generations
// hold feasible and infeasible members together and the ranking takes the feasibility rules (a
// run of its own: the constraint changes which members survive); violation:2 a constraint that
// every candidate meets (the ranking of all feasible members: the same run as violation:0);
// violation:3 one that the members of cost above 1e-10 break by their cost above it (about a
// fifth of the survivors, after the first generations, and more of the children), which ranks
// every member as its cost does: the same run as violation:0, but ranked through the keys of
// the feasibility rules, so that the difference is the cost of constraint handling alone.
//
// BM_ViolationCalls times the callback alone, called through the slot as the engine calls it,
// for as many members as one generation costs (population + children). A generation with the
// slot set should cost the generation without it plus these calls, plus at most 5 %.

#include <benchmark/benchmark.h>

#include "cheap_problem.hpp"
#include "generation_loop.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <ea/genetic.hpp>

namespace {

using cheap_problem::Solver;

constexpr int generations_per_run = 500;

double half_feasible(const Solver::thisChromosomeType& X) { return std::max(0.0, X.genes[0] + X.genes[1] - 1.0); }
double always_feasible(const Solver::thisChromosomeType& X) { return std::max(0.0, X.genes[0] - 2.0); }
double feasible_below_a_cost(const Solver::thisChromosomeType& X) { return std::max(0.0, X.middle_costs.value - 1e-10); }

void configure(Solver& ga, unsigned int population, int violation) {
    cheap_problem::configure(ga, population);
    if (violation == 1) ga.calculate_constraint_violation = half_feasible;
    if (violation == 2) ga.calculate_constraint_violation = always_feasible;
    if (violation == 3) ga.calculate_constraint_violation = feasible_below_a_cost;
}

// Arguments: population, violation (0 the slot empty, 1 half the candidates feasible, 2 all, 3
// those of cost up to 1e-10).
void BM_Generation(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    Solver ga;
    configure(ga, population, static_cast<int>(state.range(1)));
    time_generations(state, ga, generations_per_run);
}

BENCHMARK(BM_Generation)
    ->ArgNames({"population", "violation"})
    ->ArgsProduct({{200, 2000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// The callback alone over the members that one generation costs (the carried population and
// its children), through the same std::function slot.
void BM_ViolationCalls(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    Solver ga;
    configure(ga, population, 1);
    ga.solve_init();
    for (int step = 0; step < 20; ++step) ga.solve_next_generation();
    std::vector<Solver::thisChromosomeType> members = ga.last_generation.chromosomes;
    const std::size_t calls = population + static_cast<std::size_t>(0.8 * population + 0.5);
    while (members.size() < calls) members.push_back(members[members.size() % population]);
    for (auto _ : state)
        for (auto& X : members) X.constraint_violation = ga.calculate_constraint_violation(X);
    benchmark::DoNotOptimize(members.data());
}

BENCHMARK(BM_ViolationCalls)->ArgName("population")->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The ranking alone, of a merged generation as the run makes it (the survivors best first,
// then the children): by cost (keys:0), or through the feasibility rules' keys with the members
// above the median cost infeasible by as much as their cost (keys:1), which ranks them in the
// same order. The difference is what the keys cost a ranking of feasible and infeasible members.
void BM_Ranking(benchmark::State& state) {
    const auto population = static_cast<unsigned int>(state.range(0));
    Solver ga;
    configure(ga, population, 0);
    ga.solve_init();
    for (int step = 0; step < 20; ++step) ga.solve_next_generation();
    std::vector<double> costs;
    for (const auto& X : ga.last_generation.chromosomes) costs.push_back(X.total_cost);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 0.5);
    while (costs.size() < population + static_cast<std::size_t>(0.8 * population + 0.5)) costs.push_back(unit(rng));
    std::vector<double> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> violations;
    for (double c : costs) violations.push_back(c > median ? c : 0.0);
    const auto cost_of = [&costs](int m) { return costs[static_cast<std::size_t>(m)]; };
    const auto violation_of = [&violations](int m) { return violations[static_cast<std::size_t>(m)]; };
    const bool keys = state.range(1) != 0;
    std::vector<int> indices(costs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i);
        if (keys)
            EA::sort_by_feasibility(indices, cost_of, violation_of, true);
        else
            EA::quicksort_indices_SO(indices, cost_of, 0, static_cast<int>(indices.size()) - 1);
        benchmark::DoNotOptimize(indices.data());
    }
}

BENCHMARK(BM_Ranking)->ArgNames({"population", "keys"})->ArgsProduct({{200, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
