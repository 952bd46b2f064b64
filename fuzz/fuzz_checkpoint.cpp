// libFuzzer target for loading checkpoints, as an attacker would edit them: the input bytes
// pick one of the valid checkpoints that small seeded runs of each mode wrote, with and
// without a constraint (generation 0 and a few steps later), edit its fields (a token, all
// values of a line, a count, a whole line, lines deleted, repeated or swapped, a byte flipped,
// the text cut short) and, nearly always, recompute the checksum so that the edit passes it.
//
// Loading must either refuse the file with a std::runtime_error, or give a state that runs:
// solve_resume, under a generation_max two steps beyond the loaded generation, must end both
// with a small tries_per_place_max and with the default unlimited tries (a hang is a finding,
// through libFuzzer's timeout), either with a stop reason and a state that saves and loads
// again, or with one of the errors a state may meet whose member count differs from the
// population. Anything else aborts, so that libFuzzer keeps the input.
//
// Set EA_FUZZ_TRACE=1 to have the edits and the outcome printed to stderr.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <ea/genetic.hpp>
#include <ea/serialization.hpp>

#include "fuzz_support.hpp"

namespace {

struct Cost {
    double a = 0.0;
    double b = 0.0;
};

using Genes = std::vector<double>;
using Solver = EA::Genetic<Genes, Cost>;
using Chromosome = Solver::thisChromosomeType;
using Generation = Solver::thisGenerationType;
using Rnd01 = std::function<double(void)>;

constexpr unsigned population = 12;
// The runs whose checkpoints the edits start from: each mode, the modes that rank by
// constraints with a constraint that about half of the first members break, and NSGA_III with
// the unit-free normalisation, whose memory holds the range and the nadir estimate too.
struct Run {
    EA::GA_MODE mode;
    bool constrained;
    bool unit_free;
};
constexpr Run runs[] = {{EA::GA_MODE::SOGA, false, false},    {EA::GA_MODE::IGA, false, false},
                        {EA::GA_MODE::NSGA_III, false, false}, {EA::GA_MODE::SOGA, true, false},
                        {EA::GA_MODE::NSGA_III, true, false},  {EA::GA_MODE::NSGA_III, false, true}};

using ea_fuzz::finding;
using ea_fuzz::tracing;

// Genes of any length (an edited member may have none); the costs never throw.
double gene(const Genes& x, std::size_t k) { return x.empty() ? 0.0 : x[k % x.size()]; }

void configure(Solver& ga, Run run) {
    const EA::GA_MODE mode = run.mode;
    if (run.constrained)
        ga.calculate_constraint_violation = [](const Chromosome& X) { return std::max(0.0, gene(X.genes, 1) - 0.5); };
    ga.problem_mode = mode;
    if (run.unit_free) ga.normalization_method = EA::NormalizationMethod::UnitFree;
    ga.population = population;
    ga.elite_count = 3;
    ga.crossover_fraction = 0.75;  // 9 children; in IGA 3 elites + 9 children = 12
    ga.mutation_rate = 0.4;
    ga.multi_threading = false;
    ga.generation_max = 4;
    ga.init_genes = [](Genes& x, const Rnd01& rnd01) { x = {rnd01(), rnd01(), rnd01()}; };
    ga.crossover = [](const Genes& p, const Genes& q, const Rnd01& rnd01) {
        const double w = rnd01();
        Genes child(std::max(p.size(), q.size()));
        for (std::size_t k = 0; k < child.size(); ++k) child[k] = w * gene(p, k) + (1.0 - w) * gene(q, k);
        return child;
    };
    ga.mutate = [](const Genes& x, const Rnd01& rnd01, double scale) {
        Genes y = x;
        for (double& v : y) v += (rnd01() - 0.5) * scale;
        return y;
    };
    const auto evaluate = [](const Genes& x, Cost& c) {
        c.a = (gene(x, 0) - 0.3) * (gene(x, 0) - 0.3) + gene(x, 1) * gene(x, 1);
        c.b = (gene(x, 0) - 0.8) * (gene(x, 0) - 0.8) + gene(x, 2) * gene(x, 2);
        return !(gene(x, 2) > 0.97);  // a rare rejection, so that the retries draw too
    };
    ga.write_member = [](std::ostream& out, const Genes& x, const Cost& c) {
        EA::serial::write(out, x);
        EA::serial::write(out, c.a);
        EA::serial::write(out, c.b);
    };
    ga.read_member = [](std::istream& in, Genes& x, Cost& c) {
        EA::serial::read(in, x);
        EA::serial::read(in, c.a);
        EA::serial::read(in, c.b);
    };
    const auto so_report = [](int, const Generation&, const Genes&) {};
    switch (mode) {
        case EA::GA_MODE::SOGA:
            ga.eval_solution = evaluate;
            ga.calculate_SO_total_fitness = [](const Chromosome& X) { return X.middle_costs.a; };
            ga.SO_report_generation = so_report;
            break;
        case EA::GA_MODE::IGA:
            ga.eval_solution_IGA = [evaluate](const Genes& x, Cost& c, const Generation&) { return evaluate(x, c); };
            ga.calculate_IGA_total_fitness = [](Generation& g) {
                for (auto& X : g.chromosomes) X.total_cost = std::round(X.middle_costs.a * 10.0);
            };
            ga.SO_report_generation = so_report;
            break;
        case EA::GA_MODE::NSGA_III:
            ga.eval_solution = evaluate;
            ga.calculate_MO_objectives = [](Chromosome& X) {
                return std::vector<double>{X.middle_costs.a, X.middle_costs.b, X.middle_costs.a + X.middle_costs.b};
            };
            ga.MO_report_generation = [](int, const Generation&, const std::vector<unsigned int>&) {};
            break;
    }
}

std::string temporary_path(const char* what) {
    return (std::filesystem::temp_directory_path() /
            ("ea_fuzz_checkpoint_" + std::string(what) + "_" + std::to_string(::getpid())))
        .string();
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The valid checkpoints the edits start from: each run after generation 0 (no extreme points
// or directions yet) and after three steps.
const std::vector<std::string>& valid_checkpoints() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        const std::string path = temporary_path("seed");
        for (const Run run : runs) {
            Solver ga;
            configure(ga, run);
            ga.reseed(7);
            ga.solve_init();
            ga.save_checkpoint(path);
            result.push_back(read_file(path));
            for (int step = 0; step < 3; ++step) ga.solve_next_generation();
            ga.save_checkpoint(path);
            result.push_back(read_file(path));
        }
        std::filesystem::remove(path);
        return result;
    }();
    return texts;
}

// ---- the edits -----------------------------------------------------------------------------

using Lines = std::vector<std::string>;

Lines split_lines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> split_tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& token : tokens) line += (line.empty() ? "" : " ") + token;
    return line;
}

// Values at the edges of what the fields hold, and some that no field holds.
std::string pick_token(FuzzedDataProvider& in) {
    static const char* const table[] = {
        "0",        "1",          "-1",       "2",          "3",           "11",          "12",
        "13",       "2147483647", "-2147483648", "2147483648", "4294967295", "18446744073709551615",
        "3000000000", "8191",     "70000",    "0x1p+0",     "0x1.fffffffffffffp-1", "0x0p+0", "-0x0p+0",
        "0x1p-1074", "nan",       "-nan",     "inf",        "-inf",        "1e308",       "0.5",
        "x",        "1:x",        "0:",       "2147483648", "312",         "9999999999999999999999"};
    constexpr std::size_t n = sizeof(table) / sizeof(table[0]);
    const auto i = in.ConsumeIntegralInRange<std::size_t>(0, n);
    if (i < n) return table[i];
    std::string token = in.ConsumeRandomLengthString(24);
    for (char& c : token)
        if (c == '\n' || c == ' ') c = '_';
    return token.empty() ? "_" : token;
}

enum class Edit : int {
    ReplaceToken,
    ReplaceValues,
    DeleteLine,
    RepeatLine,
    SwapWithNext,
    ReplaceLine,
    FlipByte,
    Count
};

const char* edit_name(Edit edit) {
    static const char* const names[] = {"replace token", "replace values", "delete line", "repeat line",
                                        "swap with next", "replace line", "flip byte"};
    return names[int(edit)];
}

void apply_edit(FuzzedDataProvider& in, Lines& lines) {
    if (lines.empty()) return;
    const auto edit = static_cast<Edit>(in.ConsumeIntegralInRange<int>(0, int(Edit::Count) - 1));
    const auto at = in.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 1);
    std::string& line = lines[at];
    std::vector<std::string> tokens = split_tokens(line);
    if (tracing()) std::fprintf(stderr, "edit: %s at line %zu ('%.40s')\n", edit_name(edit), at + 1, line.c_str());
    switch (edit) {
        case Edit::ReplaceToken: {
            if (tokens.empty()) return;
            const auto position = in.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1);
            tokens[position] = pick_token(in);
            line = joined(tokens);
            return;
        }
        case Edit::ReplaceValues: {
            // From the first value, or after a count (or an index) that stays.
            const auto from = in.ConsumeIntegralInRange<std::size_t>(1, 3);
            const std::string token = pick_token(in);
            for (std::size_t k = from; k < tokens.size(); ++k) tokens[k] = token;
            line = joined(tokens);
            return;
        }
        case Edit::DeleteLine: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); return;
        case Edit::RepeatLine: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line); return;
        case Edit::SwapWithNext:
            if (at + 1 < lines.size()) std::swap(lines[at], lines[at + 1]);
            return;
        case Edit::ReplaceLine: {
            std::string rest = in.ConsumeRandomLengthString(64);
            for (char& c : rest)
                if (c == '\n') c = ' ';
            line = (tokens.empty() ? std::string("x") : tokens[0]) + " " + rest;
            return;
        }
        case Edit::FlipByte: {
            if (line.empty()) return;
            const auto position = in.ConsumeIntegralInRange<std::size_t>(0, line.size() - 1);
            line[position] ^= static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255));
            return;
        }
        case Edit::Count: return;
    }
}

std::string with_fresh_checksum(const Lines& lines) {
    std::string body;
    for (const std::string& line : lines)
        if (line.rfind("checksum fnv1a64 ", 0) != 0) body += line + "\n";
    const std::uint64_t hash = EA::checkpoint_detail::fnv1a64(body.data(), body.size());
    return body + "checksum fnv1a64 " + EA::checkpoint_detail::hex64(hash) + "\n";
}

std::string edited_text(FuzzedDataProvider& in, std::size_t& base) {
    const auto& valid = valid_checkpoints();
    base = in.ConsumeIntegralInRange<std::size_t>(0, valid.size() - 1);
    Lines lines = split_lines(valid[base]);
    const auto edits = in.ConsumeIntegralInRange<int>(0, 4);
    for (int e = 0; e < edits; ++e) apply_edit(in, lines);
    // Mostly the checksum an attacker recomputes; sometimes the stale one, or a text cut short.
    const auto ending = in.ConsumeIntegralInRange<int>(0, 15);
    if (ending == 0) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    std::string text = with_fresh_checksum(lines);
    if (ending == 1) text.resize(in.ConsumeIntegralInRange<std::size_t>(0, text.size()));
    return text;
}

// ---- loading and resuming ------------------------------------------------------------------

// The loaded run's member count differs from the population: the next step's selection or
// carry-over cannot keep the population, and says so.
bool population_error(const std::string& message) {
    const auto starts = [&](const char* prefix) { return message.rfind(prefix, 0) == 0; };
    const auto contains = [&](const char* part) { return message.find(part) != std::string::npos; };
    return message == "In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !" ||
           (starts("select_population_SO: ") && contains(" requested from a generation of ")) ||
           (starts("select_population_MO: ") && contains(" survivors requested from a generation of ")) ||
           starts("crossover_and_mutation: the previous generation holds ");
}

// A state with this many directions is legitimate but slow to select from; it is loaded, not run.
bool too_large_to_run(const Solver& ga) {
    try {
        const auto directions = EA::get_number_reference_vectors(3, static_cast<int>(ga.reference_vector_divisions));
        return directions > 20000;
    } catch (const std::exception&) {
        return true;
    }
}

void load_and_resume(Run run, const std::string& path, unsigned tries_per_place_max) {
    const EA::GA_MODE mode = run.mode;
    Solver ga;
    configure(ga, run);
    ga.tries_per_place_max = tries_per_place_max;
    try {
        ga.load_checkpoint(path);
    } catch (const std::runtime_error& e) {
        if (tracing()) std::fprintf(stderr, "refused: %s\n", e.what());
        return;
    } catch (const std::exception& e) {
        finding(std::string("load_checkpoint raised an exception that is not a std::runtime_error: ") + e.what());
    }
    const unsigned members = static_cast<unsigned>(ga.last_generation.chromosomes.size());
    if (tracing())
        std::fprintf(stderr, "loaded: generation %d, %u members, tries %u\n", ga.generation_step, members,
                     tries_per_place_max);
    if (mode == EA::GA_MODE::NSGA_III && too_large_to_run(ga)) return;
    const int step = ga.generation_step;
    ga.generation_max = step < std::numeric_limits<int>::max() - 2 ? step + 2 : std::numeric_limits<int>::max();
    try {
        const EA::StopReason stop = ga.solve_resume();
        if (stop == EA::StopReason::Undefined) finding("solve_resume returned Undefined");
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        if (tracing()) std::fprintf(stderr, "resume: %s\n", message.c_str());
        if (members != population && population_error(message)) return;
        if (tries_per_place_max != 0 && message.rfind("crossover_and_mutation: no candidate for place ", 0) == 0)
            return;
        finding("a loaded state that the next step refuses: " + message);
    } catch (const std::exception& e) {
        finding(std::string("solve_resume raised an exception that is not a std::runtime_error: ") + e.what());
    }
    // What a loaded run reaches is a state like any other: it saves, and loads again.
    const std::string again = temporary_path("again");
    try {
        ga.save_checkpoint(again);
        Solver reloaded;
        configure(reloaded, run);
        reloaded.load_checkpoint(again);
    } catch (const std::exception& e) {
        std::filesystem::remove(again);
        finding(std::string("the resumed run's state does not save and load again: ") + e.what());
    }
    std::filesystem::remove(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::size_t base = 0;
    const std::string text = edited_text(in, base);
    const Run run = runs[base / 2];
    const unsigned small_bound = in.ConsumeIntegralInRange<unsigned>(1, 40);
    const std::string path = temporary_path("edited");
    write_file(path, text);
    load_and_resume(run, path, small_bound);
    load_and_resume(run, path, 0);
    std::filesystem::remove(path);
    return 0;
}
