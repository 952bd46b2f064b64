// libFuzzer target: the input bytes become one whole solver run, with every setting drawn
// from its valid range and a little beyond, and with callbacks that misbehave on purpose
// (rejections, exceptions, NaN and infinite costs, objective vectors that change length,
// reductions that shrink, stop requests raised and cleared again from inside callbacks and
// between steps, a refresh that flips the request like a momentary button, empty slots,
// constraint violations that are negative, NaN, infinite or huge), and with the stops beyond
// the classic ones and the tournament set from their valid ranges and beyond.
//
// A run must end in one of two ways: a stop reason, or one of the exceptions the engine
// documents. Anything else aborts, so that libFuzzer keeps the input:
// - an undocumented exception, or a documented internal guard firing where it should not;
// - a generation the caller can see (reported, or left in last_generation after a stop or an
//   exception) that breaks the engine's invariants: a placeholder that was never evaluated, a
//   ranking or best index that does not match its members.
//
// Set EA_FUZZ_TRACE=1 to have the decoded run printed to stderr, for turning a finding into
// a regression test.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <ea/genetic.hpp>
#include <ea/serialization.hpp>

#include "fuzz_support.hpp"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

struct Cost {
    double value = 0.0;
    // Set by the evaluator only: a member without it was never accepted (a placeholder).
    bool evaluated = false;
};

using Genes = std::vector<double>;
// The solver, with the decision of adaptive_threads open to the plan.
struct Solver : EA::Genetic<Genes, Cost> {
    using EA::Genetic<Genes, Cost>::thread_use;
};
using Chromosome = Solver::thisChromosomeType;
using Generation = Solver::thisGenerationType;
using Rnd01 = std::function<double(void)>;

// The exception our callbacks throw on purpose; it must reach the caller unchanged.
struct CallbackFault : std::exception {
    const char* what() const noexcept override { return "callback fault"; }
};

using ea_fuzz::check;
using ea_fuzz::finding;
using ea_fuzz::tracing;

// Swallows everything written to it. It keeps no state, so worker threads printing verbose
// lines at the same time do not race on it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class SilencedCout {
public:
    SilencedCout() : previous(std::cout.rdbuf(&sink)) {}
    ~SilencedCout() { std::cout.rdbuf(previous); }
    SilencedCout(const SilencedCout&) = delete;
    SilencedCout& operator=(const SilencedCout&) = delete;

private:
    NullBuffer sink;
    std::streambuf* previous;
};

// ---- the decoded run ---------------------------------------------------------------------

enum Slot : int {
    NoSlot,
    InitGenes,
    Eval,
    Crossover,
    Mutate,
    Shrink,
    SOCost,
    MOObjectives,
    Reduction,
    IGATotal,
    Report,
    Refresh,
    Violation,
    SlotCount
};

const char* slot_name(int slot) {
    static const char* const names[] = {"none",       "init_genes", "eval",          "crossover",
                                        "mutate",     "shrink",     "SO cost",       "MO objectives",
                                        "reduction",  "IGA total",  "report",        "custom_refresh",
                                        "violation"};
    return slot >= 0 && slot < SlotCount ? names[slot] : "?";
}

// How a cost (or an objective component) is spoiled.
enum class Spoil : int { None, NaNEvery, InfEvery, MinusInfEvery, AllNaN, Constant, Coarse, Table, Count };

enum class ReductionKind : int { Empty, Identity, FirstTwo, AlwaysEmpty, ShorterFromK, ShorterOnceAtK, Sum, Count };

enum class Driver : int { Solve, StepwiseWithResume, SolveTwice, CheckpointMidRun, Count };

// The constraint violation: none (the slot empty), a smooth one (infeasible below x = 0.3),
// every member infeasible, or values from the table (negative, NaN, infinite and huge ones
// among them, which the engine refuses).
enum class ViolationKind : int { None, Smooth, AllInfeasible, Table, Count };

// What check_settings sees: all slots right, or one required slot left empty, or one
// forbidden slot set.
enum class SlotFault : int { None, NoShrinkScale, DropRequired, SetForbidden, Count };

struct Plan {
    int mode = 0;
    unsigned population = 10;
    int elite_count = 2;
    double crossover_fraction = 0.7;
    double mutation_rate = 0.1;
    int generation_max = 5;
    int average_stall_max = 10;
    int best_stall_max = 10;
    double tol_stall_average = 1e-4;
    double tol_stall_best = 1e-6;
    int N_threads = 1;
    bool multi_threading = false;
    bool dynamic_threading = false;
    long idle_delay_us = 0;
    bool use_quick_sort = true;
    bool reusable_workers = false;
    bool repeatable_threading = false;
    double extreme_point_tolerance = 0.0;
    int normalization_method = 0;  // cast to EA::NormalizationMethod, values outside it included
    double relative_extreme_point_tolerance = 0.03;
    bool random_niche_ties = false;
    bool recommended = false;    // use_recommended_settings() first, the plan's thread count after it
    bool adaptive_threads = false;
    int forced_workers = -1;     // adaptive_threads: the decision forced, or (-1) measured
    bool enable_reference_vectors = true;
    unsigned reference_vector_divisions = 0;
    bool verbose = false;
    std::vector<double> user_solutions;

    unsigned reject_period = 1;  // reject when (call % period) < reject_count
    unsigned reject_count = 0;
    int throw_slot = NoSlot;
    unsigned throw_at = 0;
    int stop_slot = NoSlot;
    unsigned stop_at = 0;
    Spoil cost_spoil = Spoil::None;
    unsigned spoil_period = 1;
    std::vector<double> value_table;
    unsigned n_objectives = 2;
    unsigned length_change_at = 0;  // 0: never
    unsigned changed_length = 2;
    bool length_change_sticks = false;
    ReductionKind reduction = ReductionKind::Empty;
    unsigned reduction_short_at = 0;
    unsigned iga_drop_at = 0;  // the IGA cost callback removes a member at this call
    SlotFault slot_fault = SlotFault::None;
    int slot_fault_which = 0;
    Driver driver = Driver::Solve;
    unsigned resumes = 0;
    unsigned second_population = 0;
    unsigned second_divisions = 0;
    unsigned tries_per_place_max = 0;
    int clear_slot = NoSlot;  // the call of this slot clears the stop request again
    unsigned clear_at = 0;
    bool refresh_flips = false;  // every custom_refresh call flips the request
    unsigned raise_before_step = 0;  // stepwise driver: raised before this step (0: never) ...
    unsigned clear_before_step = 0;  // ... and cleared before this one, without counting a resume
    ViolationKind violation = ViolationKind::None;
    std::vector<double> violation_table;
    double stop_at_cost = nan_value;
    double time_budget_seconds = 0.0;
    unsigned long long evaluation_budget = 0;
    unsigned tournament_size = 0;
    bool tournament_with_replacement = true;
    unsigned violation_throw_at = 0;  // the violation callback throws at this call (0: never)
};

// Ranking ranges of 256 entries and more take another path through the quicksort's scans;
// only a population above 128 merges into generations that large.
constexpr unsigned large_population_from = 129;

// The slots a plan's throw, stop and clear may name: those that existed when the corpus was
// first grown (Refresh the last), so that its inputs keep their meaning.
static_assert(Refresh + 1 == Violation, "the slots named by bytes come first");

// Every field of the plan takes one byte, so that a mutation of one byte changes one field.
double unit_byte(FuzzedDataProvider& in) { return in.ConsumeIntegral<std::uint8_t>() / 256.0; }

double pick_fraction(FuzzedDataProvider& in) {
    static const double table[] = {0.0,   1.0,   0.5,   0.8,  0.25, 0.1,       0.05,     0.7,
                                   std::nextafter(1.0, 2.0), -0.0, -std::numeric_limits<double>::denorm_min(),
                                   -0.5,  1.5,   nan_value, inf_value, -inf_value, 1e-300, 0.4};
    constexpr std::size_t n = sizeof(table) / sizeof(table[0]);
    const auto i = in.ConsumeIntegralInRange<std::size_t>(0, n);
    return i < n ? table[i] : unit_byte(in);
}

double pick_tolerance(FuzzedDataProvider& in) {
    static const double table[] = {1e-4, 1e-6, 0.0, 1.0, inf_value, nan_value, -1.0, 1e300};
    return table[in.ConsumeIntegralInRange<std::size_t>(0, sizeof(table) / sizeof(table[0]) - 1)];
}

double pick_value(FuzzedDataProvider& in) {
    static const double table[] = {0.0, 1.0, 2.0, 3.0, -1.0, 0.5, nan_value, inf_value, -inf_value, 1e300, -0.0, 0.25};
    return table[in.ConsumeIntegralInRange<std::size_t>(0, sizeof(table) / sizeof(table[0]) - 1)];
}

Plan decode(FuzzedDataProvider& in) {
    Plan p;
    p.mode = in.ConsumeIntegralInRange<int>(0, 3);
    p.population = in.ConsumeIntegralInRange<unsigned>(0, 64);
    p.elite_count = in.ConsumeIntegralInRange<int>(-2, 70);
    p.crossover_fraction = pick_fraction(in);
    p.mutation_rate = pick_fraction(in);
    p.generation_max = in.ConsumeIntegralInRange<int>(0, 20);
    p.average_stall_max = in.ConsumeIntegralInRange<int>(-1, 12);
    p.best_stall_max = in.ConsumeIntegralInRange<int>(-1, 12);
    p.tol_stall_average = pick_tolerance(in);
    p.tol_stall_best = pick_tolerance(in);
    p.N_threads = in.ConsumeIntegralInRange<int>(0, 6);
    p.multi_threading = in.ConsumeBool();
    p.dynamic_threading = in.ConsumeBool();
    p.idle_delay_us = in.ConsumeIntegralInRange<long>(0, 2);
    p.use_quick_sort = in.ConsumeBool();
    p.enable_reference_vectors = in.ConsumeBool();
    p.reference_vector_divisions = in.ConsumeIntegralInRange<unsigned>(0, 6);
    p.verbose = in.ConsumeBool();
    const auto n_user = in.ConsumeIntegralInRange<unsigned>(0, 8);
    for (unsigned i = 0; i < n_user; ++i) p.user_solutions.push_back(unit_byte(in));

    p.reject_period = in.ConsumeIntegralInRange<unsigned>(1, 8);
    p.reject_count = in.ConsumeIntegralInRange<unsigned>(0, p.reject_period - 1);
    p.throw_slot = in.ConsumeIntegralInRange<int>(0, Refresh);
    p.throw_at = in.ConsumeIntegralInRange<unsigned>(1, 80);
    p.stop_slot = in.ConsumeIntegralInRange<int>(0, Refresh);
    p.stop_at = in.ConsumeIntegralInRange<unsigned>(1, 80);
    p.cost_spoil = static_cast<Spoil>(in.ConsumeIntegralInRange<int>(0, int(Spoil::Count) - 1));
    p.spoil_period = in.ConsumeIntegralInRange<unsigned>(1, 7);
    const auto n_table = in.ConsumeIntegralInRange<unsigned>(1, 16);
    for (unsigned i = 0; i < n_table; ++i) p.value_table.push_back(pick_value(in));
    p.n_objectives = in.ConsumeIntegralInRange<unsigned>(1, 4);
    p.length_change_at = in.ConsumeIntegralInRange<unsigned>(0, 80);
    p.changed_length = in.ConsumeIntegralInRange<unsigned>(0, 5);
    p.length_change_sticks = in.ConsumeBool();
    p.reduction = static_cast<ReductionKind>(in.ConsumeIntegralInRange<int>(0, int(ReductionKind::Count) - 1));
    p.reduction_short_at = in.ConsumeIntegralInRange<unsigned>(1, 120);
    p.iga_drop_at = in.ConsumeIntegralInRange<unsigned>(0, 12);
    p.slot_fault = static_cast<SlotFault>(in.ConsumeIntegralInRange<int>(0, int(SlotFault::Count) - 1));
    p.slot_fault_which = in.ConsumeIntegralInRange<int>(0, 7);
    p.driver = static_cast<Driver>(in.ConsumeIntegralInRange<int>(0, int(Driver::Count) - 1));
    p.resumes = in.ConsumeIntegralInRange<unsigned>(0, 3);
    p.second_population = in.ConsumeIntegralInRange<unsigned>(1, 40);
    p.second_divisions = in.ConsumeIntegralInRange<unsigned>(0, 6);
    p.tries_per_place_max = in.ConsumeIntegralInRange<unsigned>(0, 6);
    p.clear_slot = in.ConsumeIntegralInRange<int>(0, Refresh);
    p.clear_at = in.ConsumeIntegralInRange<unsigned>(1, 80);
    p.refresh_flips = in.ConsumeBool();
    p.raise_before_step = in.ConsumeIntegralInRange<unsigned>(0, 8);
    p.clear_before_step = in.ConsumeIntegralInRange<unsigned>(0, 8);

    const auto boost = in.ConsumeIntegral<std::uint8_t>();
    // Read last, so that the inputs found before these settings existed keep their meaning.
    p.reusable_workers = in.ConsumeBool();
    p.repeatable_threading = in.ConsumeBool();
    {
        // Off, the example's value, a large one, and the values the settings check refuses.
        static const double tolerances[] = {0.0, 1e-3, 0.5, -1.0, std::numeric_limits<double>::quiet_NaN()};
        p.extreme_point_tolerance = tolerances[in.ConsumeIntegralInRange<int>(0, 4)];
    }
    {
        // Classic, UnitFree and a value outside the enumeration; the relative tolerance at its
        // default, small, off, large, and the values the settings check refuses.
        static const int methods[] = {0, 1, 1, 2};
        p.normalization_method = methods[in.ConsumeIntegralInRange<int>(0, 3)];
        static const double relative[] = {0.03, 1e-3, 0.0, 0.5, 1.0, -1e-3, std::numeric_limits<double>::quiet_NaN()};
        p.relative_extreme_point_tolerance = relative[in.ConsumeIntegralInRange<int>(0, 6)];
        p.random_niche_ties = in.ConsumeBool();
    }
    p.recommended = in.ConsumeBool();
    p.adaptive_threads = in.ConsumeBool();
    p.forced_workers = in.ConsumeIntegralInRange<int>(-1, 6);
    p.violation = static_cast<ViolationKind>(in.ConsumeIntegralInRange<int>(0, int(ViolationKind::Count) - 1));
    {
        static const double violations[] = {0.0, 0.0, 0.5, 1.0, 1e-300, 1e300, 0.5, -0.0,
                                            -1.0, nan_value, inf_value, 2.0};
        const auto n_violations = in.ConsumeIntegralInRange<unsigned>(1, 8);
        for (unsigned i = 0; i < n_violations; ++i)
            p.violation_table.push_back(violations[in.ConsumeIntegralInRange<int>(0, 11)]);
        // Off, targets met early or late or never, and the values the settings check refuses.
        static const double targets[] = {nan_value, 0.1, 0.5, -1.0, 1e300, inf_value, -inf_value};
        p.stop_at_cost = targets[in.ConsumeIntegralInRange<int>(0, 6)];
        static const double seconds[] = {0.0, 0.0, 1e-9, 30.0, -1.0, nan_value, inf_value};
        p.time_budget_seconds = seconds[in.ConsumeIntegralInRange<int>(0, 6)];
        static const unsigned long long evaluations[] = {0, 0, 1, 25, 200};
        p.evaluation_budget = evaluations[in.ConsumeIntegralInRange<int>(0, 4)];
        static const unsigned sizes[] = {0, 0, 1, 2, 3, 7, 64, 200};
        p.tournament_size = sizes[in.ConsumeIntegralInRange<int>(0, 7)];
        p.tournament_with_replacement = in.ConsumeBool();
        p.violation_throw_at = in.ConsumeIntegralInRange<unsigned>(0, 80);
    }
    // Thread starts are expensive here: runs with worker threads stay small. A large
    // population is for runs on the calling thread only, and for a few generations.
    const bool threaded = (p.multi_threading || p.recommended) && p.N_threads > 1 && p.mode != 1;
    if (!threaded && boost >= 192) {
        p.population = large_population_from + 4u * (boost - 192u);
        if (p.generation_max > 3) p.generation_max = 3;
    }
    if (threaded) {
        if (p.population > 24) p.population = 24;
        if (p.generation_max > 8) p.generation_max = 8;
        if (p.second_population > 24) p.second_population = 24;
    }
    return p;
}

void trace(const Plan& p) {
    std::fprintf(stderr,
                 "mode %d population %u elite_count %d crossover_fraction %g mutation_rate %g generation_max %d\n"
                 "average_stall_max %d best_stall_max %d tol_stall_average %g tol_stall_best %g\n"
                 "N_threads %d multi_threading %d dynamic_threading %d idle_delay_us %ld use_quick_sort %d\n"
                 "enable_reference_vectors %d reference_vector_divisions %u verbose %d user_solutions %zu\n"
                 "reject %u of %u, throw in %s at %u, stop in %s at %u\n"
                 "cost spoil %d every %u, table of %zu, objectives %u (length %u at call %u%s), reduction %d "
                 "short at %u, IGA drop at %u\n"
                 "slot fault %d (%d), driver %d, resumes %u, second run: population %u divisions %u\n"
                 "tries_per_place_max %u, clear in %s at %u, refresh flips %d, raise before step %u, "
                 "clear before step %u\n",
                 p.mode, p.population, p.elite_count, p.crossover_fraction, p.mutation_rate, p.generation_max,
                 p.average_stall_max, p.best_stall_max, p.tol_stall_average, p.tol_stall_best, p.N_threads,
                 p.multi_threading, p.dynamic_threading, p.idle_delay_us, p.use_quick_sort,
                 p.enable_reference_vectors, p.reference_vector_divisions, p.verbose, p.user_solutions.size(),
                 p.reject_count, p.reject_period, slot_name(p.throw_slot), p.throw_at, slot_name(p.stop_slot),
                 p.stop_at, int(p.cost_spoil), p.spoil_period, p.value_table.size(), p.n_objectives,
                 p.changed_length, p.length_change_at, p.length_change_sticks ? ", sticks" : "",
                 int(p.reduction), p.reduction_short_at, p.iga_drop_at, int(p.slot_fault), p.slot_fault_which,
                 int(p.driver), p.resumes, p.second_population, p.second_divisions, p.tries_per_place_max,
                 slot_name(p.clear_slot), p.clear_at, p.refresh_flips, p.raise_before_step, p.clear_before_step);
    std::fprintf(stderr, "reusable_workers %d repeatable_threading %d extreme_point_tolerance %g\n",
                 p.reusable_workers, p.repeatable_threading, p.extreme_point_tolerance);
    std::fprintf(stderr, "normalization_method %d relative_extreme_point_tolerance %g random_niche_ties %d\n",
                 p.normalization_method, p.relative_extreme_point_tolerance, p.random_niche_ties);
    std::fprintf(stderr, "recommended %d adaptive_threads %d forced_workers %d\n", p.recommended,
                 p.adaptive_threads, p.forced_workers);
    std::fprintf(stderr,
                 "violation %d (table of %zu), stop_at_cost %g time_budget_seconds %g evaluation_budget %llu "
                 "tournament_size %u with replacement %d\n",
                 int(p.violation), p.violation_table.size(), p.stop_at_cost, p.time_budget_seconds,
                 p.evaluation_budget, p.tournament_size, p.tournament_with_replacement);
    std::fprintf(stderr, "value table:");
    for (double v : p.value_table) std::fprintf(stderr, " %g", v);
    std::fprintf(stderr, "\n");
}

// ---- the reference ranking ---------------------------------------------------------------

// The index quicksort as documented, written out independently of the engine: first entry as
// pivot, entries not above it to its left, recursion into the left part and a loop over the
// right part. NaN counts as above every number and equal to NaN. The engine's sort must give
// exactly this order, ties included.
bool not_above(double a, double x) {
    if (std::isnan(x)) return true;
    if (std::isnan(a)) return false;
    return a <= x;
}

// With constraints: by violation first, then (feasible members only) by cost: the feasibility
// rules. Without them every violation is 0, and this is the order by cost.
struct RankKey {
    double violation;
    double cost;
};

bool not_above(const RankKey& a, const RankKey& x) {
    return a.violation < x.violation || (a.violation == x.violation && not_above(a.cost, x.cost));
}

RankKey rank_key(const Chromosome& X) {
    return {X.constraint_violation, X.constraint_violation == 0.0 ? X.total_cost : 0.0};
}

void reference_quicksort(std::vector<int>& order, const std::vector<RankKey>& key, int left, int right) {
    const auto c = [&](int position) { return key[std::size_t(order[std::size_t(position)])]; };
    while (left < right) {
        const RankKey x = c(left);
        int l = left;
        int r = right;
        while (l < r) {
            while (l < right && not_above(c(l), x)) ++l;
            while (r >= left && !not_above(c(r), x)) --r;
            if (l < r) std::swap(order[std::size_t(l)], order[std::size_t(r)]);
        }
        std::swap(order[std::size_t(left)], order[std::size_t(r)]);
        reference_quicksort(order, key, left, r - 1);
        left = r + 1;
    }
}

std::vector<int> reference_ranking(const Generation& g) {
    std::vector<RankKey> key;
    for (const auto& X : g.chromosomes) key.push_back(rank_key(X));
    std::vector<int> order(key.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    reference_quicksort(order, key, 0, int(order.size()) - 1);
    return order;
}

// ---- the misbehaving callbacks -----------------------------------------------------------

double gene_of(const Genes& genes) { return genes.empty() ? 0.0 : genes[0]; }

class Run {
public:
    explicit Run(const Plan& plan) : plan(plan) {}

    // Counts one call of `slot` and does what the plan says for that call: ask for a stop,
    // throw. Returns the 1-based number of the call.
    unsigned enter(Slot slot) {
        const unsigned call = ++calls[slot];
        if (plan.stop_slot == slot && call == plan.stop_at) raise_stop();
        if (plan.clear_slot == slot && call == plan.clear_at) ga->user_request_stop = false;
        if (slot == Refresh && plan.refresh_flips) {
            if (ga->user_request_stop)
                ga->user_request_stop = false;
            else
                raise_stop();
        }
        if (plan.throw_slot == slot && call == plan.throw_at) {
            threw = true;
            throw CallbackFault{};
        }
        return call;
    }

    void raise_stop() {
        stop_requested_by_us = true;
        ever_stopped = true;
        ga->user_request_stop = true;
    }

    bool accept(unsigned call) const {
        return (call % plan.reject_period) >= plan.reject_count;
    }

    double spoiled(double clean, unsigned call) const {
        const bool hit = call % plan.spoil_period == 0;
        switch (plan.cost_spoil) {
            case Spoil::None: return clean;
            case Spoil::NaNEvery: return hit ? nan_value : clean;
            case Spoil::InfEvery: return hit ? inf_value : clean;
            case Spoil::MinusInfEvery: return hit ? -inf_value : clean;
            case Spoil::AllNaN: return nan_value;
            case Spoil::Constant: return 1.0;
            case Spoil::Coarse: return std::floor(clean * 4.0) / 4.0;
            case Spoil::Table: return plan.value_table[call % plan.value_table.size()];
            case Spoil::Count: break;
        }
        return clean;
    }

    std::vector<double> objectives_of(const Chromosome& X, unsigned call) {
        unsigned length = plan.n_objectives;
        if (plan.length_change_at != 0 &&
            (call == plan.length_change_at || (plan.length_change_sticks && call > plan.length_change_at)))
            length = plan.changed_length;
        const double x = gene_of(X.genes);
        std::vector<double> objectives(length);
        for (unsigned j = 0; j < length; ++j) {
            double clean;
            switch (j % 4) {
                case 0: clean = x; break;
                case 1: clean = 1.0 - x; break;
                case 2: clean = (x - 0.5) * (x - 0.5); break;
                default: clean = std::fabs(std::sin(7.0 * x)); break;
            }
            objectives[j] = plan.cost_spoil == Spoil::Table
                                ? plan.value_table[(call * length + j) % plan.value_table.size()]
                                : spoiled(clean, call + j);
        }
        return objectives;
    }

    double violation_of(const Chromosome& X, unsigned call) const {
        switch (plan.violation) {
            case ViolationKind::Smooth: return std::max(0.0, 0.3 - gene_of(X.genes));
            case ViolationKind::AllInfeasible: return 1.5 - gene_of(X.genes);
            case ViolationKind::Table: return plan.violation_table[call % plan.violation_table.size()];
            case ViolationKind::None:
            case ViolationKind::Count: break;
        }
        return 0.0;
    }

    // Whether the table gives values the engine refuses.
    bool bad_violations() const {
        if (plan.violation != ViolationKind::Table) return false;
        for (double v : plan.violation_table)
            if (!(std::isfinite(v) && v >= 0.0)) return true;
        return false;
    }

    std::vector<double> reduce(const std::vector<double>& objectives, unsigned call) const {
        switch (plan.reduction) {
            case ReductionKind::Empty:
            case ReductionKind::Identity: return objectives;
            case ReductionKind::FirstTwo:
                return std::vector<double>(objectives.begin(),
                                           objectives.begin() + std::min<std::size_t>(2, objectives.size()));
            case ReductionKind::AlwaysEmpty: return {};
            case ReductionKind::ShorterFromK:
            case ReductionKind::ShorterOnceAtK: {
                std::vector<double> reduced = objectives;
                const bool shorter = plan.reduction == ReductionKind::ShorterFromK ? call >= plan.reduction_short_at
                                                                                   : call == plan.reduction_short_at;
                if (shorter && !reduced.empty()) reduced.pop_back();
                return reduced;
            }
            case ReductionKind::Sum: {
                double sum = 0.0;
                for (double v : objectives) sum += v;
                return {sum};
            }
            case ReductionKind::Count: break;
        }
        return objectives;
    }

    void configure(Solver& solver) {
        ga = &solver;
        Solver& s = solver;
        const int mode = plan.mode;
        s.problem_mode = static_cast<EA::GA_MODE>(mode == 3 ? 7 : mode);
        s.population = plan.population;
        s.elite_count = plan.elite_count;
        s.crossover_fraction = plan.crossover_fraction;
        s.mutation_rate = plan.mutation_rate;
        s.generation_max = plan.generation_max;
        s.average_stall_max = plan.average_stall_max;
        s.best_stall_max = plan.best_stall_max;
        s.tol_stall_average = plan.tol_stall_average;
        s.tol_stall_best = plan.tol_stall_best;
        s.N_threads = plan.N_threads;
        s.multi_threading = plan.multi_threading;
        s.dynamic_threading = plan.dynamic_threading;
        s.idle_delay_us = plan.idle_delay_us;
        s.use_quick_sort = plan.use_quick_sort;
        s.reusable_workers = plan.reusable_workers;
        s.repeatable_threading = plan.repeatable_threading;
        s.adaptive_threads = plan.adaptive_threads;
        s.thread_use().force_workers(plan.forced_workers);
        if (plan.recommended) {
            // The plan's thread count wins, as a setting assigned after the call does.
            s.use_recommended_settings();
            s.N_threads = plan.N_threads;
        }
        s.extreme_point_tolerance = plan.extreme_point_tolerance;
        s.normalization_method = static_cast<EA::NormalizationMethod>(plan.normalization_method);
        s.relative_extreme_point_tolerance = plan.relative_extreme_point_tolerance;
        s.random_niche_ties = plan.random_niche_ties;
        s.enable_reference_vectors = plan.enable_reference_vectors;
        s.reference_vector_divisions = plan.reference_vector_divisions;
        s.verbose = plan.verbose;
        s.tries_per_place_max = plan.tries_per_place_max;
        s.stop_at_cost = plan.stop_at_cost;
        s.time_budget_seconds = plan.time_budget_seconds;
        s.evaluation_budget = plan.evaluation_budget;
        s.tournament_size = plan.tournament_size;
        s.tournament_with_replacement = plan.tournament_with_replacement;
        if (plan.violation != ViolationKind::None)
            s.calculate_constraint_violation = [this](const Chromosome& X) {
                const unsigned call = enter(Violation);
                if (call == plan.violation_throw_at) {
                    threw = true;
                    throw CallbackFault{};
                }
                return violation_of(X, call);
            };
        s.user_initial_solutions.clear();
        for (double v : plan.user_solutions) s.user_initial_solutions.push_back({v});
        s.reseed(0x5eed);

        s.init_genes = [this](Genes& genes, const Rnd01& rnd01) {
            enter(InitGenes);
            genes = {rnd01()};
        };
        s.crossover = [this](const Genes& a, const Genes& b, const Rnd01& rnd01) {
            enter(Crossover);
            const double t = rnd01();
            return Genes{t * gene_of(a) + (1.0 - t) * gene_of(b)};
        };
        s.mutate = [this](const Genes& genes, const Rnd01& rnd01, double scale) {
            enter(Mutate);
            return Genes{std::fmod(std::fabs(gene_of(genes) + 0.1 * scale * rnd01()), 1.0)};
        };
        s.get_shrink_scale = [this](int n_generation, const Rnd01& rnd01) {
            enter(Shrink);
            return Solver::default_shrink_scale(n_generation, rnd01);
        };
        s.custom_refresh = [this] { enter(Refresh); };

        const auto evaluate = [this](const Genes& genes, Cost& cost) {
            const unsigned call = enter(Eval);
            cost.value = gene_of(genes);
            cost.evaluated = true;
            return accept(call);
        };
        const auto so_report = [this](int step, const Generation& g, const Genes& best_genes) {
            enter(Report);
            ++reports;
            check(step == ga->generation_step, "the report's generation number is not generation_step");
            check_single_objective(g, "reported generation " + std::to_string(step));
            check(g.best_chromosome_index >= 0 && std::size_t(g.best_chromosome_index) < g.chromosomes.size() &&
                      g.chromosomes[std::size_t(g.best_chromosome_index)].genes == best_genes,
                  "the report's best genes are not those of best_chromosome_index");
        };
        const auto mo_report = [this](int step, const Generation& g, const std::vector<unsigned>& first_front) {
            enter(Report);
            ++reports;
            check(step == ga->generation_step, "the report's generation number is not generation_step");
            check_many_objective(g, "reported generation " + std::to_string(step));
            check(!g.fronts.empty() && first_front == g.fronts[0], "the report's front is not fronts[0]");
        };

        if (mode == 1) {
            s.eval_solution_IGA = [evaluate](const Genes& genes, Cost& cost, const Generation&) {
                return evaluate(genes, cost);
            };
            s.calculate_IGA_total_fitness = [this](Generation& g) {
                const unsigned call = enter(IGATotal);
                unsigned member = 0;
                for (auto& X : g.chromosomes) X.total_cost = spoiled(X.middle_costs.value, call + member++);
                // A callback that meddles with the generation it was handed.
                if (plan.iga_drop_at != 0 && call == plan.iga_drop_at && !g.chromosomes.empty())
                    g.chromosomes.pop_back();
            };
            s.SO_report_generation = so_report;
        } else if (mode == 2) {
            s.eval_solution = evaluate;
            s.calculate_MO_objectives = [this](Chromosome& X) { return objectives_of(X, enter(MOObjectives)); };
            if (plan.reduction != ReductionKind::Empty)
                s.distribution_objective_reductions = [this](const std::vector<double>& objectives) {
                    return reduce(objectives, enter(Reduction));
                };
            s.MO_report_generation = mo_report;
        } else {
            s.eval_solution = evaluate;
            s.calculate_SO_total_fitness = [this](const Chromosome& X) {
                const unsigned call = enter(SOCost);
                return spoiled(X.middle_costs.value, call);
            };
            s.SO_report_generation = so_report;
        }
        apply_slot_fault(s);
    }

    void apply_slot_fault(Solver& s) {
        switch (plan.slot_fault) {
            case SlotFault::None:
            case SlotFault::Count: return;
            case SlotFault::NoShrinkScale: s.get_shrink_scale = nullptr; return;
            case SlotFault::DropRequired:
                switch (plan.slot_fault_which) {
                    case 0: s.init_genes = nullptr; return;
                    case 1: s.mutate = nullptr; return;
                    case 2: s.crossover = nullptr; return;
                    case 3: s.eval_solution = nullptr; s.eval_solution_IGA = nullptr; return;
                    case 4: s.SO_report_generation = nullptr; s.MO_report_generation = nullptr; return;
                    case 5: s.calculate_SO_total_fitness = nullptr; return;
                    case 6: s.calculate_MO_objectives = nullptr; return;
                    default: s.calculate_IGA_total_fitness = nullptr; return;
                }
            case SlotFault::SetForbidden: {
                // Only a slot that the mode forbids; replacing one it uses would be no fault.
                const int m = plan.mode;
                switch (plan.slot_fault_which) {
                    case 0:
                        if (m == 1) s.eval_solution = [](const Genes&, Cost&) { return true; };
                        return;
                    case 1:
                        if (m != 1) s.eval_solution_IGA = [](const Genes&, Cost&, const Generation&) { return true; };
                        return;
                    case 2:
                        if (m != 0) s.calculate_SO_total_fitness = [](const Chromosome&) { return 0.0; };
                        return;
                    case 3:
                        if (m != 2)
                            s.calculate_MO_objectives = [](Chromosome&) { return std::vector<double>{0.0, 1.0}; };
                        return;
                    case 4:
                        if (m != 2)
                            s.distribution_objective_reductions = [](const std::vector<double>& v) { return v; };
                        return;
                    case 5:
                        if (m != 2)
                            s.MO_report_generation = [](int, const Generation&, const std::vector<unsigned>&) {};
                        return;
                    case 6:
                        if (m == 2) s.SO_report_generation = [](int, const Generation&, const Genes&) {};
                        return;
                    default:
                        if (m != 1) s.calculate_IGA_total_fitness = [](Generation&) {};
                        return;
                }
            }
        }
    }

    // ---- invariants of a finished generation ---------------------------------------------

    // `exact_population` is off where the generation may come from a run with another population
    // (the second run of a solver that failed before its first generation became last_generation).
    void check_members(const Generation& g, const std::string& where, bool exact_population = true) {
        check(!exact_population || g.chromosomes.size() == ga->population,
              where + ": " + std::to_string(g.chromosomes.size()) + " members, population is " +
                  std::to_string(ga->population));
        for (std::size_t i = 0; i < g.chromosomes.size(); ++i)
            check(g.chromosomes[i].middle_costs.evaluated,
                  where + ": member " + std::to_string(i) + " was never evaluated (a placeholder)");
        const auto& chances = g.selection_chance_cumulative;
        check(chances.size() == g.chromosomes.size(), where + ": selection table does not match the members");
        double previous = 0.0;
        for (double c : chances) {
            check(c > previous && c <= 1.0, where + ": selection table does not rise inside (0, 1]");
            previous = c;
        }
        check(chances.empty() || chances.back() == 1.0, where + ": selection table does not end at 1.0");
    }

    void check_single_objective(const Generation& g, const std::string& where, bool exact_population = true) {
        check_members(g, where, exact_population);
        const std::size_t n = g.chromosomes.size();
        const auto cost = [&](std::size_t i) { return g.chromosomes[i].total_cost; };
        check(g.sorted_indices.size() == n, where + ": sorted_indices has the wrong length");
        std::vector<char> seen(n, 0);
        for (int m : g.sorted_indices) {
            check(m >= 0 && std::size_t(m) < n && !seen[std::size_t(m)], where + ": sorted_indices is no permutation");
            seen[std::size_t(m)] = 1;
        }
        // Ascending cost, NaN after every number (with constraints: the feasibility rules).
        for (std::size_t i = 1; i < n; ++i) {
            const Chromosome& a = g.chromosomes[std::size_t(g.sorted_indices[i - 1])];
            const Chromosome& b = g.chromosomes[std::size_t(g.sorted_indices[i])];
            check(not_above(rank_key(a), rank_key(b)), where + ": sorted_indices is not in cost order");
        }
        if (ga->use_quick_sort)
            check(g.sorted_indices == reference_ranking(g), where + ": the quicksort's order differs from the reference");
        const int best = g.best_chromosome_index;
        check(best >= 0 && std::size_t(best) < n, where + ": best_chromosome_index outside the members");
        const double best_cost = cost(std::size_t(best));
        check(best_cost == g.best_total_cost || (std::isnan(best_cost) && std::isnan(g.best_total_cost)),
              where + ": best_total_cost is not the cost of best_chromosome_index");
        if (ga->calculate_constraint_violation) {
            check_constrained_summary(g, where);
        } else if (std::isnan(cost(0))) {
            // A NaN never replaces the best, so a NaN member 0 stays named.
            check(best == 0, where + ": member 0 has a NaN cost but is not named");
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                check(!(cost(i) < best_cost), where + ": a member costs less than best_chromosome_index");
                if (i > std::size_t(best))
                    check(!(cost(i) == best_cost), where + ": a later member of equal lowest cost is not named");
            }
        }
        check(g.fronts.empty(), where + ": fronts filled in a single-objective mode");
    }

    // The best by the feasibility rules, the later of equal ones; the counts of the feasible.
    void check_constrained_summary(const Generation& g, const std::string& where) {
        const std::size_t n = g.chromosomes.size();
        const auto best = std::size_t(g.best_chromosome_index);
        const RankKey best_key = rank_key(g.chromosomes[best]);
        int feasible = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const RankKey key = rank_key(g.chromosomes[i]);
            feasible += g.chromosomes[i].constraint_violation == 0.0;
            check(not_above(best_key, key), where + ": a member ranks before best_chromosome_index");
            if (i > best) check(!not_above(key, best_key), where + ": a later member as good as the best is not named");
        }
        check(g.feasible_count == feasible, where + ": feasible_count is not the count of feasible members");
        check(g.best_constraint_violation == g.chromosomes[best].constraint_violation,
              where + ": best_constraint_violation is not the best member's");
    }

    void check_many_objective(const Generation& g, const std::string& where, bool exact_population = true) {
        check_members(g, where, exact_population);
        const std::size_t n = g.chromosomes.size();
        std::vector<int> front_of(n, -1);
        for (std::size_t k = 0; k < g.fronts.size(); ++k) {
            check(!g.fronts[k].empty() || n == 0, where + ": an empty front");
            for (unsigned m : g.fronts[k]) {
                check(m < n, where + ": a front names a member outside the generation");
                check(front_of[m] < 0, where + ": a member stands in two fronts");
                front_of[m] = int(k);
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            check(front_of[i] >= 0, where + ": member " + std::to_string(i) + " stands in no front");
        // A member enters a front only after all its dominators, so none of them stands later.
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                if (front_of[b] > front_of[a] &&
                    g.chromosomes[b].objectives.size() == g.chromosomes[a].objectives.size())
                    check(!EA::constrained_dominates(g.chromosomes[b].objectives, g.chromosomes[b].constraint_violation,
                                                     g.chromosomes[a].objectives, g.chromosomes[a].constraint_violation),
                          where + ": a member is dominated by a member of a later front");
    }

    // Whatever stopped or failed, last_generation is a whole generation or, after a stop before
    // the first whole generation, empty; and there is one summary per reported generation.
    void check_last_generation(const std::string& where, bool exact_population = true) {
        check(ga->generations_so_abs.size() == reports, where + ": not one summary per reported generation");
        if (ga->last_generation.chromosomes.empty()) {
            check(stop_requested_by_us || threw || !exact_population,
                  where + ": last_generation is empty without a stop request or a failure");
            check(ga->last_generation.best_chromosome_index == -1, where + ": an empty generation names a best member");
            return;
        }
        if (plan.mode == 2)
            check_many_objective(ga->last_generation, where, exact_population);
        else
            check_single_objective(ga->last_generation, where, exact_population);
    }

    // After an exception: the generation left is still whole (or none).
    void check_after_failure() { check_last_generation("after an exception", false); }

    // ---- the drivers ---------------------------------------------------------------------

    void drive() {
        Solver& s = *ga;
        switch (plan.driver) {
            case Driver::Solve:
            case Driver::Count: {
                const EA::StopReason stop = s.solve();
                check_stop(stop);
                check_last_generation("after solve");
                if (s.last_generation.chromosomes.empty())
                    check(stop == EA::StopReason::UserRequest, "a run without a generation did not end by request");
                return;
            }
            case Driver::StepwiseWithResume: {
                unsigned resumes_left = plan.resumes;
                s.solve_init();
                check_last_generation("after solve_init");
                // A stop before the first whole generation: nothing to go on from.
                if (s.last_generation.chromosomes.empty()) return;
                for (unsigned step = 1; step <= 30; ++step) {
                    // Raised and cleared at step boundaries, as a caller's own loop may.
                    if (step == plan.raise_before_step) raise_stop();
                    if (step == plan.clear_before_step) s.user_request_stop = false;
                    if (s.user_request_stop && resumes_left > 0) {
                        // The user clears the flag and goes on with the same run.
                        --resumes_left;
                        resumed = true;
                        s.user_request_stop = false;
                        stop_requested_by_us = false;
                    }
                    const EA::StopReason stop = s.solve_next_generation();
                    check_stop(stop);
                    check_last_generation("after step " + std::to_string(step));
                    if (stop != EA::StopReason::Undefined) {
                        if (stop == EA::StopReason::UserRequest && !s.user_request_stop) continue;  // flag gone: go on
                        if (!(s.user_request_stop && resumes_left > 0)) return;
                    }
                }
                // Steps dropped by a request that was gone again by the end of the step do not
                // advance the run.
                check(ever_stopped, "the stepwise run did not stop within 30 steps");
                return;
            }
            case Driver::CheckpointMidRun: {
                checkpoint_mid_run(s);
                return;
            }
            case Driver::SolveTwice: {
                check_stop(s.solve());
                check_last_generation("after the first solve");
                // The same solver, run again with other settings: state kept from the first
                // run (summaries, reference directions, divisions) must not break the second.
                s.user_request_stop = false;
                stop_requested_by_us = false;
                s.population = plan.second_population;
                s.reference_vector_divisions = plan.second_divisions;
                check_stop(s.solve());
                check_last_generation("after the second solve");
                return;
            }
        }
    }

    // A few steps, then a checkpoint of the whole generation, loaded back into the same solver:
    // whatever state a run reaches (NaN and infinite costs, odd fronts) must be written, read
    // and accepted again without a change, and the run must go on from it to its stop.
    void checkpoint_mid_run(Solver& s) {
        s.write_member = [](std::ostream& out, const Genes& genes, const Cost& c) {
            EA::serial::write(out, genes);
            EA::serial::write(out, c.value);
            EA::serial::write(out, c.evaluated);
        };
        s.read_member = [](std::istream& in, Genes& genes, Cost& c) {
            EA::serial::read(in, genes);
            EA::serial::read(in, c.value);
            EA::serial::read(in, c.evaluated);
        };
        s.solve_init();
        check_last_generation("after solve_init");
        // A stop before the first whole generation: nothing to save or go on from.
        if (s.last_generation.chromosomes.empty()) return;
        EA::StopReason stop = EA::StopReason::Undefined;
        for (unsigned step = 0; step < plan.resumes && stop == EA::StopReason::Undefined; ++step)
            stop = s.solve_next_generation();
        // A stopped step is dropped whole, so what is left is always a whole generation to save.
        if (!meddled()) {
            const std::string path = (std::filesystem::temp_directory_path() /
                                      ("ea_fuzz_checkpoint_" + std::to_string(::getpid())))
                                         .string();
            const auto saved_text = [&path] {
                std::ifstream file(path, std::ios::binary);
                std::ostringstream text;
                text << file.rdbuf();
                return text.str();
            };
            s.save_checkpoint(path);
            const std::string first = saved_text();
            s.load_checkpoint(path);
            s.save_checkpoint(path);
            const std::string second = saved_text();
            std::filesystem::remove(path);
            check(first == second, "a checkpoint loaded back and saved again differs from the first");
            if (tracing()) std::fprintf(stderr, "checkpoint of generation %d saved and loaded\n", s.generation_step);
        }
        for (int step = 0; step < 30 && stop == EA::StopReason::Undefined; ++step) stop = s.solve_next_generation();
        check(stop != EA::StopReason::Undefined, "the checkpointed run did not stop within 30 steps");
        check_stop(stop);
        check_last_generation("after the checkpointed run");
    }

    void check_stop(EA::StopReason stop) {
        check(stop != EA::StopReason::Undefined || plan.driver == Driver::StepwiseWithResume,
              "solve returned Undefined");
        const int value = static_cast<int>(stop);
        check(value >= 0 && value <= 7, "a stop reason outside the enumeration");
        check(stop != EA::StopReason::TargetCost || !std::isnan(plan.stop_at_cost), "a target reached without one");
        check(stop != EA::StopReason::TimeBudget || plan.time_budget_seconds > 0.0, "a time budget without one");
        check(stop != EA::StopReason::EvaluationBudget ||
                  (plan.evaluation_budget > 0 && ga->evaluation_count() >= plan.evaluation_budget),
              "an evaluation budget used up without one");
    }

    // ---- the exceptions a run may end with -----------------------------------------------

    void classify(const std::runtime_error& error) {
        const std::string message = error.what();
        static const char* const fixed[] = {
            "Code should not reach here!",
            "In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !",
            "MO_report_generation is adjusted while problem mode is single-objective",
            "MO_report_generation is not adjusted while problem mode is multi-objective",
            "MO_report_generation is not null in interactive mode!",
            "MO_report_generation is not null in single objective mode!",
            "MO_report_generation is null in multi-objective mode!",
            "Number of the reduced objective is zero",
            "Number of the reduced objectives is zero. A68756541321",
            "Number of threads is below 1.",
            "SO_report_generation is adjusted while problem mode is multi-objective",
            "SO_report_generation is not adjusted while problem mode is single-objective",
            "The length of objective vector is 1 in a multi-objective optimization",
            "Wrong code A0812473247.",
            "Wrong crossover fractoin",
            "Wrong mutation rate",
            "calculate_IGA_total_fitness is not null in non-interactive mode!",
            "calculate_IGA_total_fitness is null in interactive mode!",
            "calculate_MO_objectives is not null in interactive mode!",
            "calculate_MO_objectives is not null in single objective mode!",
            "calculate_MO_objectives is null in multi-objective mode!",
            "calculate_SO_total_fitness is no null in multi-objective mode!",
            "calculate_SO_total_fitness is not null in interactive mode!",
            "calculate_SO_total_fitness is null in single objective mode!",
            "crossover is not adjusted.",
            "distribution_objective_reductions is not null in interactive mode!",
            "distribution_objective_reductions is not null in single objective mode!",
            "eval_solution is not null in interactive mode (use eval_solution_IGA instead)!",
            "eval_solution is null!",
            "eval_solution_IGA is not null in non-interactive mode!",
            "eval_solution_IGA is null in interactive mode!",
            "init_genes is not adjusted.",
            "mutate is not adjusted.",
            "population is below 1.",
            "vector size mismatch A73592753!",
            "wrong vector dept!",
        };
        for (const char* m : fixed)
            if (message == m) return;

        // The engine's own guards against caller faults; each names its function or the fault.
        const auto starts = [&](const char* prefix) { return message.rfind(prefix, 0) == 0; };
        const auto contains = [&](const char* part) { return message.find(part) != std::string::npos; };
        if (starts("calculate_IGA_total_fitness changed the number of members") && meddled()) return;
        if (starts("extreme_point_tolerance is negative or not finite") &&
            !(plan.extreme_point_tolerance >= 0.0 && std::isfinite(plan.extreme_point_tolerance)))
            return;
        if (starts("normalization_method is ") && plan.normalization_method > 1) return;
        if (starts("relative_extreme_point_tolerance is ") &&
            !(plan.relative_extreme_point_tolerance >= 0.0 && plan.relative_extreme_point_tolerance < 1.0))
            return;
        // The settings beyond the classic ones, each refused only for a value outside its range.
        if (starts("stop_at_cost is ") && (std::isinf(plan.stop_at_cost) || plan.mode == 2)) return;
        if (starts("time_budget_seconds is ") &&
            !(std::isfinite(plan.time_budget_seconds) && plan.time_budget_seconds >= 0.0))
            return;
        if (starts("tournament_size is ") &&
            (plan.tournament_size == 1 || plan.mode == 2 || plan.tournament_size > ga->population ||
             (!plan.tournament_with_replacement && plan.tournament_size >= ga->population)))
            return;
        if (starts("calculate_constraint_violation returned ") && bad_violations()) return;
        // The bound on the tries: generation 0 uses it up only by rejections, the breeding also by
        // draws of the same parent twice.
        if (plan.tries_per_place_max != 0) {
            if (starts("init_population: no candidate for place ") && plan.reject_count != 0) return;
            if (starts("crossover_and_mutation: no candidate for place ") &&
                (plan.reject_count != 0 || contains(" 0 rejected by ")))
                return;
        }
        // Objective vectors that change length, or a reduction that shrinks.
        if (starts("A member's reduced objective vector has ")) return;
        // Breeding from a previous generation that cannot give two ranked parents: legitimate for
        // population 1, and after a stop request left the previous generation incomplete.
        if (starts("crossover_and_mutation: ") && (ga->population < 2 || resumed || meddled())) return;
        if (starts("transfer: the previous generation has no members") && resumed) return;
        // More survivors than members: too many elites, a negative elite count with few children,
        // or a generation left short by a callback or a stop.
        const bool odd_elites = plan.elite_count < 0 || plan.elite_count > int(ga->population);
        if (starts("select_population_SO: elite_count is ") && odd_elites) return;
        if (starts("select_population_SO: ") &&
            (contains(" elites requested from ") || contains(" drawn survivors requested from ")) &&
            (resumed || meddled()))
            return;
        if (starts("select_population_MO: ") && contains(" survivors requested from a generation of ") && resumed)
            return;
        // A checkpoint's objective count is checked against the callbacks, which may have changed
        // their vectors' lengths since the members were evaluated.
        const bool lengths_change = plan.length_change_at != 0 || plan.reduction == ReductionKind::ShorterFromK ||
                                    plan.reduction == ReductionKind::ShorterOnceAtK;
        if (starts("load_checkpoint: ") && contains("but this solver's callbacks give") && lengths_change) return;
        finding("an exception the engine does not document, or a guard that should not fire: " + message);
    }
    // The interactive cost callback removed a member of the generation it was handed.
    bool meddled() const { return plan.mode == 1 && plan.iga_drop_at != 0 && calls[IGATotal] >= plan.iga_drop_at; }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const Plan& plan;
    Solver* ga = nullptr;
    std::atomic<unsigned> calls[SlotCount] = {};
    std::atomic<bool> threw{false};
    // Written from worker threads too (the callbacks that raise the request run there).
    std::atomic<bool> stop_requested_by_us{false};
    std::atomic<bool> ever_stopped{false};
    bool resumed = false;
    std::size_t reports = 0;  // on the calling thread only
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Plan plan = decode(in);
    if (tracing()) trace(plan);

    Run run(plan);
    Solver solver;
    run.configure(solver);
    const SilencedCout silenced;
    bool failed = true;
    try {
        run.drive();
        failed = false;
    } catch (const CallbackFault&) {
        check(run.threw.load(), "a callback fault that no callback threw");
    } catch (const std::bad_function_call&) {
        check(plan.slot_fault == SlotFault::NoShrinkScale, "bad_function_call without an empty optional slot");
    } catch (const std::overflow_error& e) {
        check(std::string(e.what()).rfind("fast_combination_count: ", 0) == 0,
              std::string("an overflow_error not from fast_combination_count: ") + e.what());
    } catch (const std::system_error& e) {
        // A thread the system would not start; nothing the engine can do about it.
        if (tracing()) std::fprintf(stderr, "system_error: %s\n", e.what());
    } catch (const std::runtime_error& e) {
        if (tracing()) std::fprintf(stderr, "runtime_error: %s\n", e.what());
        run.classify(e);
    } catch (const std::exception& e) {
        finding(std::string("an exception of an undocumented type: ") + e.what());
    } catch (...) {
        finding("an exception of an unknown type");
    }
    if (failed) run.check_after_failure();
    return 0;
}
