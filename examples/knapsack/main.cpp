// Mode SOGA on bit strings: a 0/1 knapsack of 50 items, with the ready bit-string operators, a
// progress table, a CSV log and the best loads ever seen.
// Usage: knapsack [generations, default 150] [log.csv]
#include <ea/archives.hpp>
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <ea/reports.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

using Genes = std::vector<char>;  // item i is packed when genes[i] is 1

struct Load {
    int value = 0;
    int weight = 0;
};
using Solver = EA::Genetic<Genes, Load>;

constexpr int items = 50;

// Weights 10..50 and values 5..51, spread without pattern, and room for about half of the weight.
int weight_of(int i) { return 10 + (i * 37) % 41; }
int value_of(int i) { return 5 + (i * 53) % 47; }
int capacity() {
    int total = 0;
    for (int i = 0; i < items; ++i) total += weight_of(i);
    return total / 2;
}

// The best value that fits, by dynamic programming over the capacities, to compare with.
int optimum() {
    std::vector<int> best(static_cast<std::size_t>(capacity()) + 1, 0);
    for (int i = 0; i < items; ++i)
        for (int c = capacity(); c >= weight_of(i); --c)
            best[c] = std::max(best[c], best[c - weight_of(i)] + value_of(i));
    return best.back();
}

int main(int argc, char** argv) {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 100;
    ga.elite_count = 5;
    ga.mutation_rate = 1.0;  // every child goes through the bit flips
    ga.generation_max = argc > 1 ? std::atoi(argv[1]) : 150;
    ga.best_stall_max = 40;
    ga.use_recommended_settings();  // threads only where they pay, the same run on any number of them
    ga.reseed(20);                  // repeatable

    // [guide:operators]
    ga.init_genes = [](Genes& genes, const Solver::Random01& rnd01) {
        genes.resize(items);
        EA::init_random_bits(genes, rnd01, 0.3);  // about 30 % of the items packed
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::uniform_crossover(a, b, rnd01, 0.5);  // each item's choice from either parent
    };
    ga.mutate = [](const Genes& genes, const Solver::Random01& rnd01, double /*shrink_scale*/) {
        return EA::bit_flip_mutation(genes, rnd01, 2.0 / items);  // two items in or out, on average
    };
    // [/guide:operators]
    ga.eval_solution = [](const Genes& genes, Load& load) {
        load = Load{};
        for (int i = 0; i < items; ++i)
            if (genes[i]) {
                load.value += value_of(i);
                load.weight += weight_of(i);
            }
        return true;
    };
    // Minimised: a load that fits costs minus its value; one that does not fit costs its
    // excess weight, so that it ranks behind every load that fits.
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) {
        const int excess = X.middle_costs.weight - capacity();
        return excess > 0 ? static_cast<double>(excess) : -static_cast<double>(X.middle_costs.value);
    };
    // A line every 25 generations, a CSV row for every generation when a path is given, and
    // the three best loads of the whole run.
    auto table = EA::reports::progress_table(ga, std::cout, 25);
    auto best_loads = EA::archives::hall_of_fame(ga, 3);
    if (argc > 2)
        ga.SO_report_generation = EA::reports::chain(table, EA::reports::csv_log(ga, argv[2]), best_loads);
    else
        ga.SO_report_generation = EA::reports::chain(table, best_loads);

    const EA::StopReason stop = ga.solve();
    table.finish();  // the last generation, if the run stalled between two printed ones
    for (const auto& X : best_loads.members())
        std::cout << "kept: value " << X.middle_costs.value << ", weight " << X.middle_costs.weight << "\n";
    const Load& best = best_loads.best().middle_costs;
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n"
              << "best value: " << best.value << " (weight " << best.weight << " of " << capacity() << ")\n"
              << "optimum: " << optimum() << "\n"
              << "gap to the optimum: " << optimum() - best.value << "\n";
}
