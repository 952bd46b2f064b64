/*
 * Pins how the solver judges its configuration, along with its default values, random stream, stop
 * texts and shrink scale. The two table-driven suites build a new solver per case, fill its
 * callback slots from a set of Slot values, apply the case's settings and hand over to
 * expect_check_message, which compares the error text exactly. Because several cases break more
 * than one rule, the order of the rules in check_settings is pinned as well as their wording. The
 * later tests call the solver's methods directly and share nothing but these includes and aliases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "tiny_problem.hpp"

namespace {

using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;
using Mode = EA::GA_MODE;
using TinyGA = EA::Genetic<TinyGenes, TinyCost>;

// Gives each callback of the solver a value that can be stored in a set, so a configuration can be
// described as data and varied by adding or removing members. A new callback needs an entry here
// and a line in set_slots.
enum Slot {
    IgaTotal,
    SoTotal,
    MoObjectives,
    Reductions,
    MoReport,
    EvalIga,
    Eval,
    InitGenes,
    Mutate,
    Crossover,
    SoReport,
};

// Holds exactly the slots named, each with a callable that does nothing useful.
void set_slots(TinySolver& ga, const std::set<Slot>& slots) {
    // Slots that are not named are left as they are, not cleared, so the result matches the set
    // only when the solver is freshly built. The return values are placeholders, enough to satisfy
    // each signature.
    const auto has = [&](Slot s) { return slots.count(s) > 0; };
    if (has(IgaTotal)) ga.calculate_IGA_total_fitness = [](TinyGeneration&) {};
    if (has(SoTotal)) ga.calculate_SO_total_fitness = [](const TinyChromosome&) { return 0.0; };
    if (has(MoObjectives)) ga.calculate_MO_objectives = [](TinyChromosome&) { return std::vector<double>{}; };
    if (has(Reductions)) ga.distribution_objective_reductions = [](const std::vector<double>& v) { return v; };
    if (has(MoReport)) ga.MO_report_generation = [](int, const TinyGeneration&, const std::vector<unsigned>&) {};
    if (has(EvalIga)) ga.eval_solution_IGA = [](const TinyGenes&, TinyCost&, const TinyGeneration&) { return true; };
    if (has(Eval)) ga.eval_solution = [](const TinyGenes&, TinyCost&) { return true; };
    if (has(InitGenes)) ga.init_genes = [](TinyGenes&, const std::function<double(void)>&) {};
    if (has(Mutate)) ga.mutate = [](const TinyGenes& g, const std::function<double(void)>&, double) { return g; };
    if (has(Crossover))
        ga.crossover = [](const TinyGenes& a, const TinyGenes&, const std::function<double(void)>&) { return a; };
    if (has(SoReport)) ga.SO_report_generation = [](int, const TinyGeneration&, const TinyGenes&) {};
}

// The smallest valid sets per mode. IGA and SOGA share the single-objective report and differ in
// how they evaluate and total; NSGA_III swaps in the objectives and the multi-objective report.
// Reductions is in none of them because NSGA_III accepts it as an option and the other two refuse
// it.
const std::set<Slot> kIgaValid{IgaTotal, EvalIga, InitGenes, Mutate, Crossover, SoReport};
const std::set<Slot> kSogaValid{Eval, SoTotal, InitGenes, Mutate, Crossover, SoReport};
const std::set<Slot> kNsgaValid{Eval, MoObjectives, MoReport, InitGenes, Mutate, Crossover};

// The set is taken by value, so the shared constant passed in stays unchanged and each table row
// gets its own copy.
std::set<Slot> with(std::set<Slot> slots, std::initializer_list<Slot> added) {
    slots.insert(added);
    return slots;
}

// Erasing a slot that is not in the set does nothing, so a misspelt removal would leave the
// configuration valid and show up as an unexpected pass of the check.
std::set<Slot> without(std::set<Slot> slots, std::initializer_list<Slot> removed) {
    for (Slot s : removed) slots.erase(s);
    return slots;
}

// The settings check passes (an empty message) or fails with exactly this message.
void expect_check_message(TinySolver& ga, const char* message) {
    // The empty string stands for "no error", which lets valid and invalid rows share one table
    // column.
    if (std::string(message).empty()) {
        EXPECT_NO_THROW(ga.check_settings());
        return;
    }
    try {
        ga.check_settings();
        // FAIL returns from this void function after recording the failure. An exception of
        // another type is not caught below and reaches the test framework, which reports it as a
        // failure too.
        FAIL() << "expected: " << message;
    } catch (const std::runtime_error& e) {
        // EXPECT_STREQ compares the characters, where EXPECT_EQ on two char pointers would compare
        // addresses. The whole message must match, punctuation included.
        EXPECT_STREQ(e.what(), message);
    }
}

// One row of the rule table. threads is signed so that a negative count can be tried, while
// population is unsigned and has zero as its only value below 1.
struct SettingsCase {
    // Becomes part of the generated test name, so it must be unique in its table and made of
    // letters, digits and underscores.
    const char* name;
    Mode mode;
    std::set<Slot> slots;
    int threads;
    unsigned population;
    const char* message;  // empty: the configuration is valid
};

// GoogleTest prints the parameter when a case fails; with this overload it shows the name instead
// of the raw bytes of the struct. It must stay in the namespace of SettingsCase to be found by
// argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.name; }

class CheckSettings : public ::testing::TestWithParam<SettingsCase> {};

// The row EarlierRuleWins lacks Eval, InitGenes and SoReport and has 0 threads and 0 population,
// yet expects just the eval_solution message. ThreadsBeforePopulation then fixes the order of the
// next rules: with both counts at 0 and no report, the thread message comes first. Reordering the
// checks breaks these rows even if every rule still exists.
TEST_P(CheckSettings, RaisesTheFirstViolatedRule) {
    const SettingsCase& c = GetParam();
    // A new solver per case matters because set_slots cannot remove a callback left by an earlier
    // case.
    TinySolver ga;
    ga.problem_mode = c.mode;
    ga.N_threads = c.threads;
    ga.multi_threading = false;  // the thread count is checked whatever this says
    ga.population = c.population;
    set_slots(ga, c.slots);
    expect_check_message(ga, c.message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, CheckSettings, ::testing::Values(
    SettingsCase{"IgaValid", Mode::IGA, kIgaValid, 4, 10, ""},
    SettingsCase{"SogaValid", Mode::SOGA, kSogaValid, 4, 10, ""},
    SettingsCase{"NsgaValid", Mode::NSGA_III, kNsgaValid, 4, 10, ""},
    SettingsCase{"NsgaValidWithReductions", Mode::NSGA_III, with(kNsgaValid, {Reductions}), 4, 10, ""},
    SettingsCase{"IgaWithoutTotal", Mode::IGA, without(kIgaValid, {IgaTotal}), 4, 10, "calculate_IGA_total_fitness is null in interactive mode!"},
    SettingsCase{"IgaWithSoTotal", Mode::IGA, with(kIgaValid, {SoTotal}), 4, 10, "calculate_SO_total_fitness is not null in interactive mode!"},
    SettingsCase{"IgaWithMoObjectives", Mode::IGA, with(kIgaValid, {MoObjectives}), 4, 10, "calculate_MO_objectives is not null in interactive mode!"},
    SettingsCase{"IgaWithReductions", Mode::IGA, with(kIgaValid, {Reductions}), 4, 10, "distribution_objective_reductions is not null in interactive mode!"},
    SettingsCase{"IgaWithMoReport", Mode::IGA, with(kIgaValid, {MoReport}), 4, 10, "MO_report_generation is not null in interactive mode!"},
    SettingsCase{"IgaWithoutEvalIga", Mode::IGA, without(kIgaValid, {EvalIga}), 4, 10, "eval_solution_IGA is null in interactive mode!"},
    SettingsCase{"IgaWithEval", Mode::IGA, with(kIgaValid, {Eval}), 4, 10, "eval_solution is not null in interactive mode (use eval_solution_IGA instead)!"},
    SettingsCase{"SogaWithIgaTotal", Mode::SOGA, with(kSogaValid, {IgaTotal}), 4, 10, "calculate_IGA_total_fitness is not null in non-interactive mode!"},
    SettingsCase{"SogaWithEvalIga", Mode::SOGA, with(kSogaValid, {EvalIga}), 4, 10, "eval_solution_IGA is not null in non-interactive mode!"},
    SettingsCase{"SogaWithoutEval", Mode::SOGA, without(kSogaValid, {Eval}), 4, 10, "eval_solution is null!"},
    SettingsCase{"NsgaWithoutEval", Mode::NSGA_III, without(kNsgaValid, {Eval}), 4, 10, "eval_solution is null!"},
    SettingsCase{"SogaWithoutSoTotal", Mode::SOGA, without(kSogaValid, {SoTotal}), 4, 10, "calculate_SO_total_fitness is null in single objective mode!"},
    SettingsCase{"SogaWithMoObjectives", Mode::SOGA, with(kSogaValid, {MoObjectives}), 4, 10, "calculate_MO_objectives is not null in single objective mode!"},
    SettingsCase{"SogaWithReductions", Mode::SOGA, with(kSogaValid, {Reductions}), 4, 10, "distribution_objective_reductions is not null in single objective mode!"},
    SettingsCase{"SogaWithMoReport", Mode::SOGA, with(kSogaValid, {MoReport}), 4, 10, "MO_report_generation is not null in single objective mode!"},
    SettingsCase{"NsgaWithSoTotal", Mode::NSGA_III, with(kNsgaValid, {SoTotal}), 4, 10, "calculate_SO_total_fitness is no null in multi-objective mode!"},
    SettingsCase{"NsgaWithoutMoObjectives", Mode::NSGA_III, without(kNsgaValid, {MoObjectives}), 4, 10, "calculate_MO_objectives is null in multi-objective mode!"},
    SettingsCase{"NsgaWithoutMoReport", Mode::NSGA_III, without(kNsgaValid, {MoReport}), 4, 10, "MO_report_generation is null in multi-objective mode!"},
    SettingsCase{"WithoutInitGenes", Mode::NSGA_III, without(kNsgaValid, {InitGenes}), 4, 10, "init_genes is not adjusted."},
    SettingsCase{"WithoutMutate", Mode::SOGA, without(kSogaValid, {Mutate}), 4, 10, "mutate is not adjusted."},
    SettingsCase{"WithoutCrossover", Mode::IGA, without(kIgaValid, {Crossover}), 4, 10, "crossover is not adjusted."},
    SettingsCase{"ZeroThreads", Mode::SOGA, kSogaValid, 0, 10, "Number of threads is below 1."},
    SettingsCase{"NegativeThreads", Mode::NSGA_III, kNsgaValid, -3, 10, "Number of threads is below 1."},
    SettingsCase{"ZeroPopulation", Mode::IGA, kIgaValid, 4, 0, "population is below 1."},
    SettingsCase{"SogaWithoutSoReport", Mode::SOGA, without(kSogaValid, {SoReport}), 4, 10, "SO_report_generation is not adjusted while problem mode is single-objective"},
    SettingsCase{"IgaWithoutSoReport", Mode::IGA, without(kIgaValid, {SoReport}), 4, 10, "SO_report_generation is not adjusted while problem mode is single-objective"},
    SettingsCase{"NsgaWithSoReport", Mode::NSGA_III, with(kNsgaValid, {SoReport}), 4, 10, "SO_report_generation is adjusted while problem mode is multi-objective"},
    SettingsCase{"EarlierRuleWins", Mode::SOGA, without(kSogaValid, {Eval, InitGenes, SoReport}), 0, 0, "eval_solution is null!"},
    SettingsCase{"ThreadsBeforePopulation", Mode::SOGA, without(kSogaValid, {SoReport}), 0, 0, "Number of threads is below 1."},
    SettingsCase{"FreshSoga", Mode::SOGA, {}, 4, 10, "eval_solution is null!"},
    SettingsCase{"FreshIga", Mode::IGA, {}, 4, 10, "calculate_IGA_total_fitness is null in interactive mode!"},
    SettingsCase{"ModeOutsideTheThree", static_cast<Mode>(7), kSogaValid, 4, 10, "Code should not reach here!"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(CheckSettings, ExtremePointToleranceIsZeroOrASmallPositiveValue) {
    for (const double tolerance : {0.0, 1e-3}) {
        // Population and thread count keep their defaults here, so the tolerance is the one
        // setting that varies between passes.
        TinySolver ga;
        ga.problem_mode = Mode::NSGA_III;
        set_slots(ga, kNsgaValid);
        ga.extreme_point_tolerance = tolerance;
        EXPECT_NO_THROW(ga.check_settings()) << tolerance;
    }
    // Each value is paired with its expected spelling in the message. NaN needs its own rule,
    // since a test for tolerance < 0 is false for it; infinity would pass that test as well. The
    // text "-0.001" also rules out std::to_string, which would give "-0.001000".
    const std::pair<double, const char*> refused[] = {
        {-1e-3, "-0.001"}, {std::numeric_limits<double>::quiet_NaN(), "nan"}, {std::numeric_limits<double>::infinity(), "inf"}};
    for (const auto& [tolerance, text] : refused) {
        TinySolver ga;
        ga.problem_mode = Mode::NSGA_III;
        set_slots(ga, kNsgaValid);
        ga.extreme_point_tolerance = tolerance;
        try {
            ga.check_settings();
            ADD_FAILURE() << "no error for " << tolerance;
        } catch (const std::runtime_error& e) {
            // Comparing the full text pins the advice at its end as well as the offending value in
            // brackets.
            EXPECT_EQ(std::string(e.what()), std::string("extreme_point_tolerance is negative or not finite (") + text +
                                                 "); use 0 (off) or a small positive value in the units of the "
                                                 "objectives");
        }
    }
}

// The settings beyond the classic ones: each bad value is refused with its own message, after
// every classic rule (a broken classic rule wins), and every default passes.
struct OptionCase {
    // Also used as the test name suffix, under the same naming limits as in SettingsCase.
    const char* name;
    Mode mode;
    // Receives a solver that is already valid for the mode and changes what the case is about, so
    // a row with an empty message proves that the changed value is accepted.
    std::function<void(TinySolver&)> set;
    const char* message;  // empty: accepted
};

// Matters more here than for SettingsCase, because the struct holds a std::function, which has no
// readable printed form.
std::ostream& operator<<(std::ostream& out, const OptionCase& c) { return out << c.name; }

class CheckOptionSettings : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CheckOptionSettings, RefusesEachBadValueNamingIt) {
    const OptionCase& c = GetParam();
    TinySolver ga;
    ga.problem_mode = c.mode;
    // The tournament rows depend on this 10. With replacement, 10 contestants pass and 11 are
    // refused; without replacement, 9 pass and 10 are refused, because the limit is population -
    // 1. The messages quote these numbers, so another population means editing those rows.
    ga.population = 10;
    // Starts from the valid set of the mode, so no callback rule can fire before the option under
    // test. A mode other than SOGA and IGA falls through to the NSGA_III set.
    set_slots(ga, c.mode == Mode::SOGA ? kSogaValid : c.mode == Mode::IGA ? kIgaValid : kNsgaValid);
    // Must come after set_slots: the row ClassicRuleFirst sets mutate to null, and filling the
    // slots later would undo that. The same row expects the mutate message although its
    // tournament_size of 1 is also refused, and InOrder shows the time budget being judged before
    // the tournament.
    c.set(ga);
    expect_check_message(ga, c.message);
}

// NaN has two roles in the table: for stop_at_cost it is the default that means no target and is
// accepted in NSGA_III, while for time_budget_seconds it is refused.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, CheckOptionSettings, ::testing::Values(
    OptionCase{"TargetInSoga", Mode::SOGA, [](TinySolver& ga) { ga.stop_at_cost = -2.5; }, ""},
    OptionCase{"TargetInIga", Mode::IGA, [](TinySolver& ga) { ga.stop_at_cost = 0.0; }, ""},
    OptionCase{"TargetOffInNsga", Mode::NSGA_III, [](TinySolver& ga) { ga.stop_at_cost = kNaN; }, ""},
    OptionCase{"InfiniteTarget", Mode::SOGA, [](TinySolver& ga) { ga.stop_at_cost = -kInf; },
               "stop_at_cost is -inf; use a finite cost, or NaN (the default) for no target"},
    OptionCase{"TargetInNsga", Mode::NSGA_III, [](TinySolver& ga) { ga.stop_at_cost = 0.5; },
               "stop_at_cost is 0.5, but NSGA_III has no single cost to reach; leave it NaN (the default) in NSGA_III"},
    OptionCase{"TimeBudget", Mode::NSGA_III, [](TinySolver& ga) { ga.time_budget_seconds = 0.25; }, ""},
    OptionCase{"NegativeTimeBudget", Mode::SOGA, [](TinySolver& ga) { ga.time_budget_seconds = -1.0; },
               "time_budget_seconds is -1; use 0 (the default, no budget) or a positive number of seconds"},
    OptionCase{"NaNTimeBudget", Mode::IGA, [](TinySolver& ga) { ga.time_budget_seconds = kNaN; },
               "time_budget_seconds is nan; use 0 (the default, no budget) or a positive number of seconds"},
    OptionCase{"InfiniteTimeBudget", Mode::SOGA, [](TinySolver& ga) { ga.time_budget_seconds = kInf; },
               "time_budget_seconds is inf; use 0 (the default, no budget) or a positive number of seconds"},
    OptionCase{"EvaluationBudget", Mode::NSGA_III, [](TinySolver& ga) { ga.evaluation_budget = 1; }, ""},
    OptionCase{"Tournament", Mode::SOGA, [](TinySolver& ga) { ga.tournament_size = 2; }, ""},
    OptionCase{"TournamentOfThePopulationWithReplacement", Mode::IGA, [](TinySolver& ga) { ga.tournament_size = 10; }, ""},
    OptionCase{"TournamentBeyondThePopulation", Mode::SOGA, [](TinySolver& ga) { ga.tournament_size = 11; },
               "tournament_size is 11, but the population is 10: more contestants than members nearly always name the best one, and a child needs two different parents; use at most the population (10), or 0 for the rank roulette"},
    OptionCase{"TournamentOfOne", Mode::SOGA, [](TinySolver& ga) { ga.tournament_size = 1; },
               "tournament_size is 1; use 0 (the default, the rank roulette) or at least 2 contestants"},
    OptionCase{"TournamentInNsga", Mode::NSGA_III, [](TinySolver& ga) { ga.tournament_size = 3; },
               "tournament_size is 3, but NSGA_III draws its parents by the roulette of its fronts; use 0 (the default) in NSGA_III"},
    OptionCase{"TournamentOfAllWithoutReplacement", Mode::SOGA,
               [](TinySolver& ga) { ga.tournament_size = 10; ga.tournament_with_replacement = false; },
               "tournament_size is 10 with tournament_with_replacement off, but the population is 10; use at most population - 1 (9) contestants, or draw them with replacement"},
    OptionCase{"TournamentOfAllButOneWithoutReplacement", Mode::SOGA,
               [](TinySolver& ga) { ga.tournament_size = 9; ga.tournament_with_replacement = false; }, ""},
    OptionCase{"ClassicRuleFirst", Mode::SOGA, [](TinySolver& ga) { ga.tournament_size = 1; ga.mutate = nullptr; },
               "mutate is not adjusted."},
    OptionCase{"InOrder", Mode::SOGA, [](TinySolver& ga) { ga.tournament_size = 1; ga.time_budget_seconds = -1; },
               "time_budget_seconds is -1; use 0 (the default, no budget) or a positive number of seconds"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(ModePredicates, ClassifyTheThreeModesAndRejectOthers) {
    TinySolver ga;
    ga.problem_mode = Mode::SOGA;
    EXPECT_TRUE(ga.is_single_objective());
    EXPECT_FALSE(ga.is_interactive());
    // IGA answers true to both questions. Code that tells SOGA from IGA therefore has to ask
    // is_interactive, not is_single_objective.
    ga.problem_mode = Mode::IGA;
    EXPECT_TRUE(ga.is_single_objective());
    EXPECT_TRUE(ga.is_interactive());
    ga.problem_mode = Mode::NSGA_III;
    EXPECT_FALSE(ga.is_single_objective());
    EXPECT_FALSE(ga.is_interactive());
    // A value outside the three modes must throw from both predicates; returning false would let a
    // corrupt mode pass for NSGA_III.
    ga.problem_mode = static_cast<Mode>(-1);
    EXPECT_THROW(ga.is_single_objective(), std::runtime_error);
    EXPECT_THROW(ga.is_interactive(), std::runtime_error);
}

TEST(SolverDefaults, MatchTheDocumentedValues) {
    // Read from an untouched solver. Changing a default alters the result of programs that never
    // set it, so such a change should have to be made here as well.
    TinySolver ga;
    EXPECT_EQ(ga.problem_mode, Mode::SOGA);
    EXPECT_EQ(ga.population, 50u);
    EXPECT_DOUBLE_EQ(ga.crossover_fraction, 0.7);
    EXPECT_DOUBLE_EQ(ga.mutation_rate, 0.1);
    EXPECT_FALSE(ga.verbose);
    EXPECT_EQ(ga.generation_step, -1);
    EXPECT_EQ(ga.elite_count, 5);
    EXPECT_EQ(ga.generation_max, 100);
    EXPECT_DOUBLE_EQ(ga.tol_stall_average, 0.0001);
    EXPECT_EQ(ga.average_stall_max, 10);
    EXPECT_DOUBLE_EQ(ga.tol_stall_best, 0.000001);
    EXPECT_EQ(ga.best_stall_max, 10);
    EXPECT_EQ(ga.reference_vector_divisions, 0u);
    EXPECT_TRUE(ga.enable_reference_vectors);
    EXPECT_EQ(ga.extreme_point_tolerance, 0.0);
    EXPECT_TRUE(ga.multi_threading);
    EXPECT_TRUE(ga.dynamic_threading);
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and the thread check refuses
    // values below 1, so 8 is expected in that case.
    EXPECT_EQ(ga.N_threads, hardware == 0 ? 8 : static_cast<int>(hardware));
    EXPECT_FALSE(ga.user_request_stop);
    EXPECT_EQ(ga.idle_delay_us, 1000);
    EXPECT_TRUE(ga.use_quick_sort);
    EXPECT_TRUE(ga.user_initial_solutions.empty());
    // A std::function converts to false while it is empty. get_shrink_scale below is different: it
    // starts out filled, so a program need not supply one.
    EXPECT_FALSE(ga.eval_solution);
    EXPECT_FALSE(ga.custom_refresh);
    EXPECT_TRUE(ga.get_shrink_scale);
    EXPECT_TRUE(ga.generations_so_abs.empty());
    EXPECT_TRUE(ga.last_generation.chromosomes.empty());
    // The index -1 goes with the empty chromosome list above and means there is no best member to
    // look up yet.
    EXPECT_EQ(ga.last_generation.best_chromosome_index, -1);
    EXPECT_FALSE(ga.calculate_constraint_violation);
    // NaN is unequal to itself, so EXPECT_EQ could not confirm this default.
    EXPECT_TRUE(std::isnan(ga.stop_at_cost));
    EXPECT_EQ(ga.time_budget_seconds, 0.0);
    EXPECT_EQ(ga.evaluation_budget, 0u);
    EXPECT_EQ(ga.tournament_size, 0u);
    EXPECT_TRUE(ga.tournament_with_replacement);
}

TEST(RandomSource, DrawsInTheHalfOpenUnitInterval) {
    TinySolver ga;
    // A large sample gives a value of exactly 1.0 a chance to appear, but it is evidence, not
    // proof. The ASSERT forms stop at the first bad draw instead of reporting thousands.
    for (int i = 0; i < 100000; ++i) {
        const double r = ga.random01();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(RandomSource, ReseedRepeatsTheStreamAndDiffersBetweenSeeds) {
    TinySolver a, b;
    a.reseed(42);
    b.reseed(42);
    std::vector<double> first, second;
    for (int i = 0; i < 8; ++i) first.push_back(a.random01());
    for (int i = 0; i < 8; ++i) second.push_back(b.random01());
    // Exact equality is right here, because two engines in the same state run the same arithmetic
    // and give identical doubles.
    EXPECT_EQ(first, second);
    // b has already drawn eight numbers, so reseeding must restart its stream. One draw is enough
    // to show that seed 43 leads elsewhere than seed 42.
    b.reseed(43);
    EXPECT_NE(b.random01(), first[0]);
}

TEST(RandomSource, SeedsFromTheLowThenTheHighHalf) {
    TinySolver ga;
    // The two halves differ, so feeding them in the wrong order would produce another stream and
    // fail the comparison.
    const std::uint64_t seed = 0x0123456789abcdefULL;
    ga.reseed(seed);
    // seed_seq works on 32-bit words, so the 64-bit seed is split: 0x89abcdef is the low half and
    // goes first, 0x01234567 is the high half. Using just one half would make seeds that differ in
    // the other half collide.
    std::seed_seq sequence{0x89abcdefu, 0x01234567u};
    std::mt19937_64 reference(sequence);
    std::uniform_real_distribution<double> distribution(0.0, 1.0);
    // Rebuilding the stream from standard parts fixes the engine, the seeding and the distribution
    // together. A change to one of them would make a recorded seed replay a different run.
    EXPECT_EQ(ga.random01(), distribution(reference));
}

TEST(StopReasonText, NamesEveryReasonAndFallsBackForOthers) {
    TinySolver ga;
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::Undefined), "Unknown reason");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::MaxGenerations), "Maximum generation reached");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::StallAverage), "Average stalled");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::StallBest), "Best stalled");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::UserRequest), "User request");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::TargetCost), "Target cost reached");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::TimeBudget), "Time budget used up");
    EXPECT_EQ(ga.stop_reason_to_string(EA::StopReason::EvaluationBudget), "Evaluation budget used up");
    // The cast gives a value past the reasons listed above, which must fall back to the same text
    // as Undefined. If 8 becomes a reason with its own text, this line needs a higher number.
    EXPECT_EQ(ga.stop_reason_to_string(static_cast<EA::StopReason>(8)), "Unknown reason");
}

TEST(DefaultShrinkScale, IsOneUpToGenerationFiveAndNarrowsLater) {
    int calls = 0;
    // Counts its draws through the captured reference, so the test can check how many random
    // numbers are used as well as the result. Extra draws would shift the rest of a seeded stream.
    const std::function<double(void)> high = [&] { ++calls; return 0.9; };
    for (int generation = -1; generation <= 5; ++generation)
        EXPECT_EQ(TinyGA::default_shrink_scale(generation, high), 1.0);
    const std::function<double(void)> low = [] { return 0.1; };
    // Gives 0.5 on the first draw and 0.05 afterwards; mutable lets the counter inside the lambda
    // advance. This reaches the branch where the first draw is not low but the second one is.
    const std::function<double(void)> reset = [n = 0]() mutable { return n++ == 0 ? 0.5 : 0.05; };
    // The loop above shares the counter and may have drawn, so it is cleared before the two draws
    // are counted.
    calls = 0;
    // The expected values fit 1 / sqrt(generation - 4). At generation 20 that is 1 / sqrt(16) =
    // 0.25, kept when both draws are high. A low first draw squares it, 0.25 * 0.25 = 0.0625, and
    // a low second draw puts the scale back to 1.0.
    EXPECT_DOUBLE_EQ(TinyGA::default_shrink_scale(20, high), 0.25);
    EXPECT_EQ(calls, 2);  // the second draw only follows a first draw of at least 0.4
    EXPECT_DOUBLE_EQ(TinyGA::default_shrink_scale(20, low), 0.0625);
    EXPECT_DOUBLE_EQ(TinyGA::default_shrink_scale(20, reset), 1.0);
    // Generation 6 is the first that narrows: 1 / sqrt(2) is about 0.70710678. The expected value
    // is rounded to eight places, hence the tolerance of 1e-8.
    EXPECT_NEAR(TinyGA::default_shrink_scale(6, high), 0.70710678, 1e-8);
}

}  // namespace
