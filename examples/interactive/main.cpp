// Mode IGA: a rater ranks each whole generation of colours; here a simulated one with a colour in mind.
#include <ea/genetic.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

using Colour = std::array<int, 3>;  // red, green, blue, each 0..255
struct Nothing {};                 // a rater has no per-candidate results to keep
using Solver = EA::Genetic<Colour, Nothing>;
const Colour hidden = {200, 120, 40};  // the colour the rater has in mind
double distance_to_hidden(const Colour& c) {
    return std::hypot(c[0] - hidden[0], c[1] - hidden[1], c[2] - hidden[2]);
}

int main() {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::IGA;
    ga.population = 10;
    ga.elite_count = 3;
    ga.crossover_fraction = 0.7;  // 3 elites + round(0.7 * 10) children = a population of 10
    ga.mutation_rate = 0.5;
    ga.generation_max = 60;
    ga.average_stall_max = ga.best_stall_max = 1000;  // with ranks the best stays 0, the average near 4.5
    // No use_recommended_settings(): this mode makes every candidate on the calling thread, for the
    // rater, so there are no threads to gain; the draws stay those of the classic run with this seed.
    ga.reseed(7);
    ga.init_genes = [](Colour& c, const Solver::Random01& rnd01) {
        for (int& v : c) v = int(256 * rnd01());
    };
    ga.eval_solution_IGA = [](const Colour& c, Nothing&, const Solver::thisGenerationType& building) {
        for (const auto& X : building.chromosomes)
            if (X.genes == c) return false;  // never show the rater the same colour twice
        return true;
    };
    ga.crossover = [](const Colour& a, const Colour& b, const Solver::Random01& rnd01) {
        return Colour{rnd01() < 0.5 ? a[0] : b[0], rnd01() < 0.5 ? a[1] : b[1], rnd01() < 0.5 ? a[2] : b[2]};
    };
    ga.mutate = [](const Colour& c, const Solver::Random01& rnd01, double shrink_scale) {
        Colour m = c;
        int& v = m[int(3 * rnd01())];
        v = std::clamp(v + int((rnd01() - 0.5) * 128 * shrink_scale), 0, 255);
        return m;
    };
    // The rater's verdict on the whole generation: each colour costs the number of closer ones.
    ga.calculate_IGA_total_fitness = [](Solver::thisGenerationType& g) {
        for (auto& X : g.chromosomes) {
            X.total_cost = 0;
            for (const auto& Y : g.chromosomes)
                if (distance_to_hidden(Y.genes) < distance_to_hidden(X.genes)) X.total_cost += 1;
        }
    };
    ga.SO_report_generation = [](int step, const Solver::thisGenerationType&, const Colour& best) {
        std::cout << "generation " << step << ": distance " << distance_to_hidden(best) << "\n";
    };
    // [guide:stepwise]
    // Generation by generation, as a program with a window would run it between two ratings.
    ga.solve_init();
    EA::StopReason stop = EA::StopReason::Undefined;
    while (stop == EA::StopReason::Undefined) stop = ga.solve_next_generation();
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n";
    // [/guide:stepwise]
}
