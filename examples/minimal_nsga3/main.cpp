// Mode NSGA_III with two objectives: places as close as possible to two towns at once. Every
// place on the straight road between the towns is a best compromise; the first front spreads along it.
#include <ea/genetic.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <vector>

using Place = std::array<double, 2>;
using Distances = std::array<double, 2>;  // to town a and to town b
using Solver = EA::Genetic<Place, Distances>;
const Place town_a = {0.0, 0.0}, town_b = {2.0, 0.0};  // the road is y = 0, 0 <= x <= 2

double distance(const Place& p, const Place& q) { return std::hypot(p[0] - q[0], p[1] - q[1]); }

int main() {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = 40;
    ga.generation_max = 60;
    ga.mutation_rate = 0.3;
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(11);                  // repeatable

    ga.init_genes = [](Place& p, const Solver::Random01& rnd01) {
        p = {-5.0 + 10.0 * rnd01(), -5.0 + 10.0 * rnd01()};
    };
    ga.eval_solution = [](const Place& p, Distances& d) {
        d = {distance(p, town_a), distance(p, town_b)};
        return true;
    };
    ga.crossover = [](const Place& a, const Place& b, const Solver::Random01& rnd01) {
        const double w = 1.5 * rnd01() - 0.25;  // a little beyond the parents, so the front can widen
        return Place{w * a[0] + (1 - w) * b[0], w * a[1] + (1 - w) * b[1]};
    };
    ga.mutate = [](const Place& p, const Solver::Random01& rnd01, double shrink_scale) {
        return Place{p[0] + (rnd01() - 0.5) * shrink_scale, p[1] + (rnd01() - 0.5) * shrink_scale};
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) {
        return std::vector<double>(X.middle_costs.begin(), X.middle_costs.end());
    };
    ga.MO_report_generation = [](int step, const Solver::thisGenerationType&, const std::vector<unsigned>& front) {
        if (step % 20 == 0) std::cout << "generation " << step << ": " << front.size() << " in the first front\n";
    };

    const EA::StopReason stop = ga.solve();
    const auto& g = ga.last_generation;
    double west = 1e300, east = -1e300, off_road = 0.0;
    for (unsigned m : g.fronts[0]) {
        west = std::min(west, g.chromosomes[m].genes[0]);
        east = std::max(east, g.chromosomes[m].genes[0]);
        off_road = std::max(off_road, std::abs(g.chromosomes[m].genes[1]));
    }
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\nfirst front: " << g.fronts[0].size()
              << " members\nwesternmost x: " << west << "\neasternmost x: " << east
              << "\nfarthest from the road: " << off_road << "\n";
}
