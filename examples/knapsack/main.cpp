// Mode SOGA on worker threads: a 0/1 knapsack of 50 items, with the ready bit-string operators,
// a progress table, a CSV log and the best packings ever seen. Usage: knapsack [log.csv]
#include <ea/archives.hpp>
#include <ea/genetic.hpp>
#include <ea/operators.hpp>
#include <ea/reports.hpp>
#include <algorithm>
#include <iostream>
#include <vector>

struct Item {
    int weight, value;
};
// Fifty items of weights 10 to 50 and values 5 to 51; the knapsack holds half of their weight.
std::vector<Item> make_items() {
    std::vector<Item> items;
    for (int i = 0; i < 50; ++i) items.push_back({10 + (i * 37) % 41, 5 + (i * 53) % 47});
    return items;
}
const std::vector<Item> items = make_items();
const int capacity = 752;

using Genes = std::vector<int>;  // genes[i] is 1 when item i is packed
struct Load {
    int weight = 0, value = 0;
};
using Solver = EA::Genetic<Genes, Load>;

// The best value that fits, by dynamic programming, to compare the run with.
int best_possible_value() {
    std::vector<int> best(capacity + 1, 0);
    for (const Item& item : items)
        for (int w = capacity; w >= item.weight; --w) best[w] = std::max(best[w], best[w - item.weight] + item.value);
    return best[capacity];
}

int main(int argc, char** argv) {
    Solver ga;
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 200;
    ga.generation_max = 200;
    ga.mutation_rate = 0.8;
    ga.best_stall_max = ga.average_stall_max = 40;
    ga.multi_threading = true;     // candidates are made and evaluated on worker threads
    ga.dynamic_threading = false;  // one block of places per thread: few thread starts
    ga.N_threads = 4;
    ga.idle_delay_us = 20;  // a block takes microseconds; look again soon

    ga.init_genes = [](Genes& g, const Solver::Random01& rnd01) {
        g.resize(items.size());
        EA::init_random_bits(g, rnd01, 0.25);  // a quarter of the items: mostly within the capacity
    };
    ga.eval_solution = [](const Genes& g, Load& load) {
        load = Load{};
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!g[i]) continue;
            load.weight += items[i].weight;
            load.value += items[i].value;
        }
        return load.weight <= capacity;  // too heavy: rejected, the engine makes another one
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        return EA::uniform_crossover(a, b, rnd01, 0.5);
    };
    ga.mutate = [](const Genes& g, const Solver::Random01& rnd01, double) {
        return EA::bit_flip_mutation(g, rnd01, 2.0 / static_cast<double>(g.size()));
    };
    // The engine minimises: the cost of a packing is its value negated.
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return -X.middle_costs.value; };

    auto table = EA::reports::progress_table(ga, std::cout, 20);
    auto best = EA::archives::hall_of_fame(ga, 3);
    if (argc > 1)
        ga.SO_report_generation = EA::reports::chain(table, best, EA::reports::csv_log(ga, argv[1]));
    else
        ga.SO_report_generation = EA::reports::chain(table, best);

    const EA::StopReason stop = ga.solve();
    table.finish();  // the last generation, if the run stalled between two printed ones
    std::cout << "stop: " << ga.stop_reason_to_string(stop) << "\n";
    for (const auto& X : best.members())
        std::cout << "value " << X.middle_costs.value << ", weight " << X.middle_costs.weight << "\n";
    std::cout << "best value: " << best.best().middle_costs.value << "\n"
              << "best possible value: " << best_possible_value() << "\n";
}
