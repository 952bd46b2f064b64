// dtlz: solves one DTLZ problem with the engine's NSGA_III mode and prints the IGD of the
// final first front against points of the true front.
//
//   dtlz --problem 2 --objectives 3 --generations 250 --population 92 --seed 1 [--csv front.csv]
//        [--extreme-point-tolerance 1e-3]
//
// Without --generations and --population the settings of the NSGA-III study are used (the
// study ran DTLZ1 to DTLZ4; DTLZ5 to DTLZ7 need --generations).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "dtlz.hpp"

namespace {

struct Options {
    dtlz::RunSettings run;
    bool generations_given = false;
    bool population_given = false;
    int report_every = 0;
    std::string csv_path;
};

void print_usage(std::ostream& out) {
    out << "usage: dtlz [--problem 1..7] [--objectives M] [--generations G] [--population N]\n"
           "            [--seed S] [--csv FILE] [--report-every K] [--extreme-point-tolerance T]\n"
           "  --problem       DTLZ problem number (default 2)\n"
           "  --objectives    number of objectives, at least 2 (default 3)\n"
           "  --generations   generations after the initial one (default: that of the NSGA-III study,\n"
           "                  400/250/1000/600 for three objectives, 600/350/1000/1000 for five, for\n"
           "                  DTLZ1 to DTLZ4; DTLZ5 to DTLZ7 have no default)\n"
           "  --population    members per generation (default 92 for three objectives, 212 for five)\n"
           "  --seed          seed of the solver's random source (default 1)\n"
           "  --csv           write the final first front to FILE, one member per line\n"
           "  --report-every  print the IGD of every K-th generation (default 0: only the last)\n"
           "  --extreme-point-tolerance T\n"
           "                  translated objectives below T count as 0 when the extreme points of the\n"
           "                  normalisation are scored (default 1e-3; 0 runs the solver as it comes)\n";
}

// Whole decimal number in [minimum, maximum]; anything else names the option in the error.
long long parse_integer(const std::string& option, const std::string& text, long long minimum, long long maximum) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < minimum || value > maximum)
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(minimum) + " to " +
                                    std::to_string(maximum) + ", got '" + text + "'");
    return value;
}

// A finite number, 0 or above.
double parse_tolerance(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = -1.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || !std::isfinite(value) || value < 0.0)
        throw std::invalid_argument(option + " needs a number of 0 or more, got '" + text + "'");
    return value;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            print_usage(std::cout);
            std::exit(0);
        }
        if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--problem") {
            options.run.problem = static_cast<int>(parse_integer(option, value, 1, 7));
        } else if (option == "--objectives") {
            options.run.objectives = static_cast<int>(parse_integer(option, value, 2, 100));
        } else if (option == "--generations") {
            options.run.generations = static_cast<int>(parse_integer(option, value, 0, 1000000000));
            options.generations_given = true;
        } else if (option == "--population") {
            // Breeding draws two different parents, so a population needs two members.
            options.run.population = static_cast<unsigned int>(parse_integer(option, value, 2, 1000000));
            options.population_given = true;
        } else if (option == "--seed") {
            options.run.seed = static_cast<std::uint64_t>(
                parse_integer(option, value, 0, std::numeric_limits<long long>::max()));
        } else if (option == "--csv") {
            options.csv_path = value;
        } else if (option == "--extreme-point-tolerance") {
            options.run.extreme_point_tolerance = parse_tolerance(option, value);
        } else if (option == "--report-every") {
            options.report_every = static_cast<int>(parse_integer(option, value, 0, 1000000000));
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    if (!options.generations_given)
        options.run.generations = dtlz::default_generations(options.run.problem, options.run.objectives);
    if (!options.population_given) options.run.population = dtlz::default_population(options.run.objectives);
    return options;
}

void write_csv(const std::string& path, const dtlz::Front& front, int M) {
    std::ofstream out(path);
    if (!out) throw std::runtime_error("cannot open " + path + " for writing");
    for (int m = 1; m <= M; ++m) out << (m == 1 ? "" : ",") << 'f' << m;
    out << '\n' << std::setprecision(std::numeric_limits<double>::max_digits10);
    for (const dtlz::Point& p : front) {
        for (std::size_t k = 0; k < p.size(); ++k) out << (k == 0 ? "" : ",") << p[k];
        out << '\n';
    }
    if (!out) throw std::runtime_error("writing " + path + " failed");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse_options(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dtlz: " << e.what() << "\n";
        print_usage(std::cerr);
        return 2;
    }
    const dtlz::RunSettings& run = options.run;
    try {
        const dtlz::Front reference = dtlz::reference_front(run.problem, run.objectives);
        std::cout << std::scientific << std::setprecision(4);
        if (options.report_every > 0)
            options.run.on_generation = [&](int generation, const dtlz::Front& front) {
                if (generation % options.report_every == 0)
                    std::cout << "generation " << generation << ": IGD " << EA::indicators::igd(front, reference)
                              << "\n";
            };
        std::cout << "DTLZ" << run.problem << ", " << run.objectives << " objectives, "
                  << dtlz::problem_of(run.problem, run.objectives).variable_count() << " variables, population "
                  << run.population << ", " << run.generations << " generations, seed " << run.seed << "\n";

        const dtlz::Front front = dtlz::solve_dtlz(run);
        std::cout << "first front: " << front.size() << " members\n";
        std::cout << "IGD: " << EA::indicators::igd(front, reference) << "\n";
        if (!options.csv_path.empty()) write_csv(options.csv_path, front, run.objectives);
    } catch (const std::exception& e) {
        std::cerr << "dtlz: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
