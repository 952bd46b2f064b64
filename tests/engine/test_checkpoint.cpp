/*
 * Exercises saving a genetic solver's run to a text checkpoint and continuing from it. A small
 * three-gene problem is set up by one shared function for the single-objective, interactive and
 * many-objective modes, and each report becomes a text line, so that two runs can be compared
 * exactly. The tests save a run, load it into a new solver, finish it and compare logs,
 * generations and a second saved file. Other tests damage a good file, or put something else at
 * its path, and look for the expected message and, for the damaged ones, an untouched solver.
 * Child processes are used where a load may block or a writer must be killed. Settings and
 * callbacks are not in the file, so a loading solver has to be configured before it loads.
 */
#include <gtest/gtest.h>

#include <ea/checkpoint.hpp>
#include <ea/genetic.hpp>
#include <ea/serialization.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using EA::GA_MODE;
using EA::StopReason;

// Three genes in [0, 1) and three distances as the middle costs; some candidates are rejected so
// that the retries draw from the random engine too.
struct Cost {
    // The problem is judged by these three values: the single-objective modes read f1 alone, while
    // NSGA_III takes all three as its objectives, which is why its files hold 3 objectives.
    double f1 = 0.0;
    double f2 = 0.0;
    double f3 = 0.0;
};
using Genes = std::vector<double>;
using Solver = EA::Genetic<Genes, Cost>;
using Generation = EA::GenerationType<Genes, Cost>;
using Chromosome = EA::ChromosomeType<Genes, Cost>;
using Random01 = std::function<double(void)>;

// Squared distance from the point whose coordinates all equal the centre, with no square root
// taken. For genes {0.3, 0.3, 0.8} and centre 0.3 the sum is 0 + 0 + 0.25 = 0.25.
double distance2(const Genes& x, double centre) {
    double sum = 0.0;
    for (double v : x) sum += (v - centre) * (v - centre);
    return sum;
}

// The centres 0.3, 0.8 and 0.5 pull the genes to different places, so no single point minimises
// all three costs and NSGA_III has a real trade-off to rank. The genes must not be empty, because
// x[0] is read.
Cost costs_of(const Genes& x) { return {distance2(x, 0.3), distance2(x, 0.8), distance2(x, 0.5) + x[0]}; }

// The log a run's reports leave: one line per generation.
using ReportLog = std::vector<std::string>;

// Writes the values with the same serialiser as the checkpoint, so equal strings mean that step,
// costs and shown indices agree to the last bit. A rounded decimal form could hide a small drift
// between a resumed run and the uninterrupted one.
std::string as_text(int step, const Generation& g, const std::vector<unsigned>& shown) {
    std::ostringstream line;
    EA::serial::write(line, step);
    EA::serial::write(line, g.average_cost);
    EA::serial::write(line, g.best_total_cost);
    EA::serial::write(line, shown);
    return line.str();
}

// Sets everything a solver needs, since a checkpoint brings none of it back. The report callbacks
// keep a reference to the log, so the log has to outlive the solver; the tests declare it first
// for that reason. Calling this again on a used solver restores the callbacks that a test has
// nulled, but leaves fields it doesn't name, such as checkpoint_path, as they were.
void configure(Solver& ga, GA_MODE mode, ReportLog& log) {
    ga.problem_mode = mode;
    // One thread keeps the order in which evaluations and random draws happen fixed, which the
    // exact comparisons and the evaluation count in the stop test rely on.
    ga.multi_threading = false;
    ga.population = 20;
    // With 4 of 20 members carried over, a generation breeds 16 new ones. The stop test counts its
    // evaluations from these two numbers.
    ga.elite_count = 4;
    ga.crossover_fraction = 0.8;
    ga.generation_max = 30;
    // Both stall limits lie far above the 30 generations, so a run ends by generation_max unless a
    // test lowers a limit.
    ga.average_stall_max = 1000;
    ga.best_stall_max = 1000;
    ga.init_genes = [](Genes& g, const Random01& rnd01) { g = {rnd01(), rnd01(), rnd01()}; };
    ga.mutate = [](const Genes& g, const Random01& rnd01, double scale) {
        Genes m = g;
        // The draw is centred on zero, so a gene moves by at most a quarter of the scale: with
        // scale 1 and a draw of 0.9, the shift is 0.4 * 0.5 = 0.2. The clamp keeps genes in [0,
        // 0.999], which still reaches past 0.95, so a mutant can be rejected.
        for (double& v : m) v = std::clamp(v + (rnd01() - 0.5) * scale * 0.5, 0.0, 0.999);
        return m;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        // One weight serves the whole child, which therefore lies on the line between its parents
        // and within their range. The loop takes its length from a, so b needs at least as many
        // genes.
        const double w = rnd01();
        Genes c(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) c[i] = w * a[i] + (1.0 - w) * b[i];
        return c;
    };
    // Fills the costs before it decides, and rejects a first gene of 0.95 or more. About one
    // random member in twenty falls there, which makes the solver draw again and so ties the
    // random engine's position to the retries.
    const auto evaluate = [](const Genes& g, Cost& c) {
        c = costs_of(g);
        return g[0] < 0.95;
    };
    // Writes the genes and the three costs on the member's line. The order has to match
    // read_member value for value, because nothing in the line names them; a swap on one side
    // would load costs into the wrong fields.
    ga.write_member = [](std::ostream& out, const Genes& g, const Cost& c) {
        EA::serial::write(out, g);
        EA::serial::write(out, c.f1);
        EA::serial::write(out, c.f2);
        EA::serial::write(out, c.f3);
    };
    // Reads back exactly what write_member wrote. Taking one value fewer leaves text behind and
    // one more runs off the line, and the loader refuses both, as the MemberDataLong and
    // MemberDataShort cases show.
    ga.read_member = [](std::istream& in, Genes& g, Cost& c) {
        EA::serial::read(in, g);
        EA::serial::read(in, c.f1);
        EA::serial::read(in, c.f2);
        EA::serial::read(in, c.f3);
    };
    // Shared by the SOGA and IGA branches. The best member's index stands where NSGA_III shows its
    // front, so that the log lines of the modes have the same shape.
    const auto so_report = [&log](int step, const Generation& g, const Genes&) {
        log.push_back(as_text(step, g, {static_cast<unsigned>(g.best_chromosome_index)}));
    };
    switch (mode) {
        case GA_MODE::SOGA:
            ga.eval_solution = evaluate;
            ga.calculate_SO_total_fitness = [](const Chromosome& X) { return X.middle_costs.f1; };
            ga.SO_report_generation = so_report;
            break;
        case GA_MODE::IGA:
            // A simulated rater: coarse marks, so that many members tie.
            ga.eval_solution_IGA = [evaluate](const Genes& g, Cost& c, const Generation&) { return evaluate(g, c); };
            ga.calculate_IGA_total_fitness = [](Generation& g) {
                // Rounds f1 to steps of 0.05: 0.33 becomes 6.6, then 7, then 0.35, and 0.36 ends
                // at 0.35 too. Ties like this make the ranking depend on the order of the members,
                // which a resumed run has to reproduce.
                for (auto& X : g.chromosomes) X.total_cost = std::round(X.middle_costs.f1 * 20.0) / 20.0;
            };
            ga.SO_report_generation = so_report;
            break;
        case GA_MODE::NSGA_III:
            ga.eval_solution = evaluate;
            ga.calculate_MO_objectives = [](Chromosome& X) {
                // Three objectives, with no reduction set, also give three reduced ones. The
                // damaged-file cases count on this when they expect messages about 3 objectives
                // and 3 reduced objectives.
                return std::vector<double>{X.middle_costs.f1, X.middle_costs.f2, X.middle_costs.f3};
            };
            ga.MO_report_generation = [&log](int step, const Generation& g, const std::vector<unsigned>& front) {
                log.push_back(as_text(step, g, front));
            };
            break;
    }
}

// A constraint that about half of the first members break (the second gene at most 0.5), so
// that the ranking and the stop test read violations.
void constrain(Solver& ga) {
    // The violation is the distance above the limit: a second gene of 0.7 gives 0.2, and one of
    // 0.4 gives 0, which counts as feasible.
    ga.calculate_constraint_violation = [](const Chromosome& X) { return std::max(0.0, X.genes[1] - 0.5); };
}

// Reads the bytes unchanged, so that offsets and checksums computed on the string hold for the
// file. A file that cannot be opened comes back as an empty string, not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. The stream closes when the function returns, so a load right after
// the call sees the full text.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file's text with a checksum that fits it again, as a person who edited the file would leave it.
std::string with_fresh_checksum(std::string text) {
    // Searches from the end, since the checksum is the last line, and drops everything from there.
    // The hash then covers the text before that line, including the line break that ends the last
    // field. The text must contain a checksum line, otherwise erase throws std::out_of_range.
    text.erase(text.rfind("checksum fnv1a64 "));
    const std::uint64_t hash = EA::checkpoint_detail::fnv1a64(text.data(), text.size());
    return text + "checksum fnv1a64 " + EA::checkpoint_detail::hex64(hash) + "\n";
}

// Swaps the first line that starts with the label for new_line, which is given without a line
// break because the old one is kept. The label may hold two words, such as "member 3", and the
// space added to it keeps "front" from matching "fronts". It must occur after the first line of
// the text: for a missing label, find gives npos, npos + 1 wraps to 0, and the first line would be
// replaced.
std::string replace_line(const std::string& text, const std::string& label, const std::string& new_line) {
    const std::size_t start = text.find("\n" + label + " ") + 1;
    const std::size_t end = text.find('\n', start);
    return text.substr(0, start) + new_line + text.substr(end);
}

// Counts line breaks, so a last line without one is not included. The test of damaged files
// corrects for that when it works out the number of the last line.
std::size_t line_count(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

// The n-th line (from 0) after the line of `label`, as [start, end) in the text.
std::pair<std::size_t, std::size_t> line_after(const std::string& text, const std::string& label, int n) {
    // Starts at the label's own line and steps over n + 1 line breaks, so n = 0 is the line just
    // below it and n = 1 is the row numbered 1 of a matrix. The end lies past the line break,
    // which lets a caller cut out the line without leaving an empty one.
    std::size_t start = text.find("\n" + label + " ") + 1;
    for (int k = 0; k <= n; ++k) start = text.find('\n', start) + 1;
    return {start, text.find('\n', start) + 1};
}

// A matrix with its last row taken out.
std::string without_last_row(const std::string& text, const std::string& label, int rows, int cols) {
    // The header has to be rewritten along with the cut. With the old row count, the loader would
    // meet the next field where it expects a row and complain about that instead of about the
    // shape.
    const auto row = line_after(text, label, rows - 1);
    const std::string shorter = text.substr(0, row.first) + text.substr(row.second);
    return replace_line(shorter, label, label + " " + std::to_string(rows - 1) + " " + std::to_string(cols));
}

// The random engine's line with the given words (the rest zero) and the index of the next word
// to hand out (by default one that makes the next draw regenerate the state).
std::string random_engine_line(const std::vector<std::string>& first_words,
                               std::size_t index = std::mt19937_64::state_size) {
    // Builds the standard text form of the 64-bit Mersenne Twister: 312 state words followed by
    // the position. A position of 312 says that all words are used up, so the next draw first
    // computes a new state from these words.
    std::string line = "random_engine";
    for (std::size_t i = 0; i < std::mt19937_64::state_size; ++i)
        line += " " + (i < first_words.size() ? first_words[i] : std::string("0"));
    return line + " " + std::to_string(index);
}

// The serialiser puts the count in front of the values and a space after each, so the last space
// is removed to end the line as the engine does. The values keep all their bits, which the case
// with neighbouring doubles near 1 needs.
std::string chances_line(const std::vector<double>& chances) {
    std::ostringstream line;
    line << "selection_chance_cumulative ";
    EA::serial::write(line, chances);
    std::string text = line.str();
    text.pop_back();
    return text;
}

// The file as the first format held it: no tag, no usage, no unit-free range, no violations.
std::string as_format_1(const std::string& text) {
    // Labels whose lines are left out altogether. The summary and member lines stay and are
    // shortened further down.
    static const std::vector<std::string> added = {"tag",
                                                   "evaluations",
                                                   "run_seconds",
                                                   "objective_range_best",
                                                   "objective_range_worst",
                                                   "objective_range_nadir",
                                                   "feasible_count",
                                                   "best_constraint_violation",
                                                   "average_constraint_violation"};
    std::istringstream in(text);
    std::string old = "ea-checkpoint 1\n";
    std::string format_line;
    std::getline(in, format_line);
    for (std::string line; std::getline(in, line);) {
        const std::string label = line.substr(0, line.find(' '));
        if (std::find(added.begin(), added.end(), label) != added.end()) continue;
        // A summary line ends with three values that the first format lacks. Each pass cuts from
        // the last space to the end, which removes one of them.
        if (label == "summary")
            for (int k = 0; k < 3; ++k) line.erase(line.rfind(' '));
        if (label == "member") {
            // Cuts from " violation " up to but not including " data ", so "objectives 0 violation
            // 0x0p+0 data" becomes "objectives 0 data".
            const std::size_t at = line.find(" violation ");
            line.erase(at, line.find(" data ") - at);
        }
        old += line + "\n";
    }
    // The loop copied the old checksum line as well. It no longer fits the shortened text, and
    // with_fresh_checksum needs one to replace.
    return with_fresh_checksum(old);
}

// Everything the solver would save, without the generation's timing, which no two runs share.
// A checkpoint's text without what the machine decides: its checksum, the generation's time
// and the run's seconds.
std::string state_of_text(std::string text) {
    text.erase(text.rfind("checksum fnv1a64 "));
    // Erases to the end of the text, which works because exe_time is the last field before the
    // checksum. A field added after it would drop out of the comparisons unnoticed.
    text.erase(text.find("\nexe_time "));
    // The times are the machine's, not the run's.
    const std::size_t seconds = text.find("\nrun_seconds ");
    // Takes out the line with the line break before it and leaves the one after it, so the
    // neighbouring fields stay on lines of their own.
    text.erase(seconds, text.find('\n', seconds + 1) - seconds);
    return text;
}

// Uses the checkpoint itself as a picture of the solver, which also covers state that the tests
// don't compare field by field, such as the random engine and the stall counters. The file stays
// at the path, so a test that lists its folder has to expect it.
std::string state_of(Solver& ga, const fs::path& path) {
    ga.save_checkpoint(path.string());
    return state_of_text(read_file(path));
}

class TemporaryFolder {
public:
    fs::path path;
    // The process id keeps test processes that run side by side apart. Within one process the same
    // name may come again, as in a loop over cases, so leftovers are removed before the folder is
    // created.
    explicit TemporaryFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("ea_checkpoint_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Runs in whatever process unwinds the object. A forked child therefore has to leave through
    // _exit, or it would delete the folder that its parent still uses.
    ~TemporaryFolder() { fs::remove_all(path); }
    // Sorted, because a directory is listed in no particular order and the tests compare the names
    // with a fixed list. Temporary files show up here too, which is how the tests notice one that
    // was left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Compares with exact equality, not with a tolerance, since a resumed run must repeat the same
// arithmetic. The time spent on the generation is not compared. The size check returns from this
// function alone, so that the loop doesn't read past b; the calling test goes on.
void expect_same_generation(const Generation& a, const Generation& b) {
    ASSERT_EQ(a.chromosomes.size(), b.chromosomes.size());
    for (std::size_t i = 0; i < a.chromosomes.size(); ++i) {
        const Chromosome& x = a.chromosomes[i];
        const Chromosome& y = b.chromosomes[i];
        EXPECT_EQ(x.genes, y.genes) << "member " << i;
        EXPECT_EQ(x.middle_costs.f1, y.middle_costs.f1);
        EXPECT_EQ(x.middle_costs.f2, y.middle_costs.f2);
        EXPECT_EQ(x.middle_costs.f3, y.middle_costs.f3);
        EXPECT_EQ(x.total_cost, y.total_cost);
        EXPECT_EQ(x.objectives, y.objectives);
    }
    EXPECT_EQ(a.sorted_indices, b.sorted_indices);
    EXPECT_EQ(a.fronts, b.fronts);
    EXPECT_EQ(a.selection_chance_cumulative, b.selection_chance_cumulative);
    EXPECT_EQ(a.best_total_cost, b.best_total_cost);
    EXPECT_EQ(a.average_cost, b.average_cost);
    EXPECT_EQ(a.best_chromosome_index, b.best_chromosome_index);
}

// ---- a resumed run continues exactly ----------------------------------------------------------

struct ResumedRunCase {
    GA_MODE mode;
    // Adds the violation callback, so the members' violations take part in the ranking and have to
    // survive the file.
    bool constrained;
    bool unit_free = false;  // NSGA_III: the unit-free normalisation, whose memory holds a nadir estimate
};

class ResumedRun : public ::testing::TestWithParam<ResumedRunCase> {};

// Runs the problem once without a break and once only up to generation 12. Two files are then
// continued: the one saved by hand at generation 12 and the automatic one of generation 24. Each
// goes into a new solver, whose log, last generation, history and saved state must end equal to
// those of the unbroken run.
TEST_P(ResumedRun, EndsExactlyAsTheUninterruptedRun) {
    const GA_MODE mode = GetParam().mode;
    const bool constrained = GetParam().constrained;
    const bool unit_free = GetParam().unit_free;
    // Hides the function of the same name so that the solvers below get the case's options as
    // well. The call inside needs the leading :: to reach the shared function and not the lambda
    // being defined.
    const auto configure = [constrained, unit_free](Solver& ga, GA_MODE m, ReportLog& log) {
        ::configure(ga, m, log);
        if (constrained) constrain(ga);
        if (unit_free) ga.normalization_method = EA::NormalizationMethod::UnitFree;
    };
    TemporaryFolder folder("resume_" + std::to_string(int(mode)) + (constrained ? "c" : "") + (unit_free ? "u" : ""));
    const fs::path automatic = folder.path / "auto.ckpt";
    const fs::path manual = folder.path / "gen12.ckpt";

    // The uninterrupted run also writes a checkpoint by itself after generations 12 and 24.
    ReportLog whole_log;
    Solver whole;
    configure(whole, mode, whole_log);
    whole.checkpoint_every = 12;
    // Both automatic checkpoints go to this path and the second replaces the first. Generation 30
    // is not a multiple of 12, so the file ends up holding generation 24.
    whole.checkpoint_path = automatic.string();
    whole.reseed(2024);
    const StopReason whole_stop = whole.solve();
    // The positions in the log used below assume that the run went the full 30 generations and
    // wasn't ended early by a stall.
    ASSERT_EQ(whole.generation_step, 30);

    ReportLog first_log;
    Solver first;
    configure(first, mode, first_log);
    first.reseed(2024);
    // Goes step by step instead of through solve, which also shows that both ways of driving the
    // solver produce the same run. A stop before generation 12 would make the comparison
    // meaningless, hence the check on each step.
    first.solve_init();
    while (first.generation_step < 12) ASSERT_EQ(first.solve_next_generation(), StopReason::Undefined);
    first.save_checkpoint(manual.string());

    for (const fs::path& checkpoint : {manual, automatic}) {
        SCOPED_TRACE(checkpoint.filename().string());
        ReportLog resumed_log;
        Solver resumed;
        configure(resumed, mode, resumed_log);
        resumed.reseed(99);  // the random state must come from the file
        resumed.load_checkpoint(checkpoint.string());
        EXPECT_EQ(resumed.solve_resume(), whole_stop);

        // These are the generations the two files hold, which decide where the resumed log has to
        // join the whole one.
        const std::size_t resumed_from = checkpoint == manual ? 12 : 24;
        // The first generation reports too, as generation 0, so the lines up to generation 12
        // number 13. The range therefore ends one past resumed_from.
        ReportLog joined(whole_log.begin(), whole_log.begin() + resumed_from + 1);
        if (checkpoint == manual) {
            ASSERT_EQ(first_log, joined);
        }
        // Equality of the joined log means that the resumed run neither reports the loaded
        // generation again nor skips the one after it.
        joined.insert(joined.end(), resumed_log.begin(), resumed_log.end());
        EXPECT_EQ(joined, whole_log);
        expect_same_generation(resumed.last_generation, whole.last_generation);
        // The history is restored from the file as well and then extended, so its length has to
        // match before the entries are compared by index.
        ASSERT_EQ(resumed.generations_so_abs.size(), whole.generations_so_abs.size());
        for (std::size_t i = 0; i < whole.generations_so_abs.size(); ++i) {
            EXPECT_EQ(resumed.generations_so_abs[i].best_total_cost, whole.generations_so_abs[i].best_total_cost);
            EXPECT_EQ(resumed.generations_so_abs[i].average_cost, whole.generations_so_abs[i].average_cost);
        }
        // Stall counters, random engine, ideal and extreme points, directions: all the rest.
        EXPECT_EQ(state_of(resumed, folder.path / "resumed_end"), state_of(whole, folder.path / "whole_end"));
    }
    // The replacement leaves no temporary file behind.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"auto.ckpt", "gen12.ckpt", "resumed_end", "whole_end"}));
}

// Covers the three modes plain, SOGA and NSGA_III with the constraint, and NSGA_III with the
// unit-free normalisation. A new combination also needs a distinct suffix in the name function
// below, since GoogleTest requires unique names.
INSTANTIATE_TEST_SUITE_P(Modes, ResumedRun,
                         ::testing::Values(ResumedRunCase{GA_MODE::SOGA, false}, ResumedRunCase{GA_MODE::IGA, false},
                                           ResumedRunCase{GA_MODE::NSGA_III, false},
                                           ResumedRunCase{GA_MODE::SOGA, true},
                                           ResumedRunCase{GA_MODE::NSGA_III, true},
                                           ResumedRunCase{GA_MODE::NSGA_III, false, true}),
                         [](const ::testing::TestParamInfo<ResumedRunCase>& info) {
                             // GoogleTest takes letters, digits and underscores in these names, so
                             // the suffixes are joined with an underscore.
                             return std::string(EA::mode_name(info.param.mode)) +
                                    (info.param.constrained ? "_WithConstraints" : "") +
                                    (info.param.unit_free ? "_UnitFree" : "");
                         });

// A step cut short by a stop request is dropped whole, and so is its checkpoint: the file keeps
// the last whole generation, which is also what the solver keeps.
TEST(AutomaticCheckpoint, SkipsAStoppedStepAndHoldsWhatTheStopKept) {
    // Saves after every generation and raises the stop request in the middle of generation 7. Both
    // the file and the solver must then hold generation 6, and their texts must agree apart from
    // what the dropped step had already used.
    TemporaryFolder folder("stopped");
    const fs::path file = folder.path / "auto.ckpt";
    ReportLog log;
    Solver ga;
    configure(ga, GA_MODE::SOGA, log);
    ga.checkpoint_every = 1;
    ga.checkpoint_path = file.string();
    int evaluations = 0;
    ga.eval_solution = [&ga, &evaluations](const Genes& g, Cost& c) {
        // The first generation takes 20 evaluations and six more take 16 each, 116 in all, so
        // number 121 is the fifth of generation 7. The count is exact because this callback
        // accepts every candidate, unlike the one it replaces, and so causes no retries.
        if (++evaluations == 20 + 6 * 16 + 5) ga.user_request_stop = true;  // inside generation 7
        c = costs_of(g);
        return true;
    };
    ga.reseed(8);
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    // The step counter belongs to the last whole generation, although evaluations of the seventh
    // have been made.
    EXPECT_EQ(ga.generation_step, 6);
    const std::string text = read_file(file);
    EXPECT_NE(text.find("\ngeneration_step 6\n"), std::string::npos);
    const auto without_random_engine = [](std::string t) {
        const std::size_t start = t.find("\nrandom_engine ");
        // Removes the line together with the line break before it. The lambda works on its own
        // copy, so the caller's text stays whole.
        return t.erase(start, t.find('\n', start + 1) - start);
    };
    // All but the random engine and the evaluations, which the dropped step has drawn from and
    // added to.
    const auto without_engine_and_evaluations = [&](std::string t) {
        const std::size_t start = t.find("\nevaluations ");
        return without_random_engine(t.erase(start, t.find('\n', start + 1) - start));
    };
    // The left side is what the solver holds in memory after the stop, saved now; the right side
    // is the file it wrote by itself after generation 6.
    EXPECT_EQ(without_engine_and_evaluations(state_of(ga, folder.path / "kept")),
              without_engine_and_evaluations(state_of_text(text)));
}

// The automatic checkpoint after the last generation holds a run whose stop test has already
// held; resumed after a crash, it must end where the uninterrupted run ended, not one step later.
TEST(ResumedRunThatHadEnded, MakesNoFurtherGeneration) {
    // Covers a run ended by its generation limit and one ended by a stall. The second shows that
    // the stall count from the file is tested before a new step is made.
    struct Case {
        const char* name;
        int best_stall_max;
        StopReason stop;
    };
    for (const Case& c : {Case{"generation_max", 1000, StopReason::MaxGenerations},
                          Case{"best stall", 2, StopReason::StallBest}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder("ended");
        const fs::path file = folder.path / "auto.ckpt";
        ReportLog whole_log;
        Solver whole;
        configure(whole, GA_MODE::SOGA, whole_log);
        whole.best_stall_max = c.best_stall_max;
        whole.tol_stall_best = 1e9;  // every step stalls
        // Saving after every generation makes sure that the file holds the very last one,
        // whichever stop ends the run.
        whole.checkpoint_every = 1;
        whole.checkpoint_path = file.string();
        whole.reseed(5);
        ASSERT_EQ(whole.solve(), c.stop);

        ReportLog resumed_log;
        Solver resumed;
        configure(resumed, GA_MODE::SOGA, resumed_log);
        // The file keeps the stall counts but not the limits they are tested against, so the
        // resumed solver needs the same limits to reach the same decision.
        resumed.best_stall_max = c.best_stall_max;
        resumed.tol_stall_best = 1e9;
        resumed.load_checkpoint(file.string());
        EXPECT_EQ(resumed.solve_resume(), c.stop);
        EXPECT_EQ(resumed.generation_step, whole.generation_step);
        // A generation made after loading would have left a line here, so an empty log shows that
        // the solver stopped before breeding.
        EXPECT_TRUE(resumed_log.empty());
        EXPECT_EQ(state_of(resumed, folder.path / "resumed_end"), state_of(whole, folder.path / "whole_end"));
    }
}

// Pins the sequence of field names, the first lines and one complete member line. Files already
// saved depend on this layout, so a change that breaks this test also changes what the loader has
// to accept.
TEST(CheckpointFile, IsReadableTextInAFixedOrder) {
    TemporaryFolder folder("format");
    ReportLog log;
    Solver ga;
    configure(ga, GA_MODE::SOGA, log);
    ga.reseed(1);
    ga.solve_init();
    ga.solve_next_generation();
    ga.save_checkpoint((folder.path / "run.ckpt").string());
    const std::string text = read_file(folder.path / "run.ckpt");
    std::istringstream in(text);
    std::vector<std::string> labels;
    for (std::string line; std::getline(in, line);) {
        const std::string label = line.substr(0, line.find(' '));
        // Neighbouring lines with the same label count once, so the 20 member lines give a single
        // entry and the list doesn't depend on the population or on the number of summaries.
        if (labels.empty() || labels.back() != label) labels.push_back(label);
    }
    const std::vector<std::string> expected = {
        "ea-checkpoint", "mode", "tag", "population", "N_robj", "generation_step", "average_stall_count",
        "best_stall_count", "random_engine", "evaluations", "run_seconds", "ideal_objectives", "extreme_objectives",
        "scalarized_objectives_min", "objective_range_best", "objective_range_worst", "objective_range_nadir",
        "reference_vector_divisions",
        "chosen_divisions", "divisions_chosen_for", "reference_vectors", "reference_vectors_divisions",
        "generations_so_abs", "summary", "members", "member", "sorted_indices", "fronts",
        "selection_chance_cumulative", "best_total_cost", "average_cost", "feasible_count",
        "best_constraint_violation", "average_constraint_violation", "best_chromosome_index", "exe_time", "checksum"};
    EXPECT_EQ(labels, expected);
    // Searching backwards from position 0 can match there alone, which makes this a test of how
    // the text starts.
    EXPECT_EQ(text.rfind("ea-checkpoint 2\nmode SOGA\ntag 0:\npopulation 20\nN_robj 0\ngeneration_step 1\n", 0), 0u);
    const Chromosome& X = ga.last_generation.chromosomes[0];
    // Builds the line of member 0 by hand from the solver's values and its own write_member. The
    // zero after "objectives" is the count, since a single-objective member has none, and the
    // violation is zero without a constraint.
    std::ostringstream member;
    member << "\nmember 0 total_cost ";
    EA::serial::write(member, X.total_cost);
    member << "objectives 0 violation 0x0p+0 data ";
    ga.write_member(member, X.genes, X.middle_costs);
    // The serialiser ends with a space, while the saved line ends right after its last value, so
    // the final character is replaced by a line break.
    EXPECT_NE(text.find(member.str().substr(0, member.str().size() - 1) + "\n"), std::string::npos) << member.str();
}

// A file of the first format loads, with nothing used yet for the budgets, and the run goes on
// exactly as from the same generation in the present format.
TEST(CheckpointFile, OfTheFirstFormatLoadsAndRunsOnAsTheSameGenerationWould) {
    // One state is saved once and loaded in two forms, the present one and the reduced one. Both
    // runs go on to the end, so a difference in what the older form restores would show in the
    // logs or in the final state.
    for (const GA_MODE mode : {GA_MODE::SOGA, GA_MODE::NSGA_III}) {
        SCOPED_TRACE(EA::mode_name(mode));
        TemporaryFolder folder(std::string("format_1_") + EA::mode_name(mode));
        ReportLog log;
        Solver writer;
        configure(writer, mode, log);
        writer.reseed(3);
        writer.solve_init();
        for (int i = 0; i < 4; ++i) writer.solve_next_generation();
        const fs::path present = folder.path / "present.ckpt", first = folder.path / "first.ckpt";
        writer.save_checkpoint(present.string());
        write_file(first, as_format_1(read_file(present)));

        ReportLog present_log, first_log;
        Solver from_present, from_first;
        configure(from_present, mode, present_log);
        configure(from_first, mode, first_log);
        from_present.load_checkpoint(present.string());
        from_first.load_checkpoint(first.string());
        EXPECT_EQ(from_present.evaluation_count(), writer.evaluation_count());
        EXPECT_EQ(from_first.evaluation_count(), 0u);
        // Taken before the runs continue. The older format has no count, so that solver starts at
        // 0 and its total must come out lower by exactly this number.
        const unsigned long long used = writer.evaluation_count();
        from_present.solve_resume();
        from_first.solve_resume();
        EXPECT_EQ(first_log, present_log);
        EXPECT_EQ(from_first.evaluation_count(), from_present.evaluation_count() - used);
        // The counts are known to differ and were compared above, so their line is left out before
        // the texts are matched.
        const auto without_evaluations = [](std::string t) {
            const std::size_t start = t.find("\nevaluations ");
            return t.erase(start, t.find('\n', start + 1) - start);
        };
        EXPECT_EQ(without_evaluations(state_of(from_first, folder.path / "first_end")),
                  without_evaluations(state_of(from_present, folder.path / "present_end")));
    }
}

// What a run has used goes on from the file: its evaluations, and its seconds up to the saved
// generation.
TEST(CheckpointFile, KeepsWhatTheRunHasUsedForItsBudgets) {
    // Puts a known time into a saved file, since the real run takes too little time to test
    // against, and then checks that count and clock go on from the file and that a budget applies
    // to the sum.
    TemporaryFolder folder("usage");
    const fs::path file = folder.path / "run.ckpt";
    ReportLog log;
    Solver writer;
    configure(writer, GA_MODE::SOGA, log);
    writer.reseed(4);
    writer.solve_init();
    writer.solve_next_generation();
    writer.save_checkpoint(file.string());
    const std::string text = read_file(file);
    // The hexadecimal 0x1.2c is 1 + 44/256 = 1.171875, and times 2^6 that makes 75. The checksum
    // has to be renewed or the file would be refused before this field matters.
    write_file(file, with_fresh_checksum(replace_line(text, "run_seconds", "run_seconds 0x1.2cp+6")));  // 75 s

    Solver resumed;
    configure(resumed, GA_MODE::SOGA, log);
    resumed.load_checkpoint(file.string());
    EXPECT_EQ(resumed.evaluation_count(), writer.evaluation_count());
    EXPECT_GE(resumed.run_seconds(), 75.0);
    // The clock goes on running after the load, so the value can't be compared for equality. The
    // upper bound leaves a minute for a slow machine.
    EXPECT_LT(resumed.run_seconds(), 75.0 + 60.0);
    // A time budget the earlier process used up stops the resumed run before another step.
    resumed.time_budget_seconds = 60.0;
    // The budget of 60 s lies below the 75 s from the file. It would not be reached if the clock
    // started again at zero, and the run would then go on to generation 30.
    EXPECT_EQ(resumed.solve_resume(), StopReason::TimeBudget);
    EXPECT_EQ(resumed.generation_step, 1);
}

// ---- bad files --------------------------------------------------------------------------------

struct BadFileCase {
    const char* name;
    GA_MODE file_mode;                                   // the run that wrote the good file
    // A null function stands for no file at all: the test then deletes the good one. The functions
    // that leave the old checksum in place test the checks made on the raw file, while those that
    // renew it get past them to the checks on the fields.
    std::function<std::string(const std::string&)> damage;  // the good text to the file's text
    std::function<void(Solver&)> set_solver;             // what the loading solver is set for
    // Zero is for cases where the error names no line, or where the number depends on the content
    // and isn't worth pinning.
    std::size_t line;                                    // 0: no line is named; SIZE_MAX: the last line
    // A part of the expected text is enough. An '@' in it is replaced by the path of the file,
    // which is not known before the test runs.
    const char* message;
};

// Lets GoogleTest print the name of a case in its messages.
std::ostream& operator<<(std::ostream& out, const BadFileCase& c) { return out << c.name; }

constexpr std::size_t last_line = static_cast<std::size_t>(-1);

const auto unchanged = [](const std::string& text) { return text; };
const auto as_set = [](Solver&) {};

// Each name becomes part of a test name and of a folder name, so it has to be unique and made of
// letters, digits or underscores. The good files hold generation 3 with 20 members, and the
// numbers in the damaged lines and messages follow from that.
const BadFileCase bad_files[] = {
    {"Missing", GA_MODE::SOGA, nullptr, as_set, 0, "cannot open the checkpoint '@' (No such file or directory)"},
    {"Empty", GA_MODE::SOGA, [](const std::string&) { return std::string(); }, as_set, 1,
     "the file is empty (truncated?)"},
    {"Truncated", GA_MODE::SOGA, [](const std::string& t) { return t.substr(0, t.size() / 2); }, as_set, last_line,
     "the file is truncated: it does not end with the line 'checksum fnv1a64 <16 hex digits>'"},
    {"TruncatedInTheChecksum", GA_MODE::SOGA, [](const std::string& t) { return t.substr(0, t.size() - 5); }, as_set,
     last_line, "the file is truncated"},
    {"CorruptedByte", GA_MODE::SOGA,
     [](const std::string& t) {
         std::string damaged = t;
         // The searched text is 10 characters long, so offset 12 is the third character of
         // "total_cost". Flipping its lowest bit turns 't' into 'u'. The length stays the same and
         // the checksum is left as it was, so the mismatch is what gets reported.
         damaged[damaged.find("\nmember 7 ") + 12] ^= 0x01;
         return damaged;
     },
     as_set, last_line, "checksum mismatch (the file says "},
    {"Foreign", GA_MODE::SOGA, [](const std::string&) { return std::string("P6\n640 480\n255\n"); }, as_set, 1,
     "not an ea checkpoint: it starts with 'P6' instead of 'ea-checkpoint 2'"},
    {"OtherVersion", GA_MODE::SOGA,
     [](const std::string& t) { return "ea-checkpoint 3" + t.substr(t.find('\n')); }, as_set, 1,
     "checkpoint format version '3'; this engine reads 'ea-checkpoint 1' to 'ea-checkpoint 2'"},
    {"OtherMode", GA_MODE::IGA, unchanged, as_set, 2,
     "the checkpoint is of a run in mode IGA, but the solver is set for SOGA"},
    {"OtherPopulation", GA_MODE::SOGA, unchanged, [](Solver& ga) { ga.population = 24; }, 4,
     "the checkpoint is of a run with population 20, but the solver is set for 24"},
    {"OtherObjectiveCount", GA_MODE::NSGA_III, unchanged,
     [](Solver& ga) {
         ga.calculate_MO_objectives = [](Chromosome& X) {
             // Leaves out f3, so the callbacks give 2 objectives for a member of a file that holds
             // 3. The loader notices by calling them on the first member.
             return std::vector<double>{X.middle_costs.f1, X.middle_costs.f2};
         };
     },
     5,
     "the checkpoint is of a run with 3 objectives and 3 reduced objectives, but this solver's callbacks give 2 "
     "and 2 for its first member"},
    {"OtherReductions", GA_MODE::NSGA_III, unchanged,
     [](Solver& ga) {
         ga.distribution_objective_reductions = [](const std::vector<double>& o) {
             // Keeps the three objectives and merges two of them in the reduction, so only the
             // second of the two counts differs from the file.
             return std::vector<double>{o[0] + o[1], o[2]};
         };
     },
     5, "this solver's callbacks give 3 and 2 for its first member"},
    // Files a person edited, with the checksum made to fit again.
    {"MisspelledField", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "population", "populaton 20")); }, as_set,
     4, "expected the field 'population', found 'populaton'"},
    {"BadNumber", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "generation_step", "generation_step 1x")); },
     as_set, 6, "field 'generation_step': EA::serial::read: expected an integer, found '1x'"},
    {"RankingNotAPermutation", GA_MODE::SOGA,
     [](const std::string& t) {
         // The count of 20 is right and each index is in range, but 18 stands twice and 19 is
         // missing. This gets past a check of length and range and needs the one for duplicates.
         return with_fresh_checksum(
             replace_line(t, "sorted_indices", "sorted_indices 20 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 18"));
     },
     as_set, 0, "field 'sorted_indices': not a permutation of the members: member 18 appears twice"},
    {"ChancesNotEndingAtOne", GA_MODE::SOGA,
     [](const std::string& t) {
         std::string line = "selection_chance_cumulative 20";
         // Gives 0.01, 0.02 and so on up to 0.20: strictly rising and of the right length, but
         // ending far below 1.
         for (int i = 1; i <= 20; ++i) line += " " + std::to_string(i) + "e-2";
         return with_fresh_checksum(replace_line(t, "selection_chance_cumulative", line));
     },
     as_set, 0, "the last chance is not 1"},
    {"FrontsNotAPartition", GA_MODE::NSGA_III,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "front", "front 0 2 0 0")); }, as_set, 0,
     "field 'fronts': not a partition of the members: member 0 appears twice"},
    {"MemberDataShort", GA_MODE::SOGA,
     [](const std::string& t) {
         const std::size_t start = t.find("\nmember 3 ") + 1;
         const std::size_t end = t.find('\n', start);
         std::string line = t.substr(start, end - start);
         // Cuts from the last space, which removes f3. read_member then reaches the end of the
         // line on its last read.
         line.erase(line.rfind(' '));
         return with_fresh_checksum(replace_line(t, "member 3", line));
     },
     as_set, 0, "read_member failed on member 3: EA::serial::read: expected a floating-point number, found the end"},
    {"MemberDataLong", GA_MODE::SOGA,
     [](const std::string& t) {
         const std::size_t end = t.find('\n', t.find("\nmember 3 ") + 1);
         // Adds a value after f3, so read_member succeeds and the error comes from the text it
         // leaves behind.
         return with_fresh_checksum(t.substr(0, end) + " 0x1p+0" + t.substr(end));
     },
     as_set, 0, "read_member left '0x1p+0' unread in member 3"},
    // States that load under the older checks but that no run reaches, and from which the next
    // step would breed for ever, read out of bounds or refuse with a message about something else.
    {"ChancesAllOnTheFirstMember", GA_MODE::SOGA,
     [](const std::string& t) {
         // Every entry is 1, so the list ends correctly but entry 1 does not rise above entry 0. A
         // pick by these chances could land on the first member alone.
         return with_fresh_checksum(replace_line(t, "selection_chance_cumulative", chances_line(std::vector<double>(20, 1.0))));
     },
     as_set, 0, "field 'selection_chance_cumulative': the chances do not rise strictly from above 0 to 1 (entry 1)"},
    {"ChancesRisingButStarvingAllButOne", GA_MODE::SOGA,
     [](const std::string& t) {
         std::vector<double> chances(20, 1.0);
         // Walks down from the last entry, each value being the next double below its neighbour.
         // Entry 0 ends up 19 steps under 1, about 0.99999999999999789. The list rises strictly
         // and ends at 1, so only a comparison with the chances that the ranking gives can tell it
         // from a real one.
         for (int i = 18; i >= 0; --i) chances[i] = std::nextafter(chances[i + 1], 0.0);
         return with_fresh_checksum(replace_line(t, "selection_chance_cumulative", chances_line(chances)));
     },
     as_set, 0, "field 'selection_chance_cumulative': entry 0 is 0.99999999999999789, but the ranking gives 0.1316"},
    {"RandomEngineOfZeros", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "random_engine", random_engine_line({}))); },
     as_set, 0, "field 'random_engine': the generator's state is all zero, from which it draws 0 for ever"},
    {"RandomEngineWithOnlyTheBitsThatTakeNoPart", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // The number is 2^31 - 1, the low 31 bits of the first word. The 64-bit Mersenne Twister
         // ignores those bits when it computes new words, so this state is as dead as one of zeros
         // although a word in it is not 0.
         return with_fresh_checksum(replace_line(t, "random_engine", random_engine_line({"2147483647"})));
     },
     as_set, 0, "field 'random_engine': the generator's state is all zero"},
    // Its first word is handed out next (index 0), then nothing but 0: no later word depends on
    // its low bits (found by fuzz_checkpoint).
    {"RandomEngineThatStopsAfterItsPendingWord", GA_MODE::SOGA,
     [](const std::string& t) {
         // 70000 is below 2^31, so it too sets nothing but ignored bits. With position 0 the word
         // is still handed out once, which would make the first draw look normal.
         return with_fresh_checksum(replace_line(t, "random_engine", random_engine_line({"70000"}, 0)));
     },
     as_set, 0, "field 'random_engine': the generator's state is all zero"},
    {"StallCountAboveTheSteps", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "best_stall_count", "best_stall_count 9")); },
     as_set, 8, "field 'best_stall_count': the count 9 is above the 3 generation steps made"},
    {"SingleObjectiveWithoutBestMember", GA_MODE::SOGA,
     [](const std::string& t) {
         // The same value is accepted for NSGA_III, as the test of edited files shows; here the
         // mode makes it wrong.
         return with_fresh_checksum(replace_line(t, "best_chromosome_index", "best_chromosome_index -1"));
     },
     as_set, 0, "field 'best_chromosome_index': -1 names no member, but a single-objective generation names its best one"},
    {"IdealPointTooShort", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // The count agrees with the two values that follow, so the line reads without error and
         // the refusal comes from comparing it with the 3 reduced objectives.
         return with_fresh_checksum(replace_line(t, "ideal_objectives", "ideal_objectives 2 0x0p+0 0x0p+0"));
     },
     as_set, 12, "field 'ideal_objectives': the ideal point has 2 components for 3 reduced objectives"},
    {"IdealPointTooLong", GA_MODE::NSGA_III,
     [](const std::string& t) {
         return with_fresh_checksum(replace_line(t, "ideal_objectives", "ideal_objectives 4 0x0p+0 0x0p+0 0x0p+0 0x0p+0"));
     },
     as_set, 12, "the ideal point has 4 components for 3 reduced objectives"},
    {"ExtremePointsOfAnotherShape", GA_MODE::NSGA_III,
     [](const std::string& t) { return with_fresh_checksum(without_last_row(t, "extreme_objectives", 3, 3)); }, as_set,
     13, "field 'extreme_objectives': the extreme points are 2 by 3 for 3 reduced objectives"},
    {"ScalarisedMinimaOfAnotherLength", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // Well-formed in itself, with a count of 2 and two values, but the memory needs one value
         // for each of the 3 reduced objectives.
         return with_fresh_checksum(
             replace_line(t, "scalarized_objectives_min", "scalarized_objectives_min 2 0x1p+0 0x1p+0"));
     },
     as_set, 0, "field 'scalarized_objectives_min': the memory holds 2 values for 3 reduced objectives"},
    {"DivisionsAboveTheLimit", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // With 3 objectives, p divisions give C(p + 2, 2) directions, so 8191 give 8193 * 8192 /
         // 2 = 33558528. That number fits an int, so it is the limit on directions that has to
         // catch it.
         return with_fresh_checksum(replace_line(t, "reference_vector_divisions", "reference_vector_divisions 8191"));
     },
     as_set, 0, "field 'reference_vector_divisions': Too many reference directions: 3 objectives with 8191 divisions"},
    {"DivisionsBeyondTheIntCount", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // C(70002, 2) is 2450105001, above the int limit of 2147483647, so the count itself can't
         // be represented and the error comes from computing it.
         return with_fresh_checksum(replace_line(t, "reference_vector_divisions", "reference_vector_divisions 70000"));
     },
     as_set, 0, "field 'reference_vector_divisions': fast_combination_count: C(70002, 2) does not fit"},
    {"DivisionsAtTheEndOfTheIntRange", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // The largest int is a valid value for the field, but adding 2 to it no longer fits an
         // int. The message shows the sum as 2147483649, so it has to be formed in a wider type.
         return with_fresh_checksum(
             replace_line(t, "reference_vector_divisions", "reference_vector_divisions 2147483647"));
     },
     as_set, 0, "fast_combination_count: C(2147483649, 2147483647) does not fit a 32-bit signed integer"},
    {"DivisionsBeyondTheIntRange", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // Above the int range already as written, so it has to be refused before it is narrowed
         // to an int.
         return with_fresh_checksum(
             replace_line(t, "reference_vector_divisions", "reference_vector_divisions 3000000000"));
     },
     as_set, 0, "3000000000 divisions, above the largest supported value 2147483647"},
    {"DirectionsNotTheLattice", GA_MODE::NSGA_III,
     [](const std::string& t) {
         const auto row = line_after(t, "reference_vectors", 1);
         // The new row is (0, 0.25, 0.5). Its components are multiples of a quarter, as 4
         // divisions ask for, but they add up to 0.75 and not to 1, so the row is no point of the
         // lattice.
         return with_fresh_checksum(t.substr(0, row.first) + "row 1 0x0p+0 0x1p-2 0x1p-1\n" + t.substr(row.second));
     },
     as_set, 0, "field 'reference_vectors': the 15 directions of 3 components are not the lattice of 4 divisions"},
    {"DirectionsOfOtherDivisions", GA_MODE::NSGA_III,
     [](const std::string& t) {
         // Leaves the 15 directions of 4 divisions in place, while 5 divisions would give C(7, 2)
         // = 21.
         return with_fresh_checksum(replace_line(t, "reference_vectors_divisions", "reference_vectors_divisions 5"));
     },
     as_set, 0, "not the lattice of 5 divisions"},
    {"OtherTag", GA_MODE::SOGA, unchanged, [](Solver& ga) { ga.checkpoint_tag = "truss v2"; }, 3,
     "the checkpoint's tag is '', but the solver's checkpoint_tag is 'truss v2': it was written by another program, "
     "or for another problem"},
    {"FormatOneWhereTheSolverHasATag", GA_MODE::SOGA, as_format_1, [](Solver& ga) { ga.checkpoint_tag = "truss"; },
     1, "the checkpoint (format 1) holds no tag, but the solver's checkpoint_tag is 'truss'"},
    // The members' violations are what the next ranking reads: a run goes on only as it ran.
    {"ConstrainedRunInASolverWithoutConstraints", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "feasible_count", "feasible_count 20")); },
     as_set, 0, "the checkpoint is of a run with constraints, but the solver has no calculate_constraint_violation"},
    {"RunWithoutConstraintsInAConstrainedSolver", GA_MODE::NSGA_III, unchanged, constrain, 0,
     "the checkpoint is of a run without constraints, but the solver has calculate_constraint_violation: its "
     "members' violations are not known"},
    {"FormatOneInAConstrainedSolver", GA_MODE::SOGA, as_format_1, constrain, 0,
     "the checkpoint (format 1) holds no constraint violations, but the solver has calculate_constraint_violation"},
    {"NegativeViolation", GA_MODE::SOGA,
     [](const std::string& t) {
         std::string line = t.substr(t.find("\nmember 3 ") + 1);
         line = line.substr(0, line.find('\n'));
         // The replaced piece is 18 characters long with both of its spaces, and the new one
         // brings its own. Searching for the value 0 works because the writer runs without a
         // constraint.
         line.replace(line.find(" violation 0x0p+0 "), 18, " violation -0x1p+0 ");
         return with_fresh_checksum(replace_line(t, "member 3", line));
     },
     as_set, 0, "field 'member': member 3 has the constraint violation -1; a violation is finite and at least 0"},
    {"FeasibleCountOfOtherMembers", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "feasible_count", "feasible_count 5")); },
     as_set, 0, "field 'feasible_count': 5 feasible members, but 20 have the violation 0"},
    {"NegativeRunSeconds", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(replace_line(t, "run_seconds", "run_seconds -0x1p+0")); },
     as_set, 0, "field 'run_seconds': -1 seconds; the time a run used is finite and at least 0"},
    {"FieldAfterTheLast", GA_MODE::SOGA,
     [](const std::string& t) { return with_fresh_checksum(t.substr(0, t.rfind("checksum")) + "extra 1\n" + t.substr(t.rfind("checksum"))); }, as_set,
     0, "unexpected field 'extra' after the last field"},
};

class BadCheckpoint : public ::testing::TestWithParam<BadFileCase> {};

// Writes a good file with one solver, damages it and loads it into another that has a run of its
// own. The message must contain the expected text and start with the file and line, and the second
// solver must save the same state after the refusal as before.
TEST_P(BadCheckpoint, IsRefusedWithItsMessageAndLeavesTheSolverAsItWas) {
    const BadFileCase& c = GetParam();
    TemporaryFolder folder(std::string("bad_") + c.name);
    const fs::path file = folder.path / "run.ckpt";
    {
        // The writer lives in its own block and is gone before the load, so the file is the one
        // link between the two runs.
        ReportLog log;
        Solver writer;
        configure(writer, c.file_mode, log);
        writer.reseed(5);
        writer.solve_init();
        for (int i = 0; i < 3; ++i) writer.solve_next_generation();
        writer.save_checkpoint(file.string());
        if (c.damage)
            write_file(file, c.damage(read_file(file)));
        else
            fs::remove(file);
    }
    // A solver with a run of its own, which a refused file must not touch.
    ReportLog log;
    Solver ga;
    // The loading solver is SOGA also for the IGA file, which is what makes the OtherMode case a
    // mismatch. In the other cases the modes agree, so the loader gets as far as the damage.
    configure(ga, c.file_mode == GA_MODE::NSGA_III ? GA_MODE::NSGA_III : GA_MODE::SOGA, log);
    ga.reseed(77);
    ga.solve_init();
    ga.solve_next_generation();
    c.set_solver(ga);
    // Taken after set_solver, so the settings which the case changes are in both pictures and only
    // an effect of the load can make them differ.
    const std::string before = state_of(ga, folder.path / "before");

    std::string message = c.message;
    if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, file.string());
    try {
        ga.load_checkpoint(file.string());
        ADD_FAILURE() << "the file was accepted";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(message), std::string::npos) << what;
        std::string where = "load_checkpoint: '" + file.string() + "'";
        // The last line's number is the count of line breaks if the text ends with one, and one
        // more if it doesn't. A text "a" and "b" with a single break between them has one break
        // and two lines.
        if (c.line == last_line) where += " line " + std::to_string(line_count(read_file(file)) + 1 -
                                                         (read_file(file).back() == '\n' ? 1 : 0));
        else if (c.line != 0)
            where += " line " + std::to_string(c.line);
        // The error for a missing file starts with other words, so its beginning isn't checked.
        // For other cases without a line number the prefix is just the path.
        if (c.line != 0 || std::string(c.name) != "Missing") {
            EXPECT_EQ(what.rfind(where, 0), 0u) << what;
        }
    }
    // The saved text includes the random engine and the counters, so this also catches a load that
    // had taken over some fields before it met the bad one.
    EXPECT_EQ(state_of(ga, folder.path / "after"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCheckpoint, ::testing::ValuesIn(bad_files),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// Edited files that are still states a run can be in load, and the resumed run ends also with
// the default unlimited tries: a random engine whose only set bit is one that takes part (bit
// 31 of the first word), and the many-objective index -1 that the engine writes itself.
TEST(EditedCheckpoint, ThatARunCanReachLoadsAndRunsToItsEnd) {
    struct Case {
        const char* name;
        GA_MODE mode;
        // Label and line go to replace_line, so the label has to be a field that the checkpoint
        // contains.
        std::string label;
        std::string line;
    };
    for (const Case& c : {Case{"RandomEngineWithOneBitThatTakesPart", GA_MODE::SOGA, "random_engine",
                               random_engine_line({"2147483648"})},
                          Case{"ManyObjectiveWithoutBestMember", GA_MODE::NSGA_III, "best_chromosome_index",
                               "best_chromosome_index -1"}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(std::string("edited_") + c.name);
        const fs::path file = folder.path / "run.ckpt";
        ReportLog log;
        Solver writer;
        configure(writer, c.mode, log);
        writer.reseed(5);
        writer.solve_init();
        for (int i = 0; i < 3; ++i) writer.solve_next_generation();
        writer.save_checkpoint(file.string());
        write_file(file, with_fresh_checksum(replace_line(read_file(file), c.label, c.line)));

        Solver resumed;
        configure(resumed, c.mode, log);
        ASSERT_NO_THROW(resumed.load_checkpoint(file.string()));
        // Zero is the default and sets no limit on the retries. With an engine that kept drawing
        // the same number, the run below might then not end, so reaching generation 30 shows that
        // the random numbers are usable.
        EXPECT_EQ(resumed.tries_per_place_max, 0u);
        EXPECT_EQ(resumed.solve_resume(), StopReason::MaxGenerations);
        EXPECT_EQ(resumed.generation_step, 30);
    }
}

// ---- files that are no checkpoint, or hold more than their counts allow ---------------------

// Each load runs in a child process, so that its peak memory can be measured on its own and a
// load that blocks (a FIFO read without a writer) ends in a failure instead of a hung test.
struct LoadOutcome {
    bool ended = false;       // the child finished by itself within its time
    bool refused = false;     // with a std::runtime_error that holds the expected text
    // How far the peak resident memory rose during the load. Linux reports that peak in kilobytes.
    long memory_growth_kb = 0;
    std::string what;
};

// Loads the path in a forked child and sends the result back through a pipe as one line: the
// refused flag, the memory growth and the error text. If the pipe can't be made, the empty outcome
// is returned, whose ended flag is false, so the test fails.
LoadOutcome load_in_a_child(const std::string& path, GA_MODE mode, const std::string& expected) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    const pid_t child = ::fork();
    // The child gives itself 20 seconds; the alarm signal then kills it, which ends a load that
    // blocks. It leaves through _exit so that neither the rest of the test nor the destructors of
    // the objects copied by the fork run a second time.
    if (child == 0) {
        ::close(pipe_ends[0]);
        ::alarm(20);
        // The forked process starts with memory in use already, so the peak is read before and
        // after and the difference is reported.
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        std::string what = "no error";
        int refused = 0;
        try {
            ReportLog log;
            Solver ga;
            configure(ga, mode, log);
            ga.load_checkpoint(path);
        } catch (const std::runtime_error& e) {
            // Both the type and the text of the error count. Another exception type is reported
            // through the text alone and leaves the flag at 0.
            what = e.what();
            refused = what.find(expected) != std::string::npos ? 1 : 0;
        } catch (const std::exception& e) {
            what = std::string("not a std::runtime_error: ") + e.what();
        }
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        // The error text comes last because it holds spaces: the parent reads two numbers and then
        // takes the rest of the line.
        const std::string report =
            std::to_string(refused) + " " + std::to_string(after.ru_maxrss - before.ru_maxrss) + " " + what;
        if (::write(pipe_ends[1], report.data(), report.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    // Reads until the end of the pipe, which comes once no process holds its write end; that is
    // why the parent has closed its own copy. Reading before waiting also matters, since a child
    // blocked on a full pipe would not exit.
    for (::ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    LoadOutcome outcome;
    // False after the alarm, since the child was then ended by a signal, and also after a failed
    // write, which exits with 2.
    outcome.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream in(report);
    int refused = 0;
    in >> refused >> outcome.memory_growth_kb;
    // Skips the space after the second number, then takes the text up to the first line break.
    std::getline(in >> std::ws, outcome.what);
    outcome.refused = refused == 1;
    return outcome;
}

struct NoCheckpointCase {
    const char* name;
    // Receives the test's folder and the text of a good checkpoint, creates what the case needs
    // and returns the path to load. That path may lie outside the folder, as for a device.
    std::function<std::string(const fs::path& folder, const std::string& good)> make;  // the path to load
    std::string message;  // '@' stands for the path
};

std::ostream& operator<<(std::ostream& out, const NoCheckpointCase& c) { return out << c.name; }

// A sparse file of `size` bytes that begins with `start`: large, but it takes no disk.
std::string sparse_file(const fs::path& path, const std::string& start, std::uintmax_t size) {
    write_file(path, start);
    // Growing a file this way fills the new part with zero bytes. They contain no line break, so
    // whatever line `start` leaves open runs on to the end of the file.
    fs::resize_file(path, size);
    return path.string();
}

constexpr std::uintmax_t one_gib = std::uintmax_t(1) << 30;

// Covers paths that are no regular file and files whose size or counts ask for far more than a
// checkpoint needs. The question marks in two of the messages stand where the file has zero bytes.
const NoCheckpointCase no_checkpoints[] = {
    {"DevZero", [](const fs::path&, const std::string&) { return std::string("/dev/zero"); },
     "load_checkpoint: '/dev/zero' is a character device, not a regular file"},
    {"Fifo",
     [](const fs::path& folder, const std::string&) {
         // Nobody opens the other end of this FIFO, so a plain open for reading would wait for
         // ever. The type has to be checked without such an open.
         const std::string path = (folder / "fifo").string();
         ::mkfifo(path.c_str(), 0600);
         return path;
     },
     "load_checkpoint: '@' is a FIFO, not a regular file"},
    {"Directory", [](const fs::path& folder, const std::string&) { return folder.string(); },
     "load_checkpoint: '@' is a directory, not a regular file"},
    {"HugeJunk",
     [](const fs::path& folder, const std::string&) { return sparse_file(folder / "junk", "", one_gib); },
     "line 1: not an ea checkpoint: it starts with '????"},
    {"HugeJunkAfterTheFirstLine",
     [](const fs::path& folder, const std::string&) {
         // The first line is a valid one, so the loader accepts it and meets a second line that is
         // a gigabyte long.
         return sparse_file(folder / "junk", "ea-checkpoint 1\n", one_gib);
     },
     "line 2: expected the field 'mode', found '????"},
    // A good checkpoint up to its ranking, whose line then runs on beyond what 20 entries take.
    {"ALineLongerThanItsCount",
     [](const fs::path& folder, const std::string& good) {
         // The searched text is 19 characters long, so the cut falls right after the count and its
         // space. The zero bytes then continue this very line in place of the 20 indices.
         return sparse_file(folder / "long", good.substr(0, good.find("\nsorted_indices 20 ") + 19), one_gib);
     },
     "the line of the field 'sorted_indices' is longer than the 1423 bytes that its values may take"},
    {"MoreLinesThanTheFileHas",
     [](const fs::path& folder, const std::string& good) {
         const std::string path = (folder / "short").string();
         // The checksum is renewed so that the count is what gets refused. Believing it would mean
         // making room for a thousand million entries.
         write_file(path, with_fresh_checksum(replace_line(good, "generations_so_abs", "generations_so_abs 999999999")));
         return path;
     },
     "field 'generations_so_abs' announces more lines than the file has"},
    {"TextAfterTheChecksum",
     [](const fs::path& folder, const std::string& good) {
         // The good text stays complete with its checksum line. What follows is a little text and
         // then zero bytes, so the loader has to notice the tail without reading all of it.
         return sparse_file(folder / "tail", good + "more", good.size() + one_gib);
     },
     "the file goes on after its checksum line: it was damaged or edited"},
};

class NoCheckpoint : public ::testing::TestWithParam<NoCheckpointCase> {};

// Saves a small good checkpoint, lets the case build its path from it and loads that in a child.
// The load must end by itself, give the expected message and use little memory.
TEST_P(NoCheckpoint, IsRefusedQuicklyWithoutReadingItWhole) {
    const NoCheckpointCase& c = GetParam();
    TemporaryFolder folder(std::string("no_checkpoint_") + c.name);
    ReportLog log;
    Solver writer;
    configure(writer, GA_MODE::SOGA, log);
    writer.reseed(5);
    writer.solve_init();
    writer.save_checkpoint((folder.path / "good.ckpt").string());
    const std::string path = c.make(folder.path, read_file(folder.path / "good.ckpt"));
    std::string message = c.message;
    if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, path);

    const LoadOutcome outcome = load_in_a_child(path, GA_MODE::SOGA, message);
    // Checked first, because a child that was killed leaves no report and the other values would
    // mean nothing.
    ASSERT_TRUE(outcome.ended) << "the load did not end within 20 s";
    EXPECT_TRUE(outcome.refused) << outcome.what;
    // Reading a file whole would take its size and more; a bounded line takes little.
    EXPECT_LT(outcome.memory_growth_kb, 100 * 1024) << outcome.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoCheckpoint, ::testing::ValuesIn(no_checkpoints),
                         [](const ::testing::TestParamInfo<NoCheckpointCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- a symbolic link at the path --------------------------------------------------------------

// A link says where its owner keeps the checkpoints: saving writes the file it leads to (with
// the temporary file beside that one, so that the rename stays atomic) and keeps the link.
TEST(CheckpointThroughALink, ReplacesTheFileTheLinkLeadsTo) {
    // The link is relative and so counts from its own folder, not from the working directory. A
    // save that resolved it otherwise would miss the target.
    TemporaryFolder folder("link");
    fs::create_directories(folder.path / "elsewhere");
    const fs::path target = folder.path / "elsewhere" / "run.ckpt";
    const fs::path link = folder.path / "run.ckpt";
    fs::create_symlink(fs::path("elsewhere") / "run.ckpt", link);
    // The old text gives the save something to replace and lets the test tell the new content from
    // it.
    write_file(target, "an older checkpoint");
    ReportLog log;
    Solver ga;
    configure(ga, GA_MODE::SOGA, log);
    ga.reseed(5);
    ga.solve_init();
    ga.save_checkpoint(link.string());
    // symlink_status looks at the link itself. The plain status follows it and would report the
    // file behind it, so it could not show whether a rename had replaced the link.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_file(target).rfind("ea-checkpoint 2\n", 0), 0u);
    // No second file has appeared next to the link; the line below looks into the target's folder
    // for the same reason.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"elsewhere", "run.ckpt"}));
    EXPECT_EQ(fs::directory_iterator(folder.path / "elsewhere")->path().filename(), "run.ckpt");
    Solver loaded;
    configure(loaded, GA_MODE::SOGA, log);
    loaded.load_checkpoint(link.string());
    expect_same_generation(loaded.last_generation, ga.last_generation);
}

TEST(CheckpointThroughALink, ThatLeadsNowhereIsAClearError) {
    TemporaryFolder folder("bad_link");
    const fs::path dangling = folder.path / "dangling.ckpt";
    const fs::path loop = folder.path / "loop.ckpt";
    // The folder in this path doesn't exist either, so the file can't simply be created through
    // the link.
    fs::create_symlink(folder.path / "missing" / "run.ckpt", dangling);
    // A link to itself, which the system gives up on with an error of its own. The two links thus
    // fail for different reasons, and the message has to name the right one.
    fs::create_symlink(loop, loop);
    ReportLog log;
    Solver ga;
    configure(ga, GA_MODE::SOGA, log);
    ga.solve_init();
    for (const auto& [link, reason] : {std::pair<fs::path, std::string>{dangling, "No such file or directory"},
                                       {loop, "Too many levels of symbolic links"}}) {
        try {
            ga.save_checkpoint(link.string());
            ADD_FAILURE() << "no error for " << link;
        } catch (const std::runtime_error& e) {
            // Compares the whole message and not just a part, since it also tells the user what to
            // do about the link.
            EXPECT_EQ(std::string(e.what()), "save_checkpoint: cannot write the checkpoint '" + link.string() +
                                                 "': it is a symbolic link that leads to no file (" + reason +
                                                 "); make the link lead to a file, or remove it");
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    }
    // A failed save must leave nothing in the folder, neither a temporary file nor a new
    // checkpoint.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"dangling.ckpt", "loop.ckpt"}));
}

// ---- calls in the wrong order or without the serialisers ----------------------------------

TEST(CheckpointUse, MissingPiecesAreClearErrors) {
    TemporaryFolder folder("use");
    const std::string path = (folder.path / "run.ckpt").string();
    // Accepts std::runtime_error alone; another exception type leaves the lambda and fails the
    // test. A call that returns normally is reported with the message that was expected.
    const auto expect_error = [](const std::function<void()>& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error, expected: " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    ReportLog log;
    {
        // One solver goes through a chain of mistakes, so the order matters: the callbacks set to
        // null or replaced here stay that way for the calls that follow.
        Solver ga;
        configure(ga, GA_MODE::SOGA, log);
        expect_error([&] { ga.save_checkpoint(path); },
                     "save_checkpoint: the solver holds no whole generation to save ('generation_step': no "
                     "generation was finished");
        expect_error([&] { ga.solve_resume(); },
                     "solve_resume: there is no run to continue; call load_checkpoint (or solve_init) first");
        // From here on there is a generation to save, so the later errors can't be the one about a
        // missing generation.
        ga.solve_init();
        expect_error([&] { ga.save_checkpoint(""); }, "save_checkpoint: the checkpoint path is empty");
        ga.write_member = nullptr;
        expect_error([&] { ga.save_checkpoint(path); }, "save_checkpoint: write_member is not set");
        ga.read_member = nullptr;
        expect_error([&] { ga.load_checkpoint(path); }, "load_checkpoint: read_member is not set");
        // A member has to stay on one line, because the loader finds the fields by lines. A break
        // inside it would be read as the start of another field.
        ga.write_member = [](std::ostream& out, const Genes&, const Cost&) { out << "two\nlines"; };
        expect_error([&] { ga.save_checkpoint(path); },
                     "save_checkpoint: write_member wrote a line break for member 0");
        EXPECT_FALSE(fs::exists(path));
        // A member line beyond the loader's bound would save but never load.
        ga.write_member = [](std::ostream& out, const Genes&, const Cost&) {
            // The data alone reaches the limit of 67108864 bytes, which is 64 MiB, and the label,
            // cost and violation before it push the line over.
            out << std::string(EA::checkpoint_member_line_max_bytes, 'x');
        };
        expect_error([&] { ga.save_checkpoint(path); },
                     "bytes on its line, more than the 67108864 that a checkpoint line may hold "
                     "(checkpoint_member_line_max_bytes)");
        EXPECT_FALSE(fs::exists(path));
        // A write_member that works again, so that the missing folder is the one thing left to
        // fail.
        ga.write_member = [](std::ostream& out, const Genes& g, const Cost&) { EA::serial::write(out, g); };
        expect_error([&] { ga.save_checkpoint((folder.path / "no_such_folder" / "run.ckpt").string()); },
                     "save_checkpoint: cannot write the checkpoint");
    }
    {
        Solver ga;
        configure(ga, GA_MODE::NSGA_III, log);
        ga.calculate_MO_objectives = nullptr;
        expect_error([&] { ga.load_checkpoint(path); }, "load_checkpoint: calculate_MO_objectives is null");
    }
    {
        Solver ga;
        configure(ga, GA_MODE::SOGA, log);
        ga.checkpoint_every = 2;
        expect_error([&] { ga.solve(); }, "checkpoint_every is 2 but checkpoint_path is empty");
        // The empty path comes up when the first checkpoint is due, after generation 2, and the
        // generations made until then are kept.
        EXPECT_EQ(ga.generation_step, 2);
        ga.checkpoint_path = path;
        // write_member is still set, so a file could be written, but without the reader it could
        // not be loaded again. The solver asks for both.
        ga.read_member = nullptr;
        expect_error([&] { ga.solve(); }, "checkpoint_every is 2 but read_member is not set");
        // A loaded run is checked like a new one before it continues.
        configure(ga, GA_MODE::SOGA, log);
        ga.solve_init();
        ga.save_checkpoint(path);
        ga.load_checkpoint(path);
        // Taken away after the load, so that the check has to happen in solve_resume itself.
        ga.mutate = nullptr;
        expect_error([&] { ga.solve_resume(); }, "mutate is not adjusted.");
    }
}

// ---- a process killed while writing ---------------------------------------------------------

// A child writes checkpoints of a large generation in a loop and is killed while it writes one
// (once its temporary file has appeared, after a random delay); every time, the file left behind
// must load, as the previous checkpoint or the next one.
TEST(CheckpointFile, SurvivesAProcessKilledWhileWriting) {
    TemporaryFolder folder("kill");
    const std::string path = (folder.path / "run.ckpt").string();
    ReportLog log;
    Solver ga;
    configure(ga, GA_MODE::SOGA, log);
    // With 40 genes each, 2000 members make 80000 numbers. The file becomes large enough for a
    // write to last a while, which gives the kill a chance to land inside one.
    ga.population = 2000;
    ga.init_genes = [](Genes& g, const Random01& rnd01) {
        g.resize(40);
        // The factor keeps the first gene below 0.95, so none of these large members is rejected.
        for (double& v : g) v = rnd01() * 0.9;
    };
    ga.reseed(3);
    ga.solve_init();
    ga.save_checkpoint(path);
    ASSERT_GT(fs::file_size(path), 1000000u);
    // The folder holds run.ckpt from the start, so a second entry means that a temporary file is
    // there and a write is under way.
    const auto writing = [&folder] { return folder.entries().size() > 1; };

    // A fixed seed repeats the same delays from run to run; where in the write they fall still
    // depends on the machine.
    std::mt19937 moments(11);
    int kills_while_writing = 0;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves until it is killed. If a save throws, it leaves with status 1, which the
        // parent tells apart from the kill. It must not return into the test, where its copy of
        // the folder object would delete the files.
        if (child == 0) {
            try {
                for (;;) ga.save_checkpoint(path);
            } catch (...) {
            }
            ::_exit(1);
        }
        // Bounds the wait for the first temporary file, so that a child which never writes can't
        // hang the test.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!writing() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        // Waits between 0 and 1999 microseconds to spread the kills over different points of a
        // write, and perhaps over the rename.
        std::this_thread::sleep_for(std::chrono::microseconds(moments() % 2000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Holds if the kill ended the child. A child that had exited by itself would mean that a
        // save failed.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Looked at after the child is gone: a temporary file still there means that the kill came
        // before the rename.
        kills_while_writing += writing() ? 1 : 0;

        Solver loaded;
        configure(loaded, GA_MODE::SOGA, log);
        // Has to equal the writer's population, since the loader refuses a file of another size.
        loaded.population = 2000;
        ASSERT_NO_THROW(loaded.load_checkpoint(path)) << "round " << round;
        // The child saves the same unchanged generation each time, so the old file and the new one
        // hold the same members and one comparison serves for both.
        expect_same_generation(loaded.last_generation, ga.last_generation);
        // Leftovers are removed so that the next round starts with one entry; otherwise writing()
        // would be true before the new child has begun.
        for (const auto& name : folder.entries())
            if (name != "run.ckpt") fs::remove(folder.path / name);
    }
    // If each kill had fallen between two writes, the loads above would prove nothing about an
    // interrupted one.
    EXPECT_GE(kills_while_writing, 1) << "no kill landed while a checkpoint was being written";
}

}  // namespace
