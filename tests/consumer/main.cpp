/*
 * Runs the engine from a small separate program: callbacks define a one-gene problem, each
 * generation's report goes to a CSV log and an archive, and the exit code tells whether the
 * archived best is good enough.
 */
#include <ea/archives.hpp>
#include <ea/genetic.hpp>
#include <ea/reports.hpp>

#include <iostream>
#include <sstream>
#include <vector>

// Minimises (x - 0.25)^2 on one thread and prints the best value found, kept by an archive
// beside a CSV log.
int main() {
    using Genes = std::vector<double>;
    struct Cost {
        double value;
    };
    EA::Genetic<Genes, Cost> ga;
    ga.multi_threading = false;
    ga.population = 20;
    ga.generation_max = 30;
    ga.reseed(7);
    ga.init_genes = [](Genes& g, const std::function<double(void)>& rnd01) { g = {rnd01()}; };
    ga.eval_solution = [](const Genes& g, Cost& c) {
        c.value = (g[0] - 0.25) * (g[0] - 0.25);
        return true;
    };
    ga.mutate = [](const Genes& g, const std::function<double(void)>& rnd01, double scale) {
        // At scale 1 the gene moves by at most 0.05 either way, and nothing clamps it to its
        // starting range.
        return Genes{g[0] + 0.1 * scale * (rnd01() - 0.5)};
    };
    ga.crossover = [](const Genes& a, const Genes& b, const std::function<double(void)>&) {
        return Genes{0.5 * (a[0] + b[0])};
    };
    ga.calculate_SO_total_fitness = [](const EA::Genetic<Genes, Cost>::thisChromosomeType& X) {
        return X.middle_costs.value;
    };
    std::ostringstream log;
    auto best_ever = EA::archives::hall_of_fame(ga);
    // Copies of best_ever share one archive, so this object can be read after the run.
    ga.SO_report_generation = EA::reports::chain(EA::reports::csv_log(ga, log), best_ever);
    ga.solve();
    const auto& best = best_ever.best();
    std::cout << "best cost " << best.total_cost << "\n";
    // A cost below 1e-3 means x lies within about 0.032 of 0.25.
    return best.total_cost < 1e-3 ? 0 : 1;
}
