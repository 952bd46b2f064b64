// dtlz: solves one DTLZ problem with the engine's NSGA_III mode and prints the IGD of the
// final first front against points of the true front (DTLZ1 to DTLZ4) and its hypervolume.
//
//   dtlz --problem 2 --objectives 3 --generations 250 --population 92 --seed 1 [--csv front.csv]
//        [--extreme-point-tolerance 1e-3] [--normalization unit-free] [--random-niche-ties on]
//        [--factors 1e-4,1,1e4] [--order 2,1,0] [--recommended] [--score front.csv]
//
// Without --generations and --population the settings of the NSGA-III study are used.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dtlz.hpp"

namespace {

// What the command line asks for: run is handed to solve_dtlz, while the other fields steer this
// program alone. The two given flags let parse_options tell a typed value from the member's
// initial one, because the right default depends on the problem and the number of objectives,
// which may come later on the command line.
struct Options {
    dtlz::RunSettings run;
    bool generations_given = false;
    bool population_given = false;
    // At 0 main installs no callback, so no division by this number takes place.
    int report_every = 0;
    std::string csv_path;
    // When not empty, main reads the front from this file instead of running the solver.
    std::string score_path;
};

// The stream is a parameter so that --help writes to standard output, while a bad argument sends
// the same text to standard error and leaves standard output empty.
void print_usage(std::ostream& out) {
    out << "usage: dtlz [--problem 1..7] [--objectives M] [--generations G] [--population N]\n"
           "            [--seed S] [--csv FILE] [--report-every K] [--extreme-point-tolerance T]\n"
           "            [--normalization classic|unit-free] [--relative-tolerance T] [--random-niche-ties on|off]\n"
           "            [--factors C1,...,CM] [--order I1,...,IM] [--recommended] [--score FILE]\n"
           "  --problem       DTLZ problem number (default 2)\n"
           "  --objectives    number of objectives, at least 2 (default 3)\n"
           "  --generations   generations after the initial one (default: that of the NSGA-III study,\n"
           "                  400/250/1000/600 for three objectives, 600/350/1000/1000 for five;\n"
           "                  400 for DTLZ5 to DTLZ7)\n"
           "  --population    members per generation (default 92 for three objectives, 212 for five)\n"
           "  --seed          seed of the solver's random source (default 1)\n"
           "  --csv           write the final first front to FILE, one member per line\n"
           "  --report-every  print the IGD of every K-th generation (default 0: only the last)\n"
           "  --extreme-point-tolerance T\n"
           "                  translated objectives below T count as 0 when the extreme points of the\n"
           "                  normalisation are scored (default 1e-3; 0 runs the solver as it comes)\n"
           "  --normalization the solver's normalization_method (default classic)\n"
           "  --relative-tolerance T\n"
           "                  the solver's relative_extreme_point_tolerance, used by unit-free (default 0.03)\n"
           "  --random-niche-ties  the solver's random_niche_ties (default off)\n"
           "  --factors       multiply objective m by the m-th factor (positive numbers)\n"
           "  --order         hand the objectives to the solver in this order (a permutation of 0..M-1)\n"
           "  --recommended   the engine's recommended setup (use_recommended_settings()): threads with a\n"
           "                  random stream per place, unit-free normalisation, random niche ties; a seed\n"
           "                  gives another run than without it. --normalization and --random-niche-ties\n"
           "                  given as well win\n"
           "  --score         run nothing: print the IGD and hypervolume of the front in FILE (a CSV\n"
           "                  as --csv writes it), for fronts of other programs\n";
}

// Whole decimal number in [minimum, maximum]; anything else names the option in the error.
long long parse_integer(const std::string& option, const std::string& text, long long minimum, long long maximum) {
    std::size_t used = 0;
    long long value = 0;
    try {
        // stoll stops at the first character that is not part of the number and stores its
        // position in used. For "12x" that is 2 of 3 characters, so the size check below refuses
        // it.
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // used is 0 after a conversion that threw (no digits, or a number beyond long long). It has to
    // be tested by itself, since value is then still 0, which can lie inside the permitted range.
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
    // stod also accepts "nan" and "inf" as complete numbers. The finiteness test is what stops
    // them: a NaN would pass value < 0.0, as comparisons with NaN are false.
    if (used == 0 || used != text.size() || !std::isfinite(value) || value < 0.0)
        throw std::invalid_argument(option + " needs a number of 0 or more, got '" + text + "'");
    return value;
}

// A comma-separated list of numbers.
template <class T>
std::vector<T> parse_list(const std::string& option, const std::string& text) {
    std::vector<T> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t used = 0;
        double value = 0.0;
        try {
            value = std::stod(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // An empty item between two commas, as in "1,,2", makes stod throw and so ends here too.
        // One bad item refuses the whole list, and the message quotes the full text rather than
        // the item.
        if (used == 0 || used != item.size() || !std::isfinite(value))
            throw std::invalid_argument(option + " needs a comma-separated list of numbers, got '" + text + "'");
        // Items are read as double whatever T is; the cast turns them into int for --order.
        values.push_back(static_cast<T>(value));
    }
    return values;
}

Options parse_options(int argc, char** argv) {
    // Starts from the initial values in RunSettings. Options may come in any order and a later one
    // overwrites an earlier one, so checks that involve two options wait until the loop is done.
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            print_usage(std::cout);
            std::exit(0);
        }
        // Options without a value have to be handled above the lookup of the value, or they would
        // swallow the next argument.
        if (option == "--recommended") {
            options.run.recommended = true;
            continue;
        }
        if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
        // Advances i past the value, so the next pass starts at the next option. The value is
        // taken as it stands, even with a leading dash; "-1" therefore reaches the parser and gets
        // its range message.
        const std::string value = argv[++i];
        if (option == "--problem") {
            // The range keeps problem - 1 a valid index into the seven-entry tables of
            // default_generations.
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
            // parse_integer works in long long, so seeds reach up to its maximum, not through the
            // whole range of uint64_t.
            options.run.seed = static_cast<std::uint64_t>(
                parse_integer(option, value, 0, std::numeric_limits<long long>::max()));
        } else if (option == "--score") {
            options.score_path = value;
        } else if (option == "--csv") {
            options.csv_path = value;
        } else if (option == "--extreme-point-tolerance") {
            options.run.extreme_point_tolerance = parse_tolerance(option, value);
        } else if (option == "--normalization") {
            if (value != "classic" && value != "unit-free")
                throw std::invalid_argument(option + " needs classic or unit-free, got '" + value + "'");
            // Assigning fills the optional. Left empty, it makes solve_dtlz keep the solver's own
            // or the recommended setup's choice, so "classic" typed out differs from no option at
            // all when --recommended is given.
            options.run.normalization =
                value == "classic" ? EA::NormalizationMethod::Classic : EA::NormalizationMethod::UnitFree;
        } else if (option == "--relative-tolerance") {
            options.run.relative_extreme_point_tolerance = parse_tolerance(option, value);
        } else if (option == "--random-niche-ties") {
            if (value != "on" && value != "off")
                throw std::invalid_argument(option + " needs on or off, got '" + value + "'");
            options.run.random_niche_ties = value == "on";
        } else if (option == "--factors") {
            options.run.factors = parse_list<double>(option, value);
        } else if (option == "--order") {
            options.run.order = parse_list<int>(option, value);
        } else if (option == "--report-every") {
            options.report_every = static_cast<int>(parse_integer(option, value, 0, 1000000000));
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // Runs after the loop because the final problem and number of objectives are needed. With
    // "--objectives 5 --problem 1" the run gets 600 generations, and the line below gives it 4 *
    // (210 / 4 + 1) = 212 members.
    if (!options.generations_given)
        options.run.generations = dtlz::default_generations(options.run.problem, options.run.objectives);
    if (!options.population_given) options.run.population = dtlz::default_population(options.run.objectives);
    const auto M = static_cast<std::size_t>(options.run.objectives);
    // An empty list means no factors were asked for. solve_dtlz divides the front by the factors
    // again, so a 0 could not be undone, and a missing one would be read past the end of the
    // vector.
    if (!options.run.factors.empty() &&
        (options.run.factors.size() != M ||
         std::any_of(options.run.factors.begin(), options.run.factors.end(), [](double c) { return !(c > 0.0); })))
        throw std::invalid_argument("--factors needs " + std::to_string(M) + " positive numbers");
    // solve_dtlz uses these numbers as indices. Sorted, a permutation must read 0, 1, ..., M - 1:
    // "0,0,1" fails at m = 1, where it holds 0. The size is tested before the element, so a list
    // of the wrong length fails on the first pass.
    if (!options.run.order.empty()) {
        std::vector<int> sorted = options.run.order;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t m = 0; m < sorted.size(); ++m)
            if (sorted.size() != M || sorted[m] != static_cast<int>(m))
                throw std::invalid_argument("--order needs a permutation of 0 to " + std::to_string(M - 1));
    }
    return options;
}

// A front written by --csv (or by the peer's script): a header line, then one member per line.
dtlz::Front read_csv(const std::string& path, int M) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path + " for reading");
    std::string line;
    // Drops the header line without looking at its names; the columns count by position.
    std::getline(in, line);
    dtlz::Front front;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<double> point = parse_list<double>("--score " + path, line);
        // Every row needs one value per objective, so --objectives has to match the file; without
        // that option, 3 columns are expected.
        if (point.size() != static_cast<std::size_t>(M))
            throw std::runtime_error(path + ": a line of " + std::to_string(point.size()) + " values, not " +
                                     std::to_string(M) + ": '" + line + "'");
        front.push_back(point);
    }
    return front;
}

void write_csv(const std::string& path, const dtlz::Front& front, int M) {
    std::ofstream out(path);
    if (!out) throw std::runtime_error("cannot open " + path + " for writing");
    // The header is f1 to fM, counted from 1, whereas --order counts objectives from 0.
    for (int m = 1; m <= M; ++m) out << (m == 1 ? "" : ",") << 'f' << m;
    // max_digits10 is 17 significant digits for double, enough for a value to read back as the
    // same number. Scoring a written front with --score therefore repeats the figures of its run.
    out << '\n' << std::setprecision(std::numeric_limits<double>::max_digits10);
    for (const dtlz::Point& p : front) {
        for (std::size_t k = 0; k < p.size(); ++k) out << (k == 0 ? "" : ",") << p[k];
        out << '\n';
    }
    if (!out) throw std::runtime_error("writing " + path + " failed");
}

}  // namespace

// Exit status 2 stands for arguments that were refused, with the usage text, 1 for a failure while
// running, reading or writing, and 0 for success. The arguments have a try block of their own to
// keep the first two apart.
int main(int argc, char** argv) {
    Options options;
    try {
        options = parse_options(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "dtlz: " << e.what() << "\n";
        print_usage(std::cerr);
        return 2;
    }
    // A reference, not a copy: the callback and the signal flag set on options.run further down
    // must be visible in run when it is passed to solve_dtlz.
    const dtlz::RunSettings& run = options.run;
    try {
        // reference_front is used for DTLZ1 to DTLZ4 only. For the others the reference stays
        // empty, and has_reference keeps igd from being called with it.
        const bool has_reference = run.problem <= 4;
        const dtlz::Front reference = has_reference ? dtlz::reference_front(run.problem, run.objectives) : dtlz::Front{};
        // These settings stay on std::cout, so they also shape the IGD values printed during the
        // run, as in 1.2345e-02.
        std::cout << std::scientific << std::setprecision(4);
        // The lambda captures locals by reference, which holds because solve_dtlz calls it while
        // this block is still active. The test for more than 0 also keeps the modulo from dividing
        // by zero. For DTLZ5 to DTLZ7 it prints nothing.
        if (options.report_every > 0)
            options.run.on_generation = [&](int generation, const dtlz::Front& front) {
                if (generation % options.report_every == 0 && has_reference)
                    std::cout << "generation " << generation << ": IGD " << EA::indicators::igd(front, reference) << "\n";
            };
        std::cout << "DTLZ" << run.problem << ", " << run.objectives << " objectives, "
                  << dtlz::problem_of(run.problem, run.objectives).variable_count() << " variables, population "
                  << run.population << ", " << run.generations << " generations, seed " << run.seed
                  << (run.recommended ? ", recommended setup" : "") << "\n";

        options.run.stop_on_signals = true;  // Ctrl-C ends the run with its last whole generation
        // Both sources give objectives in the problem's own units and order, since solve_dtlz
        // takes factors and order back out, so the figures below compare directly.
        const dtlz::Front front =
            options.score_path.empty() ? dtlz::solve_dtlz(run) : read_csv(options.score_path, run.objectives);
        std::cout << (options.score_path.empty() ? "first front: " : "front: ") << front.size() << " members\n";
        if (has_reference) std::cout << "IGD: " << EA::indicators::igd(front, reference) << "\n";
        // Members outside the reference point add nothing. For DTLZ7 with three objectives that
        // point is (1.1, 1.1, 6.6), the last from 1.1 * 2 * 3.
        std::cout << "HV: " << std::setprecision(6) << dtlz::hypervolume(front, run.problem, run.objectives) << "\n";
        if (!options.csv_path.empty()) write_csv(options.csv_path, front, run.objectives);
    } catch (const std::exception& e) {
        std::cerr << "dtlz: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
