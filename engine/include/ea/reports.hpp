#ifndef EA_REPORTS_HPP
#define EA_REPORTS_HPP

// Ready report callbacks: a progress table, a CSV log of every generation and, in NSGA_III, the
// first front as CSV. Each is a small handle made by a factory that takes the solver:
//
//     auto table = EA::reports::progress_table(ga, std::cout, 10);
//     auto log = EA::reports::csv_log(ga, "run.csv");
//     ga.SO_report_generation = EA::reports::chain(table, log, my_own_callback);
//     ga.solve();
//     table.finish();  // the last line, if the run ended between two printed generations
//
// A handle and its copies share one state (the slot of the solver holds a copy), so the handle
// you keep sees what the solver's copy did. The callbacks run on the calling thread only.
//
// What the columns mean:
// - evaluations: members made so far in this run, the accepted candidates of the reported
//   generations: the members of generation 0, then round(crossover_fraction * population)
//   children per generation (read from the solver at each report). Candidates that the
//   evaluator rejected are evaluated too but not counted; the engine does not hand out its
//   attempt counts. A report that first sees generation s > 0 (a resumed run) starts from
//   population + s * children.
// - seconds: time the engine spent making the generations reported so far, the sum of their
//   exe_time. Time spent in the report callbacks and between the steps of a loop of your own
//   is not counted.
// - NSGA_III: the size of the first front and its ideal point (the smallest value of each
//   objective over the first front) instead of the best and mean cost.
// - hypervolume, igd (NSGA_III, only when an IndicatorReference asks for them): the hypervolume
//   of the first front against the reference point and its IGD against the reference set,
//   from <ea/indicators.hpp>. Members with a value that is not finite are passed over, and so
//   are, for the hypervolume, members that do not lie below the reference point in every
//   objective: a front with none left has the hypervolume 0 and the IGD inf.
// - feasible: only in a run with calculate_constraint_violation, the members of the generation
//   whose violation is 0 (the front CSV gives each member's violation instead). Without the
//   callback the outputs have no such column, as before it existed.
//
// A file that a resumed run goes on writing: csv_log and front_csv take FileMode::append, which
// adds to the file instead of replacing it and writes the header only into an empty file.
//
// "The end" of a run: a report cannot see the stop test, which runs after it. The progress
// table and the front CSV write the generation that reaches generation_max by themselves; a
// run that ends otherwise (a stall, a stop request) needs finish() after solve(), which writes
// the last generation reported if it was not written yet. finish() may be called more than once.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "indicators.hpp"
#include "number_text.hpp"
#include "records.hpp"

namespace EA {
namespace reports {

// The shortest text that reads back as the same double ("0.1", "1e-05", "inf", "nan").
inline std::string number_text(double value) { return EA::detail::shortest_text(value); }

// One generation as the reports see it.
struct GenerationSummary {
    int generation = 0;
    unsigned long long evaluations = 0;
    double best = 0.0;  // single-objective modes
    double mean = 0.0;  // single-objective modes
    std::size_t front_size = 0;                // NSGA_III
    std::vector<double> ideal;                 // NSGA_III: minimum of each objective over front 0
    double seconds = 0.0;
    bool many_objective = false;
    std::optional<double> hypervolume;         // NSGA_III with a hypervolume reference point
    std::optional<double> igd;                 // NSGA_III with an IGD reference set
    int feasible = -1;  // with constraints: the members of violation 0; -1 without them
};

// What a report file is opened for: replaced (a new run) or added to (a resumed run).
enum class FileMode { replace, append };

// What the quality of each first front is measured against, in NSGA_III: a point for the
// hypervolume, a set of points (typically of the true front) for IGD. An empty one adds no
// column; with neither, the reports write what they always wrote.
struct IndicatorReference {
    std::vector<double> hypervolume_point;
    std::vector<std::vector<double>> igd_set;

    bool empty() const { return hypervolume_point.empty() && igd_set.empty(); }
};

// Smallest value of each objective over the given members; NaN values are passed over, and an
// objective without any other value stays NaN.
template <class Generation>
std::vector<double> front_ideal_point(const Generation& g, const std::vector<unsigned int>& front) {
    std::vector<double> ideal;
    if (front.empty()) return ideal;
    ideal.assign(g.chromosomes[front[0]].objectives.size(), std::numeric_limits<double>::quiet_NaN());
    for (unsigned int m : front) {
        const std::vector<double>& objectives = g.chromosomes[m].objectives;
        for (std::size_t k = 0; k < ideal.size() && k < objectives.size(); ++k)
            if (std::isnan(ideal[k]) || objectives[k] < ideal[k]) ideal[k] = objectives[k];
    }
    return ideal;
}

// Counts the members made and the seconds spent over the generations of one run; generation 0
// starts a new run.
template <class Solver>
class RunTally {
public:
    explicit RunTally(const Solver& run_solver) : ga(&run_solver) {}

    template <class Generation>
    GenerationSummary add(int step, const Generation& g) {
        if (step <= 0) {
            evaluations = g.chromosomes.size();
            seconds = 0.0;
        } else if (!started) {
            evaluations = ga->population + static_cast<unsigned long long>(step) * children();
            seconds = 0.0;
        } else {
            evaluations += children();
        }
        started = true;
        seconds += g.exe_time;
        GenerationSummary s;
        s.generation = step;
        s.evaluations = evaluations;
        s.seconds = seconds;
        s.many_objective = ga->problem_mode == GA_MODE::NSGA_III;
        s.feasible = g.feasible_count;
        if (s.many_objective) {
            static const std::vector<unsigned int> none;
            const std::vector<unsigned int>& front = g.fronts.empty() ? none : g.fronts[0];
            s.front_size = front.size();
            s.ideal = front_ideal_point(g, front);
        } else {
            s.best = g.best_total_cost;
            s.mean = g.average_cost;
        }
        return s;
    }

    const Solver& solver() const { return *ga; }

private:
    // The children of a generation after 0, as the breeding counts them (the engine has checked
    // the fraction before it reports such a generation).
    unsigned long long children() const {
        return static_cast<unsigned long long>(
            std::llround(ga->crossover_fraction * static_cast<double>(ga->population)));
    }

    const Solver* ga;
    bool started = false;
    unsigned long long evaluations = 0;
    double seconds = 0.0;
};

namespace detail {

inline void require_every(int every, const char* who) {
    if (every < 0)
        throw std::runtime_error(std::string(who) + ": every is " + std::to_string(every) +
                                 "; give a positive number of generations, or 0 for the last generation only");
}

// A stream that the report either borrows from the caller or owns (opened from a path).
class Output {
public:
    explicit Output(std::ostream& borrowed) : stream(&borrowed) {}
    Output(const std::string& path, const char* who, FileMode mode = FileMode::replace)
        : file(std::make_unique<std::ofstream>(path, mode == FileMode::append ? std::ios::app : std::ios::trunc)),
          name(path) {
        if (!*file) throw std::runtime_error(std::string(who) + ": cannot open " + path + " for writing");
        stream = file.get();
        // Appended to a file that has lines already, the output needs no header of its own.
        if (mode == FileMode::append) has_lines = std::ifstream(path).peek() != std::ifstream::traits_type::eof();
    }

    std::ostream& get() { return *stream; }

    // Whether the output already held lines when it was opened (a file appended to).
    bool had_lines() const { return has_lines; }

    // A failed write must not pass for a written report.
    void check(const char* who, int generation) {
        stream->flush();
        if (!*stream)
            throw std::runtime_error(std::string(who) + ": writing generation " + std::to_string(generation) +
                                     " to " + (name.empty() ? std::string("the output stream") : name) +
                                     " failed");
    }

private:
    std::unique_ptr<std::ofstream> file;
    std::ostream* stream = nullptr;
    std::string name;
    bool has_lines = false;
};

// Whether a generation is printed without finish(): every K-th, and the one that reaches
// generation_max (a run of the many-objective mode ends there unless it is stopped).
template <class Solver>
bool is_due(int step, int every, const Solver& ga) {
    return (every > 0 && step % every == 0) || step >= ga.generation_max;
}

// Whether gene columns are asked for: an empty std::function or a null pointer asks for none,
// any other callable (a lambda or a function, which have no test for emptiness) for its columns.
template <class T>
struct is_std_function : std::false_type {};
template <class Signature>
struct is_std_function<std::function<Signature>> : std::true_type {};

template <class GeneValues>
bool wants_gene_columns(const GeneValues& gene_values) {
    if constexpr (std::is_function_v<GeneValues> ||
                  (std::is_class_v<GeneValues> && !is_std_function<GeneValues>::value))
        return true;
    else
        return gene_values != nullptr;
}

template <class T, class = void>
struct has_finish : std::false_type {};
template <class T>
struct has_finish<T, std::void_t<decltype(std::declval<T&>().finish())>> : std::true_type {};

inline void require_finite(const std::vector<double>& point, const std::string& what, const char* who) {
    for (std::size_t k = 0; k < point.size(); ++k)
        if (!std::isfinite(point[k]))
            throw std::runtime_error(std::string(who) + ": " + what + " has the value " + number_text(point[k]) +
                                     " at objective " + std::to_string(k) + "; give finite values");
}

// The reference is usable: finite values, the points of the IGD set all of one size, and that
// size the hypervolume point's when both are given.
inline void require_indicator_reference(const IndicatorReference& reference, const char* who) {
    require_finite(reference.hypervolume_point, "the hypervolume reference point", who);
    const std::vector<std::vector<double>>& set = reference.igd_set;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const std::string name = "point " + std::to_string(i) + " of the IGD reference set";
        if (set[i].size() != set[0].size() || set[i].empty())
            throw std::runtime_error(std::string(who) + ": " + name + " has " + std::to_string(set[i].size()) +
                                     " objectives, point 0 " + std::to_string(set[0].size()) +
                                     "; give points of one size");
        require_finite(set[i], name, who);
    }
    if (!set.empty() && !reference.hypervolume_point.empty() && set[0].size() != reference.hypervolume_point.size())
        throw std::runtime_error(std::string(who) + ": the hypervolume reference point has " +
                                 std::to_string(reference.hypervolume_point.size()) +
                                 " objectives, the IGD reference set " + std::to_string(set[0].size()));
}

// The objective vectors of the first front's members whose values are all finite.
template <class Generation>
std::vector<std::vector<double>> finite_first_front(const Generation& g) {
    std::vector<std::vector<double>> front;
    if (g.fronts.empty()) return front;
    for (unsigned int m : g.fronts[0]) {
        const std::vector<double>& objectives = g.chromosomes[m].objectives;
        if (std::all_of(objectives.begin(), objectives.end(), [](double v) { return std::isfinite(v); }))
            front.push_back(objectives);
    }
    return front;
}

// The indicators that `reference` asks for, of a first front (its finite members).
inline void add_indicators(GenerationSummary& summary, const std::vector<std::vector<double>>& front,
                           const IndicatorReference& reference, const char* who) {
    const std::size_t M = reference.hypervolume_point.empty()
                              ? (reference.igd_set.empty() ? 0 : reference.igd_set[0].size())
                              : reference.hypervolume_point.size();
    for (const std::vector<double>& f : front)
        if (f.size() != M)
            throw std::runtime_error(std::string(who) + ": the first front's members have " + std::to_string(f.size()) +
                                     " objectives, the indicator reference " + std::to_string(M));
    if (!reference.hypervolume_point.empty())
        summary.hypervolume = indicators::hypervolume_below(front, reference.hypervolume_point);
    if (!reference.igd_set.empty())
        summary.igd =
            front.empty() ? std::numeric_limits<double>::infinity() : indicators::igd(front, reference.igd_set);
}

inline void require_many_objective(const GenerationSummary& summary, const IndicatorReference& reference,
                                   const char* who) {
    if (!reference.empty() && !summary.many_objective)
        throw std::runtime_error(std::string(who) +
                                 ": the solver is not in NSGA_III mode; the indicator reference measures first fronts");
}

}  // namespace detail


// Prints a header line at the start of each run and one line every `every` generations (0: only
// the generation that reaches generation_max, and the one finish() finds unprinted):
//
//        gen       evals           best           mean    seconds
//          0         100        107.312        184.544      0.001
//
// In NSGA_III the columns are gen, evals, front0 (its size), ideal_f1 ... ideal_fM, seconds,
// and hypervolume and igd after them where an IndicatorReference asks for them (each measured
// only for the lines printed).
template <class Solver>
class ProgressTable {
public:
    ProgressTable(const Solver& ga, std::ostream& out, int every, IndicatorReference reference = {})
        : state(std::make_shared<State>(ga, out, every, std::move(reference))) {}

    template <class Generation, class Third>
    void operator()(int step, const Generation& g, const Third&) {
        State& s = *state;
        s.last = s.tally.add(step, g);
        detail::require_many_objective(s.last, s.reference, "progress_table");
        if (!s.reference.empty()) s.last_front = detail::finite_first_front(g);
        s.has_last = true;
        s.last_printed = false;
        if (step <= 0) s.header_due = true;
        if (detail::is_due(step, s.every, s.tally.solver())) print(s);
    }

    // Prints the last generation reported if it was not printed yet.
    void finish() {
        State& s = *state;
        if (s.has_last && !s.last_printed) print(s);
    }

private:
    struct State {
        State(const Solver& ga, std::ostream& out, int every_k, IndicatorReference quality)
            : tally(ga), output(out), every(every_k), reference(std::move(quality)) {
            detail::require_every(every_k, "progress_table");
            detail::require_indicator_reference(reference, "progress_table");
        }
        RunTally<Solver> tally;
        detail::Output output;
        int every;
        IndicatorReference reference;
        std::vector<std::vector<double>> last_front;  // kept for the indicators of the line printed
        GenerationSummary last;
        bool has_last = false;
        bool last_printed = false;
        bool header_due = true;
    };

    static void print(State& s) {
        if (!s.reference.empty()) detail::add_indicators(s.last, s.last_front, s.reference, "progress_table");
        std::ostream& out = s.output.get();
        const std::ios_base::fmtflags flags = out.flags();
        const std::streamsize precision = out.precision();
        if (s.header_due) print_header(out, s.last);
        out << std::setw(6) << s.last.generation << std::setw(12) << s.last.evaluations << std::defaultfloat
            << std::setprecision(6);
        if (s.last.many_objective) {
            out << std::setw(8) << s.last.front_size;
            for (double v : s.last.ideal) out << std::setw(15) << v;
        } else {
            out << std::setw(15) << s.last.best << std::setw(15) << s.last.mean;
        }
        if (s.last.feasible >= 0) out << std::setw(10) << s.last.feasible;
        out << std::fixed << std::setprecision(3) << std::setw(11) << s.last.seconds << std::defaultfloat
            << std::setprecision(6);
        if (s.last.hypervolume) out << std::setw(15) << *s.last.hypervolume;
        if (s.last.igd) out << std::setw(15) << *s.last.igd;
        out << "\n";
        out.flags(flags);
        out.precision(precision);
        s.output.check("progress_table", s.last.generation);
        s.header_due = false;
        s.last_printed = true;
    }

    static void print_header(std::ostream& out, const GenerationSummary& summary) {
        out << std::setw(6) << "gen" << std::setw(12) << "evals";
        if (summary.many_objective) {
            out << std::setw(8) << "front0";
            for (std::size_t k = 0; k < summary.ideal.size(); ++k)
                out << std::setw(15) << ("ideal_f" + std::to_string(k + 1));
        } else {
            out << std::setw(15) << "best" << std::setw(15) << "mean";
        }
        if (summary.feasible >= 0) out << std::setw(10) << "feasible";
        out << std::setw(11) << "seconds";
        if (summary.hypervolume) out << std::setw(15) << "hypervolume";
        if (summary.igd) out << std::setw(15) << "igd";
        out << "\n";
    }

    std::shared_ptr<State> state;
};

// One CSV row per reported generation, headed once per log:
//   SOGA, IGA: generation,evaluations,best,mean[,feasible],seconds
//   NSGA_III:  generation,evaluations,front0_size,ideal_f1,...,ideal_fM[,feasible],seconds
//              and hypervolume, igd after them where an IndicatorReference asks for them
// Numbers are written in the shortest form that reads back exactly; each row is flushed, so the
// file can be read while the run goes on. The indicators are measured for every row. With
// FileMode::append the rows go behind those the file holds, and the header only into a file
// that was empty.
template <class Solver>
class CsvLog {
public:
    CsvLog(const Solver& ga, std::ostream& out, IndicatorReference reference = {})
        : state(std::make_shared<State>(ga, detail::Output(out), std::move(reference))) {}
    CsvLog(const Solver& ga, const std::string& path, IndicatorReference reference = {},
           FileMode mode = FileMode::replace)
        : state(std::make_shared<State>(ga, detail::Output(path, "csv_log", mode), std::move(reference))) {}

    template <class Generation, class Third>
    void operator()(int step, const Generation& g, const Third&) {
        State& s = *state;
        GenerationSummary summary = s.tally.add(step, g);
        detail::require_many_objective(summary, s.reference, "csv_log");
        if (!s.reference.empty())
            detail::add_indicators(summary, detail::finite_first_front(g), s.reference, "csv_log");
        std::ostream& out = s.output.get();
        if (!s.header_written) write_header(out, summary);
        s.header_written = true;
        out << summary.generation << ',' << summary.evaluations << ',';
        if (summary.many_objective) {
            out << summary.front_size << ',';
            for (double v : summary.ideal) out << number_text(v) << ',';
        } else {
            out << number_text(summary.best) << ',' << number_text(summary.mean) << ',';
        }
        if (summary.feasible >= 0) out << summary.feasible << ',';
        out << number_text(summary.seconds);
        if (summary.hypervolume) out << ',' << number_text(*summary.hypervolume);
        if (summary.igd) out << ',' << number_text(*summary.igd);
        out << '\n';
        s.output.check("csv_log", step);
    }

    // Every row is written when its generation is reported; finish() only flushes.
    void finish() { state->output.get().flush(); }

private:
    struct State {
        State(const Solver& ga, detail::Output out, IndicatorReference quality)
            : tally(ga), output(std::move(out)), reference(std::move(quality)), header_written(output.had_lines()) {
            detail::require_indicator_reference(reference, "csv_log");
        }
        RunTally<Solver> tally;
        detail::Output output;
        IndicatorReference reference;
        bool header_written;
    };

    static void write_header(std::ostream& out, const GenerationSummary& summary) {
        out << "generation,evaluations,";
        if (summary.many_objective) {
            out << "front0_size,";
            for (std::size_t k = 0; k < summary.ideal.size(); ++k) out << "ideal_f" << k + 1 << ',';
        } else {
            out << "best,mean,";
        }
        if (summary.feasible >= 0) out << "feasible,";
        out << "seconds";
        if (summary.hypervolume) out << ",hypervolume";
        if (summary.igd) out << ",igd";
        out << '\n';
    }

    std::shared_ptr<State> state;
};

// Writes the members of the first front of `g` as CSV rows:
// [generation,]f1,...,fM[,violation][,x1,...,xN], the x columns being what `gene_values` makes of
// a member's genes (none when it is empty), the violation column there in a generation of a run
// with constraints (one whose feasible_count is counted).
// With `header`, a header line comes first, and a `generation` of 0 or more comes first in each
// row. Used by FrontCsv; call it yourself for a one-off file of last_generation after a run.
template <class Generation, class GeneValues>
void write_front_csv(std::ostream& out, const Generation& g, const GeneValues& gene_values, bool header = true,
                     int generation = -1) {
    if (g.fronts.empty() || g.fronts[0].empty()) return;
    const std::vector<unsigned int>& front = g.fronts[0];
    const bool gene_columns = detail::wants_gene_columns(gene_values);
    const bool constrained = g.feasible_count >= 0;
    if (header) {
        std::vector<std::string> names;
        if (generation >= 0) names.push_back("generation");
        const std::size_t M = g.chromosomes[front[0]].objectives.size();
        for (std::size_t k = 1; k <= M; ++k) names.push_back("f" + std::to_string(k));
        if (constrained) names.push_back("violation");
        if (gene_columns) {
            const std::size_t N = gene_values(g.chromosomes[front[0]].genes).size();
            for (std::size_t k = 1; k <= N; ++k) names.push_back("x" + std::to_string(k));
        }
        for (std::size_t k = 0; k < names.size(); ++k) out << (k == 0 ? "" : ",") << names[k];
        out << '\n';
    }
    for (unsigned int m : front) {
        const char* separator = "";
        if (generation >= 0) {
            out << generation;
            separator = ",";
        }
        for (double v : g.chromosomes[m].objectives) {
            out << separator << number_text(v);
            separator = ",";
        }
        if (constrained) out << separator << number_text(g.chromosomes[m].constraint_violation);
        if (gene_columns)
            for (double v : gene_values(g.chromosomes[m].genes)) out << ',' << number_text(v);
        out << '\n';
    }
}

// The same without gene columns.
template <class Generation>
void write_front_csv(std::ostream& out, const Generation& g) {
    using Genes = decltype(g.chromosomes[0].genes);
    write_front_csv(out, g, std::function<std::vector<double>(const std::decay_t<Genes>&)>{});
}

// NSGA_III: the first front as CSV, one row per member headed generation,f1,...,fM[,x1,...],
// every `every` generations (0: only the last), the generation that reaches generation_max,
// and on finish() the last generation reported if it was not written. All snapshots go to one
// file; the generation column tells them apart.
template <class Solver>
class FrontCsv {
public:
    using Member = typename Solver::thisChromosomeType;
    using Generation = typename Solver::thisGenerationType;
    using Genes = decltype(Member::genes);
    using GeneValues = std::function<std::vector<double>(const Genes&)>;

    FrontCsv(const Solver& ga, std::ostream& out, int every, GeneValues gene_values = {})
        : state(std::make_shared<State>(ga, detail::Output(out), every, std::move(gene_values))) {}
    FrontCsv(const Solver& ga, const std::string& path, int every, GeneValues gene_values = {},
             FileMode mode = FileMode::replace)
        : state(std::make_shared<State>(ga, detail::Output(path, "front_csv", mode), every, std::move(gene_values))) {}

    template <class Third>
    void operator()(int step, const Generation& g, const Third&) {
        State& s = *state;
        if (s.ga->problem_mode != GA_MODE::NSGA_III)
            throw std::runtime_error("front_csv: the solver is not in NSGA_III mode; there is no front to write");
        if (detail::is_due(step, s.every, *s.ga)) {
            write(s, step, g);
            s.pending.reset();
        } else {
            // Kept for finish(): only the first front, which is what gets written.
            s.pending = std::make_unique<Generation>(first_front_of(g));
            s.pending_step = step;
        }
    }

    // Writes the front of the last generation reported if it was not written yet.
    void finish() {
        State& s = *state;
        if (!s.pending) return;
        write(s, s.pending_step, *s.pending);
        s.pending.reset();
    }

private:
    struct State {
        State(const Solver& solver, detail::Output out, int every_k, GeneValues values)
            : ga(&solver),
              output(std::move(out)),
              every(every_k),
              gene_values(std::move(values)),
              header_written(output.had_lines()) {
            detail::require_every(every_k, "front_csv");
        }
        const Solver* ga;
        detail::Output output;
        int every;
        GeneValues gene_values;
        bool header_written;
        std::unique_ptr<Generation> pending;
        int pending_step = 0;
    };

    static Generation first_front_of(const Generation& g) {
        Generation kept;
        kept.feasible_count = g.feasible_count;
        kept.fronts.emplace_back();
        if (g.fronts.empty()) return kept;
        for (unsigned int m : g.fronts[0]) {
            kept.fronts[0].push_back(static_cast<unsigned int>(kept.chromosomes.size()));
            kept.chromosomes.push_back(g.chromosomes[m]);
        }
        return kept;
    }

    static void write(State& s, int step, const Generation& g) {
        if (g.fronts.empty() || g.fronts[0].empty()) return;
        write_front_csv(s.output.get(), g, s.gene_values, !s.header_written, step);
        s.header_written = true;
        s.output.check("front_csv", step);
    }

    std::shared_ptr<State> state;
};

// Calls each callback in turn with the same arguments; a callable for either report slot.
// finish() calls the finish() of those that have one.
template <class... Callbacks>
class Chain {
public:
    explicit Chain(Callbacks... callbacks) : parts(std::move(callbacks)...) {}

    template <class Generation, class Third>
    void operator()(int step, const Generation& g, const Third& third) {
        std::apply([&](auto&... part) { (part(step, g, third), ...); }, parts);
    }

    void finish() {
        std::apply([](auto&... part) { (finish_one(part), ...); }, parts);
    }

private:
    template <class Part>
    static void finish_one(Part& part) {
        if constexpr (detail::has_finish<Part>::value) part.finish();
    }

    std::tuple<Callbacks...> parts;
};

template <class Solver>
ProgressTable<Solver> progress_table(const Solver& ga, std::ostream& out, int every = 1,
                                     IndicatorReference reference = {}) {
    return ProgressTable<Solver>(ga, out, every, std::move(reference));
}

template <class Solver>
CsvLog<Solver> csv_log(const Solver& ga, std::ostream& out, IndicatorReference reference = {}) {
    return CsvLog<Solver>(ga, out, std::move(reference));
}

template <class Solver>
CsvLog<Solver> csv_log(const Solver& ga, const std::string& path, IndicatorReference reference = {}) {
    return CsvLog<Solver>(ga, path, std::move(reference));
}

// The same, replacing the file or appending to it (a resumed run: FileMode::append).
template <class Solver>
CsvLog<Solver> csv_log(const Solver& ga, const std::string& path, FileMode mode, IndicatorReference reference = {}) {
    return CsvLog<Solver>(ga, path, std::move(reference), mode);
}

template <class Solver>
FrontCsv<Solver> front_csv(const Solver& ga, std::ostream& out, int every,
                           typename FrontCsv<Solver>::GeneValues gene_values = {}) {
    return FrontCsv<Solver>(ga, out, every, std::move(gene_values));
}

template <class Solver>
FrontCsv<Solver> front_csv(const Solver& ga, const std::string& path, int every,
                           typename FrontCsv<Solver>::GeneValues gene_values = {}) {
    return FrontCsv<Solver>(ga, path, every, std::move(gene_values));
}

// The same, replacing the file or appending to it (a resumed run: FileMode::append).
template <class Solver>
FrontCsv<Solver> front_csv(const Solver& ga, const std::string& path, int every, FileMode mode,
                           typename FrontCsv<Solver>::GeneValues gene_values = {}) {
    return FrontCsv<Solver>(ga, path, every, std::move(gene_values), mode);
}

template <class... Callbacks>
Chain<std::decay_t<Callbacks>...> chain(Callbacks&&... callbacks) {
    return Chain<std::decay_t<Callbacks>...>(std::forward<Callbacks>(callbacks)...);
}

}  // namespace reports
}  // namespace EA

#endif
