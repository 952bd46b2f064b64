// Mode SOGA, run in two halves: the first stops at generation 20 and saves a checkpoint, the second
// continues from the file in a fresh solver, as a new process after a crash would. Both halves
// write one CSV log, FILE.csv: the second appends to it.
//
// Usage: checkpoint start FILE    run to generation 20, save FILE
//        checkpoint resume FILE   load FILE, run to the end, compare with an uninterrupted run
//        checkpoint FILE          both halves, one after the other
#include <ea/genetic.hpp>
#include <ea/reports.hpp>
#include <ea/serialization.hpp>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using Genes = std::vector<double>;

// The middle costs: the distance to the target and the penalty for leaving the box [-2, 2].
struct Cost {
    double distance = 0.0;
    double penalty = 0.0;
};

using Solver = EA::Genetic<Genes, Cost>;

constexpr int stop_at = 20;

void configure(Solver& ga) {
    ga.problem_mode = EA::GA_MODE::SOGA;
    ga.population = 40;
    ga.elite_count = 4;
    ga.generation_max = 60;
    ga.best_stall_max = 1000;
    ga.average_stall_max = 1000;
    // A random stream per place: the continuation is then the same run exactly, on any number of
    // threads.
    ga.use_recommended_settings();

    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) {
        x.resize(5);
        for (double& xi : x) xi = -2.0 + 4.0 * rnd01();
    };
    ga.eval_solution = [](const Genes& x, Cost& c) {
        c = Cost{};
        for (std::size_t i = 0; i < x.size(); ++i) {
            c.distance += (x[i] - 0.1 * double(i)) * (x[i] - 0.1 * double(i));
            if (std::abs(x[i]) > 2.0) c.penalty += 10.0 * (std::abs(x[i]) - 2.0);
        }
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        Genes child(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) child[i] = rnd01() < 0.5 ? a[i] : b[i];
        return child;
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        Genes y = x;
        for (double& yi : y) yi += (rnd01() - 0.5) * shrink_scale;
        return y;
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) {
        return X.middle_costs.distance + X.middle_costs.penalty;
    };
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const Genes&) {};

    // [guide:serialisers]
    // One member's genes and middle costs, written and read in the same order.
    ga.write_member = [](std::ostream& out, const Genes& x, const Cost& c) {
        EA::serial::write(out, x);  // the length, then every value in exact hexadecimal
        EA::serial::write(out, c.distance);
        EA::serial::write(out, c.penalty);
    };
    ga.read_member = [](std::istream& in, Genes& x, Cost& c) {
        EA::serial::read(in, x);
        EA::serial::read(in, c.distance);
        EA::serial::read(in, c.penalty);
    };
    // [/guide:serialisers]
}

// [guide:halves]
void run_first_half(const std::string& file) {
    Solver ga;
    configure(ga);
    ga.reseed(2024);
    // A stop request from the report keeps the generation that was just finished.
    auto log = EA::reports::csv_log(ga, file + ".csv");
    ga.SO_report_generation = [&ga, log](int step, const Solver::thisGenerationType& g, const Genes& best) mutable {
        log(step, g, best);
        if (step == stop_at) ga.user_request_stop = true;
    };
    ga.solve();
    ga.save_checkpoint(file);
    std::cout << "saved at generation: " << ga.generation_step << "\n";
}

Solver::thisGenerationType run_second_half(const std::string& file) {
    Solver ga;
    configure(ga);               // the same settings and callbacks; the seed comes from the file
    ga.load_checkpoint(file);    // refused, with the solver untouched, if the file is damaged
    // The log goes on behind the first half's rows instead of replacing them.
    ga.SO_report_generation = EA::reports::csv_log(ga, file + ".csv", EA::reports::FileMode::append);
    ga.solve_resume();
    std::cout << "resumed from generation " << stop_at << " to " << ga.generation_step << "\n";
    return ga.last_generation;
}
// [/guide:halves]

bool same_members(const Solver::thisGenerationType& a, const Solver::thisGenerationType& b) {
    if (a.chromosomes.size() != b.chromosomes.size()) return false;
    for (std::size_t i = 0; i < a.chromosomes.size(); ++i)
        if (a.chromosomes[i].genes != b.chromosomes[i].genes ||
            a.chromosomes[i].total_cost != b.chromosomes[i].total_cost)
            return false;
    return true;
}

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "both";
    const std::string file = argc > 2 ? argv[2] : argc > 1 ? argv[1] : "checkpoint_example.ckpt";
    if (command != "start" && command != "resume" && command != "both") {
        std::cerr << "usage: checkpoint [start|resume] FILE\n";
        return 2;
    }
    if (command != "resume") run_first_half(file);
    if (command == "start") return 0;

    const Solver::thisGenerationType resumed = run_second_half(file);
    Solver uninterrupted;
    configure(uninterrupted);
    uninterrupted.reseed(2024);
    uninterrupted.solve();
    const bool identical = same_members(resumed, uninterrupted.last_generation);
    std::ifstream log(file + ".csv");
    int log_lines = 0;
    for (std::string line; std::getline(log, line);) ++log_lines;
    std::cout << "log lines: " << log_lines << "\n"  // the header and generations 0 to 60
              << "best cost: " << resumed.best_total_cost << "\n"
              << "identical to the uninterrupted run: " << (identical ? 1 : 0) << "\n";
    return identical ? 0 : 1;
}
