// The two stages that make candidates, on the calling thread: the initial population and the
// breeding of children, plus the survivor selection that follows breeding. The threaded forms
// of the same stages are in test_threaded_run.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture.hpp"
#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_iga;
using ea_test::configure_tiny_soga;
using ea_test::CoutCapture;
using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;
using EA::StopReason;
using Rnd01 = std::function<double(void)>;

// GoogleTest builds the test's name from what this returns, so the name in a case table must be
// unique within its suite and made of letters and digits, without spaces or dashes.
std::string name_of_case(const char* name) { return name; }

// Test parameters print as their names.
template <class Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(out << c.name) {
    // The trailing return type removes this template for a type without a streamable `name`, so
    // Stage keeps its own operator. Argument-dependent lookup finds it because the case structs
    // live in the same namespace; without it GoogleTest would print a case as raw bytes.
    return out << c.name;
}

// Small whole numbers are exact in a double, so number_of gets back precisely the number put in
// here, and the tests may compare with ==.
TinyGenes numbered(int n) { return {static_cast<double>(n)}; }
int number_of(const TinyGenes& genes) { return static_cast<int>(genes.at(0)); }

// Keeps the order of the members, which the tests rely on to read off the order of production. A
// `from` at or past the end gives an empty list.
std::vector<int> numbers_of(const TinyGeneration& g, std::size_t from = 0) {
    std::vector<int> numbers;
    for (std::size_t i = from; i < g.chromosomes.size(); ++i) numbers.push_back(number_of(g.chromosomes[i].genes));
    return numbers;
}

// Every try gets genes never seen before: init_genes, crossover and mutate each hand out the
// next number, so a member's genes tell which try made it. A stage that runs away (a count
// gone wrong) fails on the guard instead of running for ever.
TinyGenes next_number(int& next) {
    // Throws a logic_error, which is not a runtime_error, so a handler that expects one of the
    // engine's runtime errors does not mistake the guard for it.
    if (next > 100000) throw std::logic_error("far more tries than any test here needs");
    return numbered(next++);
}

// The three callbacks share one counter by reference, so `next` must outlive the solver's use of
// them. A child that is crossed over and then mutated uses up two numbers and keeps the second;
// tests that expect one number per try set the mutation rate to 0 or accept the gaps.
void number_every_try(TinySolver& ga, int& next) {
    ga.init_genes = [&next](TinyGenes& genes, const Rnd01&) { genes = next_number(next); };
    ga.crossover = [&next](const TinyGenes&, const TinyGenes&, const Rnd01&) { return next_number(next); };
    ga.mutate = [&next](const TinyGenes&, const Rnd01&, double) { return next_number(next); };
}

// Picks out one kind of line from verbose output that mixes several, in the order printed. A line
// shorter than the prefix compares unequal and is left out.
std::vector<std::string> lines_starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// Whole lines are compared with this text, so it has to match the engine's output letter for
// letter, spelling included.
std::string initial_population_line(unsigned population, unsigned attempts) {
    return "Initial population of " + std::to_string(population) + " was created with " +
           std::to_string(attempts) + " attemps.";
}

// With no rejection the second number is 0, not the number of children: 8 children accepted at
// once read "8 solutions ... with 0 attemps".
std::string breeding_line(unsigned children, unsigned attempts) {
    return "Mutations and crossovers of " + std::to_string(children) + " solutions are calculated with " +
           std::to_string(attempts) + " attemps.";
}

// Generation 0 from the configured callbacks, then the counter of the first bred generation,
// so that crossover_and_mutation can be called on a generation of our own.
void ready_to_breed(TinySolver& ga) {
    // The callbacks must be set before this call, since generation 0 already uses them. It also
    // leaves `last_generation` with the selection table that the parent draw needs. Tests turn
    // `verbose` on afterwards, so the output of generation 0 stays out of what they compare.
    ga.solve_init();
    ga.generation_step = 1;
}

// Requests a stop if the test body is still running after `limit`. The engine's redraw and
// retry loops give up on a stop request, so a missing guard fails the test instead of hanging it.
class StopWatchdog {
public:
    // The thread keeps a reference to the solver, so the watchdog has to be declared after the
    // solver in the same scope; it is then destroyed, and its thread joined, first.
    StopWatchdog(TinySolver& ga, std::chrono::milliseconds limit)
        : watcher([this, &ga, limit] {
              std::unique_lock<std::mutex> lock(mutex);
              // The predicate form returns the value of `finished` when the wait ends. It is false
              // just when the limit ran out with the test still busy, and then the stop is
              // requested. A spurious wakeup goes back to waiting, and a test that finished before
              // the wait began is noticed at once.
              if (!wakeup.wait_for(lock, limit, [this] { return finished; })) ga.user_request_stop = true;
          }) {}
    ~StopWatchdog() {
        {
            // Setting the flag under the mutex closes the gap between the watcher's look at
            // `finished` and its going to sleep. Without the lock the notification could fall into
            // that gap, and the join would last until the limit.
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wakeup.notify_one();
        // The thread uses the mutex, the condition variable and the flag, so it must be over
        // before they are destroyed. Destroying a std::thread that is still joinable would also
        // terminate the program.
        watcher.join();
    }
    // The running thread holds `this`, so the object must stay where it was built.
    StopWatchdog(const StopWatchdog&) = delete;
    StopWatchdog& operator=(const StopWatchdog&) = delete;

private:
    std::mutex mutex;
    std::condition_variable wakeup;
    bool finished = false;
    // Declared last because members are initialised in declaration order: the thread starts at
    // once and may lock the mutex and read `finished` before the constructor returns. Moving it up
    // would let it touch members not yet built.
    std::thread watcher;
};

// ---- initial population -----------------------------------------------------------------------

// User solutions are numbered from 100, new candidates from 0.
struct UserSolutionCase {
    const char* name;
    unsigned population;
    // Numbers from 100 up, in the order they are handed to the solver; `rejected` names those
    // among them that the evaluator turns down.
    std::vector<int> offered;
    std::vector<int> rejected;
    std::vector<int> leading;    // the members expected before the new candidates
    std::vector<int> evaluated;  // the user solutions expected to reach the evaluator, once each
    // Counts the new candidates alone, so it equals population minus leading.size(). For 4 places
    // with 100 and 102 accepted and 101 rejected it is 2, not 3 or 5.
    unsigned attempts;
};

class UserSolutions : public ::testing::TestWithParam<UserSolutionCase> {};

// Calls init_population directly, so the members are seen in the order in which they were
// produced. Genes of 100 and more mark a user solution, lower ones a candidate from init_genes.
TEST_P(UserSolutions, ComeFirstInTheirOrderAndAreOfferedOnce) {
    const UserSolutionCase& c = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    int next = 0;
    // The counter starts at 0 and the populations here are at most 5, so a new candidate cannot
    // reach 100 and pass for a user solution.
    number_every_try(ga, next);
    ga.population = c.population;
    ga.verbose = true;
    for (int n : c.offered) ga.user_initial_solutions.push_back(numbered(n));
    std::vector<int> evaluated_user_solutions;
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        const int n = number_of(genes);
        cost.value = n;
        // New candidates are accepted at the first try, which is why their numbers must come out
        // without gaps.
        if (n < 100) return true;
        evaluated_user_solutions.push_back(n);
        return std::find(c.rejected.begin(), c.rejected.end(), n) == c.rejected.end();
    };

    TinyGeneration g;
    std::vector<std::string> lines;
    {
        // The capture covers just the stage under test, and the lines are copied out while it
        // still exists; `lines` sits outside the block so the checks below can use it.
        CoutCapture capture;
        ga.init_population(g);
        lines = capture.lines();
    }

    // Has to be an ASSERT: with too few members the iterator arithmetic below would run past the
    // end of `numbers`.
    ASSERT_EQ(g.chromosomes.size(), c.population);
    const std::vector<int> numbers = numbers_of(g);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + c.leading.size()), c.leading);
    std::vector<int> expected_new;
    // The remaining places take the numbers from 0 up: 5 places with 3 user solutions leave {0,
    // 1}. A candidate made and thrown away would show up as a missing number.
    for (std::size_t n = 0; n < c.population - c.leading.size(); ++n) expected_new.push_back(static_cast<int>(n));
    EXPECT_EQ(std::vector<int>(numbers.begin() + c.leading.size(), numbers.end()), expected_new);
    // Compares order as well as content, so a solution offered twice, or one read after the
    // population was already full, fails here.
    EXPECT_EQ(evaluated_user_solutions, c.evaluated);
    EXPECT_EQ(lines, std::vector<std::string>{initial_population_line(c.population, c.attempts)});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(InitialPopulation, UserSolutions, ::testing::Values(
    UserSolutionCase{"FewerThanThePopulation", 5, {100, 101, 102}, {}, {100, 101, 102}, {100, 101, 102}, 2},
    UserSolutionCase{"MoreThanThePopulationLeaveTheRestUnread", 3, {100, 101, 102, 103, 104}, {},
                     {100, 101, 102}, {100, 101, 102}, 0},
    UserSolutionCase{"ARejectedOneIsDroppedAndNotRetried", 4, {100, 101, 102}, {101}, {100, 102}, {100, 101, 102}, 2},
    // The list fills up by accepted members, not by entries read.
    UserSolutionCase{"ARejectedOneTakesNoPlace", 2, {100, 101, 102, 103}, {100}, {101, 102}, {100, 101, 102}, 0}),
    [](const ::testing::TestParamInfo<UserSolutionCase>& info) { return name_of_case(info.param.name); });
// clang-format on

// ---- retries of rejected candidates -----------------------------------------------------------

enum class Stage { InitialPopulation, Breeding };

// Needed because an enum has no `name` for the template above; without it a failing test would
// show the bare enumerator value.
std::ostream& operator<<(std::ostream& out, Stage stage) {
    return out << (stage == Stage::InitialPopulation ? "InitialPopulation" : "Breeding");
}

// The evaluator accepts every `period`-th try of the stage and rejects the others. The initial
// population counts every try it makes, breeding only the rejected ones.
struct RetryCase {
    const char* name;
    Stage stage;
    // 1 accepts each try, 3 rejects two and accepts the third.
    int period;
    // For generation 0 this is places times period, 6 * 3 = 18. For breeding it is children times
    // (period - 1), 8 * 2 = 16, so a run without rejections reports 0.
    unsigned attempts;
};

class RejectedCandidates : public ::testing::TestWithParam<RetryCase> {};

// One evaluator serves both stages. It counts the tries of the chosen stage and notes the number
// of each accepted one; the finished generation must then hold just those numbers in that order.
TEST_P(RejectedCandidates, AreRetriedForTheSamePlaceAndCounted) {
    const RetryCase& c = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    int next = 0;
    number_every_try(ga, next);
    ga.population = c.stage == Stage::InitialPopulation ? 6 : 10;
    ga.crossover_fraction = 0.8;  // 8 children
    // Without mutation a breeding try takes one number, the one from crossover, so the gene of a
    // child is the number of its try.
    ga.mutation_rate = 0.0;
    const unsigned made = c.stage == Stage::InitialPopulation ? 6 : 8;
    int tries = 0;
    std::vector<int> accepted;
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        cost.value = number_of(genes);
        // `generation_step` is negative while generation 0 is built. Comparing the two booleans
        // gives "step below 0" for the initial population and "step 0 or more" for breeding, so
        // the generation 0 that ready_to_breed makes is accepted in full and not counted.
        const bool in_stage = (c.stage == Stage::InitialPopulation) == (ga.generation_step < 0);
        if (!in_stage) return true;
        // Counts before testing, so the first try is number 1: with period 3 the tries 3, 6, 9 and
        // so on pass.
        if (++tries % c.period != 0) return false;
        accepted.push_back(number_of(genes));
        return true;
    };

    TinyGeneration g;
    std::vector<std::string> lines;
    if (c.stage == Stage::InitialPopulation) {
        ga.verbose = true;
        CoutCapture capture;
        ga.init_population(g);
        lines = capture.lines();
    } else {
        ready_to_breed(ga);
        // Turned on after ready_to_breed, because generation 0 would print its own lines too.
        ga.verbose = true;
        CoutCapture capture;
        ga.crossover_and_mutation(g);
        lines = capture.lines();
    }

    // The stage has to end on an accepted try: 8 children at period 3 take 24 tries, and a 25th
    // would mean it went on after the last place was filled.
    EXPECT_EQ(tries, static_cast<int>(made) * c.period);
    // Equal lists show that a rejected candidate leaves no member behind and that the retry fills
    // the same place, keeping the order.
    EXPECT_EQ(numbers_of(g), accepted);
    EXPECT_EQ(accepted.size(), made);
    if (c.stage == Stage::InitialPopulation) {
        EXPECT_EQ(lines, std::vector<std::string>{initial_population_line(ga.population, c.attempts)});
    } else {
        // Breeding prints further lines when verbose, so the summary is filtered out by its
        // prefix, while the initial population must print its one line and nothing else.
        EXPECT_EQ(lines_starting_with(lines, "Mutations and crossovers of "),
                  std::vector<std::string>{breeding_line(made, c.attempts)});
        // One announcement per child, one crossover line per try.
        EXPECT_EQ(lines_starting_with(lines, "Action: crossover").size(), made);
        // A rejected child is bred again from a fresh crossover, not evaluated a second time: at
        // period 2, 8 children show 16 crossover lines.
        EXPECT_EQ(lines_starting_with(lines, "Crossover of chromosomes ").size(), made * unsigned(c.period));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stages, RejectedCandidates, ::testing::Values(
    RetryCase{"InitialPopulationAllAccepted", Stage::InitialPopulation, 1, 6},
    RetryCase{"InitialPopulationEveryOtherRejected", Stage::InitialPopulation, 2, 12},
    RetryCase{"InitialPopulationTwoOfThreeRejected", Stage::InitialPopulation, 3, 18},
    RetryCase{"BreedingAllAccepted", Stage::Breeding, 1, 0},
    RetryCase{"BreedingEveryOtherRejected", Stage::Breeding, 2, 8},
    RetryCase{"BreedingTwoOfThreeRejected", Stage::Breeding, 3, 16}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return name_of_case(info.param.name); });
// clang-format on

// An evaluator that rejects everything would keep a stage running for ever; the stop request it
// raises after five tries ends the retry loop right after that try.
class StopDuringRetries : public ::testing::TestWithParam<Stage> {};

// Goes through solve() rather than the stage method, since the reason returned and the generation
// left behind are decided there.
TEST_P(StopDuringRetries, EndsTheLoopAndTheRun) {
    const Stage stage = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    // Leaves the run plenty of generations to go, so reaching the limit cannot be what ends it.
    ga.generation_max = 10;
    int tries_in_stage = 0;
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
        cost.value = genes[0];
        // Breeding is pinned to step 1 exactly; a run that went on to step 2 would have its
        // candidates accepted and would end with another stop reason.
        const bool in_stage = stage == Stage::InitialPopulation ? ga.generation_step < 0 : ga.generation_step == 1;
        if (!in_stage) return true;
        if (++tries_in_stage == 5) ga.user_request_stop = true;
        // Turns a loop that ignores the request into a failure. The limit lies far above the 5
        // tries expected, so it plays no part in a passing run.
        if (tries_in_stage > 10000) throw std::logic_error("the retry loop went on after the stop request");
        return false;
    };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_EQ(tries_in_stage, 5);
    // The stopped step is dropped: generation 0 stays, and a stopped generation 0 leaves none.
    EXPECT_EQ(ga.last_generation.chromosomes.size(), stage == Stage::InitialPopulation ? 0u : ga.population);
}

INSTANTIATE_TEST_SUITE_P(Stages, StopDuringRetries, ::testing::Values(Stage::InitialPopulation, Stage::Breeding),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                             return std::string(info.param == Stage::InitialPopulation ? "InitialPopulation"
                                                                                       : "Breeding");
                         });

// The interactive evaluator is handed the generation under construction, which grows by one
// member per accepted candidate; every other try is rejected here.
TEST(InteractiveProduction, TheEvaluatorSeesTheGenerationBeingBuilt) {
    TinySolver ga;
    configure_tiny_iga(ga);  // population 10, 2 elites, 8 children
    int tries = 0;
    std::vector<std::size_t> sizes_in_generation_0;
    std::vector<std::size_t> sizes_in_generation_1;
    // Records the size before the verdict, so a rejected try and its retry must report the same
    // size. The sign of `generation_step` picks the list, as generation 0 is built while it is
    // negative.
    ga.eval_solution_IGA = [&](const TinyGenes& genes, TinyCost& cost, const TinyGeneration& g) {
        (ga.generation_step < 0 ? sizes_in_generation_0 : sizes_in_generation_1).push_back(g.chromosomes.size());
        cost.value = genes[0];
        // The count runs on through both generations. Generation 0 takes 20 tries, an even number,
        // so generation 1 again starts with a rejected one.
        return ++tries % 2 == 0;
    };
    ga.solve_init();
    ga.solve_next_generation();

    std::vector<std::size_t> expected_0;
    // Two tries per place give 0,0,1,1 up to 9,9. The size never reaches 10, because the evaluator
    // runs before the last member is added.
    for (std::size_t size = 0; size < 10; ++size) expected_0.insert(expected_0.end(), {size, size});
    std::vector<std::size_t> expected_1;
    // Starts at 2 because the two elites are already in the new generation when the first child is
    // evaluated; 8 children at two tries each make 16 entries.
    for (std::size_t size = 2; size < 10; ++size) expected_1.insert(expected_1.end(), {size, size});
    EXPECT_EQ(sizes_in_generation_0, expected_0);
    EXPECT_EQ(sizes_in_generation_1, expected_1);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), 10u);
}

// ---- breeding -----------------------------------------------------------------------------------

struct ChildCountCase {
    double crossover_fraction;
    unsigned population;
    // The fraction times the population, rounded: 0.25 * 10 = 2.5 becomes 3, and 0.1 * 4 = 0.4
    // becomes 0.
    unsigned children;
};

// Counts the children in four ways, by the members added, the calls of crossover, the lines
// announcing one and the summary. The case with 0 children shows that an empty result is allowed
// and still prints its summary.
TEST(Breeding, ChildrenPerGenerationRoundHalvesAwayFromZero) {
    for (const ChildCountCase& c : {ChildCountCase{0.8, 200, 160}, ChildCountCase{0.25, 10, 3},
                                    ChildCountCase{0.1, 4, 0}, ChildCountCase{1.0, 7, 7}}) {
        SCOPED_TRACE(std::to_string(c.crossover_fraction) + " of " + std::to_string(c.population));
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.population = c.population;
        ga.crossover_fraction = c.crossover_fraction;
        unsigned crossovers = 0;
        // Handing back the first parent gives a child whose genes passed the evaluator before, so
        // no retry blurs the count.
        ga.crossover = [&](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
            ++crossovers;
            return a;
        };
        ready_to_breed(ga);
        ga.verbose = true;
        TinyGeneration g;
        std::vector<std::string> lines;
        {
            CoutCapture capture;
            ga.crossover_and_mutation(g);
            lines = capture.lines();
        }
        EXPECT_EQ(g.chromosomes.size(), c.children);
        EXPECT_EQ(crossovers, c.children);
        EXPECT_EQ(lines_starting_with(lines, "Action: crossover").size(), c.children);
        // back() on an empty vector is undefined behaviour, so the test must stop here if nothing
        // was printed.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), breeding_line(c.children, 0));
    }
}

struct FractionCase {
    const char* name;
    // The cases here and the child counts above fix the range: 0 is refused, 1.0 is accepted and
    // anything beyond it is refused.
    double crossover_fraction;
    // Both ends, 0 and 1, are valid rates; the refused values lie outside them or are NaN.
    double mutation_rate;
    // Compared as a whole, so it must repeat the engine's wording exactly.
    const char* message;
};

class FractionChecks : public ::testing::TestWithParam<FractionCase> {};

TEST_P(FractionChecks, RejectTheValueBeforeAnyChildIsMade) {
    const FractionCase& c = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    int crossovers = 0;
    ga.crossover = [&](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
        ++crossovers;
        return a;
    };
    // Comes before the values under test are set, so generation 0 is made with the ordinary
    // configuration and the error can come from nothing but the breeding call.
    ready_to_breed(ga);
    ga.crossover_fraction = c.crossover_fraction;
    ga.mutation_rate = c.mutation_rate;
    TinyGeneration g;
    // Written out instead of EXPECT_THROW because the message is checked too. ADD_FAILURE covers
    // the call that returns normally; an exception of another type leaves the test body and fails
    // it as well.
    try {
        ga.crossover_and_mutation(g);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    // An empty generation and no crossover show that the check comes before any work, so a refused
    // call leaves nothing half done.
    EXPECT_TRUE(g.chromosomes.empty());
    EXPECT_EQ(crossovers, 0);
}

// NaN makes each ordered comparison false, so a test such as "x <= 0 or x > 1" lets it through.
// The NaN cases hold the range checks to a form that catches it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Breeding, FractionChecks, ::testing::Values(
    FractionCase{"ZeroCrossoverFraction", 0.0, 0.1, "Wrong crossover fractoin"},
    FractionCase{"CrossoverFractionAboveOne", 1.0000001, 0.1, "Wrong crossover fractoin"},
    FractionCase{"NegativeCrossoverFraction", -0.5, 0.1, "Wrong crossover fractoin"},
    FractionCase{"NaNCrossoverFraction", kNaN, 0.1, "Wrong crossover fractoin"},
    FractionCase{"NegativeMutationRate", 0.5, -0.01, "Wrong mutation rate"},
    FractionCase{"MutationRateAboveOne", 0.5, 1.5, "Wrong mutation rate"},
    FractionCase{"NaNMutationRate", 0.5, kNaN, "Wrong mutation rate"},
    FractionCase{"BothWrongNamesTheFractionFirst", 2.0, -1.0, "Wrong crossover fractoin"}),
    [](const ::testing::TestParamInfo<FractionCase>& info) { return name_of_case(info.param.name); });
// clang-format on

TEST(Breeding, MutationRateOneMutatesEveryChildAndZeroNone) {
    // At the two ends of the range chance plays no part, so exact counts can be expected without
    // fixing a seed.
    for (const double rate : {0.0, 1.0}) {
        SCOPED_TRACE(rate);
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.crossover_fraction = 0.8;  // 8 children
        ga.mutation_rate = rate;
        int mutations = 0;
        int scales = 0;
        ga.mutate = [&](const TinyGenes& genes, const Rnd01&, double) {
            ++mutations;
            return genes;
        };
        // Must be asked once per mutation: a call for a child that is not mutated would show as a
        // count above the expected one.
        ga.get_shrink_scale = [&](int, const Rnd01&) {
            ++scales;
            return 1.0;
        };
        ready_to_breed(ga);
        ga.verbose = true;
        TinyGeneration g;
        std::vector<std::string> lines;
        {
            CoutCapture capture;
            ga.crossover_and_mutation(g);
            lines = capture.lines();
        }
        const int expected = rate == 1.0 ? 8 : 0;
        EXPECT_EQ(mutations, expected);
        EXPECT_EQ(scales, expected);
        EXPECT_EQ(lines_starting_with(lines, "Mutation of chromosome ").size(), std::size_t(expected));
    }
}

// Two logs are filled side by side, what get_shrink_scale was asked and what mutate received, and
// entry i of one must belong to entry i of the other.
TEST(Breeding, MutationUsesTheShrinkScaleOfTheGenerationBeingBuilt) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 3;
    ga.mutation_rate = 1.0;
    std::vector<std::pair<int, int>> asked;  // (argument, generation_step at the call)
    ga.get_shrink_scale = [&](int n_generation, const Rnd01&) {
        asked.emplace_back(n_generation, ga.generation_step);
        // Gives each generation its own scale, 1/2, 1/3 and 1/4 for generations 1 to 3, so the
        // value that reaches mutate tells which generation it was computed for.
        return 1.0 / (n_generation + 1);
    };
    std::vector<std::pair<double, int>> scales;  // (scale received, generation_step)
    ga.mutate = [&](const TinyGenes& genes, const Rnd01&, double scale) {
        scales.emplace_back(scale, ga.generation_step);
        return genes;
    };
    ga.solve();

    // Both size checks are ASSERTs because the loop below indexes the two logs together.
    ASSERT_EQ(asked.size(), 3u * 7u);  // 7 children in each of generations 1 to 3
    ASSERT_EQ(scales.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // A stage that passed the number of the previous generation would log (0, 1) for the first
        // child.
        EXPECT_EQ(asked[i].first, asked[i].second);
        EXPECT_DOUBLE_EQ(scales[i].first, 1.0 / (scales[i].second + 1));
    }
    // First 1 and last 3: generation 0 asks for no scale, and the last generation bred is
    // generation_max itself.
    EXPECT_EQ(asked.front().first, 1);
    EXPECT_EQ(asked.back().first, 3);
}

// Four members make equal draws frequent (about one try in four); those draws are redrawn
// without a count or a line, and the parents crossover receives are two different members of
// the previous generation, handed over in place.
TEST(Breeding, ParentsAreTwoDifferentMembersOfThePreviousGeneration) {
    TinySolver ga;
    configure_tiny_soga(ga);
    int next = 0;
    // Sets all three callbacks; crossover is replaced below by one that also records the parents
    // but draws from the same counter, so numbers stay unique over the whole run.
    number_every_try(ga, next);
    ga.population = 4;
    ga.elite_count = 1;
    ga.crossover_fraction = 0.75;  // 3 children
    ga.generation_max = 8;
    std::vector<std::pair<int, int>> parents;
    ga.crossover = [&](const TinyGenes& a, const TinyGenes& b, const Rnd01&) {
        // While children are bred, `last_generation` still holds the generation the parents come
        // from.
        const auto& members = ga.last_generation.chromosomes;
        int ia = -1;
        int ib = -1;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Finds the index by address, not by value. If the stage passed copies of the genes no
            // address would match, the index would stay -1 and the checks for >= 0 would fail.
            if (&members[i].genes == &a) ia = static_cast<int>(i);
            if (&members[i].genes == &b) ib = static_cast<int>(i);
        }
        parents.emplace_back(ia, ib);
        // Each number is handed out once, so equal numbers would mean that the same member was
        // drawn twice.
        EXPECT_NE(number_of(a), number_of(b));
        return next_number(next);
    };
    ga.verbose = true;
    std::vector<std::string> lines;
    {
        CoutCapture capture;
        ga.solve();
        lines = capture.lines();
    }

    ASSERT_EQ(parents.size(), 8u * 3u);
    std::vector<std::string> expected_lines;
    // Rebuilds the expected lines from the recorded indices, which the engine prints counted from
    // 0 and in the order of the arguments.
    for (const auto& pair : parents) {
        EXPECT_GE(pair.first, 0);
        EXPECT_GE(pair.second, 0);
        EXPECT_NE(pair.first, pair.second);
        expected_lines.push_back("Crossover of chromosomes " + std::to_string(pair.first) + "," +
                                 std::to_string(pair.second));
    }
    // The lists must match one to one, so a redrawn pair that printed a line of its own would make
    // the output longer than the 24 recorded crossovers.
    EXPECT_EQ(lines_starting_with(lines, "Crossover of chromosomes "), expected_lines);
    EXPECT_EQ(lines_starting_with(lines, "Mutations and crossovers of "),
              std::vector<std::string>(8, breeding_line(3, 0)));
}

// In the interactive mode the elites and the children must make exactly one population.
TEST(Breeding, InteractiveChildrenMustCompleteThePopulation) {
    // With 20 elites in a population of 100, 0.8 gives 80 children and fits, while 0.7 gives 70,
    // which makes 90 and must be refused.
    for (const double fraction : {0.8, 0.7}) {
        SCOPED_TRACE(fraction);
        TinySolver ga;
        configure_tiny_iga(ga);
        ga.population = 100;
        ga.elite_count = 20;
        ga.crossover_fraction = fraction;
        int crossovers = 0;
        ga.crossover = [&](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
            ++crossovers;
            return a;
        };
        ga.solve_init();
        // Exact comparison is fine here because `fraction` is a copy of this same literal.
        if (fraction == 0.8) {
            // Undefined is what an ordinary step returns when the run has not ended.
            EXPECT_EQ(ga.solve_next_generation(), StopReason::Undefined);
            EXPECT_EQ(crossovers, 80);
            EXPECT_EQ(ga.last_generation.chromosomes.size(), 100u);
            continue;
        }
        try {
            // solve_init has already passed with the same settings, so the mismatch is reported at
            // the first breeding step and not earlier.
            ga.solve_next_generation();
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
        }
        EXPECT_EQ(crossovers, 0);
    }
}

// A pool from which two different parents cannot be drawn, or whose roulette table belongs to
// other members, would make the parent draw loop for ever; the stage refuses it instead.
struct ParentPoolCase {
    const char* name;
    std::size_t members;
    // The table fits the pool when it has one entry per member. 0 stands for a generation that was
    // not ranked, and 5 entries for 3 members for a table left from others.
    std::size_t table_entries;  // entries of the pool's selection table
    // Times the number of members this gives the children to breed: 0.4 of 1 rounds to 0, and a
    // stage with no child to breed needs no parents.
    double crossover_fraction;
    const char* message_part;  // nullptr: the stage runs
};

class ParentPool : public ::testing::TestWithParam<ParentPoolCase> {};

// Builds the previous generation by hand instead of calling ready_to_breed, since a ranked
// generation 0 could not have a table whose size differs from its members.
TEST_P(ParentPool, MustOfferTwoDifferentRankedParents) {
    const ParentPoolCase& c = GetParam();
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.population = static_cast<unsigned>(c.members);
    ga.crossover_fraction = c.crossover_fraction;
    int crossovers = 0;
    ga.crossover = [&](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
        ++crossovers;
        return a;
    };
    ga.last_generation = TinyGeneration{};
    for (std::size_t i = 0; i < c.members; ++i) {
        TinyChromosome X{};
        X.genes = numbered(static_cast<int>(i));
        ga.last_generation.chromosomes.push_back(X);
    }
    // Fills the table with evenly rising cumulative chances that end at exactly 1.0; five entries
    // are 0.2, 0.4, 0.6, 0.8 and 1.0.
    for (std::size_t i = 1; i <= c.table_entries; ++i)
        ga.last_generation.selection_chance_cumulative.push_back(double(i) / double(c.table_entries));
    ga.generation_step = 1;

    // Named, so that it lives to the end of the test; a temporary would be destroyed on this line,
    // before the call it guards.
    const StopWatchdog watchdog(ga, std::chrono::seconds(5));
    TinyGeneration g;
    if (c.message_part == nullptr) {
        EXPECT_NO_THROW(ga.crossover_and_mutation(g));
        EXPECT_TRUE(g.chromosomes.empty());
        return;
    }
    try {
        ga.crossover_and_mutation(g);
        // A draw loop cut short by the watchdog also returns without an error; printing the flag
        // tells that apart from a stage that simply accepted the pool.
        ADD_FAILURE() << "no error raised (stop requested by the watchdog: " << ga.user_request_stop << ")";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
    EXPECT_EQ(crossovers, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Breeding, ParentPool, ::testing::Values(
    ParentPoolCase{"OneMember", 1, 1, 1.0, "two different parents"},
    ParentPoolCase{"OneMemberAndNoChildToBreed", 1, 1, 0.4, nullptr},
    ParentPoolCase{"NeverRanked", 3, 0, 1.0, "ranked"},
    ParentPoolCase{"TableOfOtherMembers", 3, 5, 1.0, "ranked"}),
    [](const ::testing::TestParamInfo<ParentPoolCase>& info) { return name_of_case(info.param.name); });
// clang-format on

// ---- survivor selection -------------------------------------------------------------------------

// Members whose genes are their costs; ranked, their order is 1, 5, 3, 0, 4, 2.
TinyGeneration ranked_generation(TinySolver& ga) {
    // Costs are all different, so the ranking has no ties and a cost identifies one member.
    TinyGeneration g;
    for (double cost : {0.5, 0.1, 0.9, 0.3, 0.7, 0.2}) {
        TinyChromosome X{};
        // The cost goes into the genes as well as into `total_cost`: the first tells the test
        // which member was copied, the second is what the ranking goes by.
        X.genes = {cost};
        X.total_cost = cost;
        g.chromosomes.push_back(X);
    }
    ga.rank_population_SO(g);
    return g;
}

struct SelectionCase {
    const char* name;
    unsigned population;
    int elite_count;
    // The engine prints members counted from 1, while sorted_indices counts from 0: the first
    // three ranked, 1, 5 and 3, are printed as "2, 6, 4".
    const char* elites_line;
    // Set where the elites alone fill the population, so no place is left to be drawn at random.
    bool draws_nothing;
};

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, KeepsTheElitesInRankOrderThenDrawsDistinctMembers) {
    const SelectionCase& c = GetParam();
    constexpr std::uint64_t seed = 99;
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.population = c.population;
    ga.elite_count = c.elite_count;
    ga.generation_step = 1;
    ga.verbose = true;
    const TinyGeneration g = ranked_generation(ga);
    ASSERT_EQ(g.sorted_indices, (std::vector<int>{1, 5, 3, 0, 4, 2}));
    // Done right before the selection, so that whatever used the generator earlier cannot disturb
    // the comparison with the untouched solver below.
    ga.reseed(seed);

    TinyGeneration g2;
    std::vector<std::string> lines;
    {
        CoutCapture capture;
        ga.select_population_SO(g, g2);
        lines = capture.lines();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{c.elites_line, "Selection done."}));
    // An ASSERT on the exact size; the loop below checks that these survivors differ from one
    // another.
    ASSERT_EQ(g2.chromosomes.size(), c.population);
    std::set<double> seen;
    for (std::size_t i = 0; i < g2.chromosomes.size(); ++i) {
        const double cost = g2.chromosomes[i].genes[0];
        // insert reports false for a value already in the set. Exact doubles serve as keys because
        // the costs are copied, not computed.
        EXPECT_TRUE(seen.insert(cost).second) << "member of cost " << cost << " chosen twice";
        // The first places must follow the ranking; the others depend on the random draw, so for
        // them distinctness is all that is checked.
        if (i < std::size_t(c.elite_count)) {
            EXPECT_EQ(cost, g.chromosomes[std::size_t(g.sorted_indices[i])].total_cost) << "elite " << i;
        }
    }
    if (c.draws_nothing) {
        TinySolver untouched;
        untouched.reseed(seed);
        // Two generators with one seed give the same next number as long as neither has been used,
        // so a single draw inside the selection would normally make these differ.
        EXPECT_EQ(ga.random01(), untouched.random01()) << "the selection drew a random number";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Selection, Selection, ::testing::Values(
    SelectionCase{"ThreeElites", 5, 3, "Transfered elites: 2, 6, 4", false},
    SelectionCase{"NoElites", 4, 0, "Transfered elites: ", false},
    SelectionCase{"OnlyElites", 3, 3, "Transfered elites: 2, 6, 4", true},
    SelectionCase{"EveryMemberAnElite", 6, 6, "Transfered elites: 2, 6, 4, 1, 5, 3", true}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return name_of_case(info.param.name); });
// clang-format on

// More survivors than distinct members could never be drawn; the selection says so at once.
TEST(Selection, RefusesMoreSurvivorsThanMembers) {
    struct Case {
        unsigned population;
        int elite_count;
    };
    // The pool has 6 members: 7 survivors without elites are one too many, 8 with 3 elites would
    // need 5 draws from the 3 left, and 7 elites exceed the pool by themselves.
    for (const Case& c : {Case{7, 0}, Case{8, 3}, Case{7, 7}}) {
        SCOPED_TRACE(std::to_string(c.population) + " survivors, " + std::to_string(c.elite_count) + " elites");
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.population = c.population;
        ga.elite_count = c.elite_count;
        ga.generation_step = 1;
        const TinyGeneration g = ranked_generation(ga);
        TinyGeneration g2;
        try {
            ga.select_population_SO(g, g2);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("select_population_SO"), std::string::npos) << e.what();
        }
        // The elites must not have been copied either, so the refusal has to come before the first
        // survivor is added.
        EXPECT_TRUE(g2.chromosomes.empty());
    }
}

// ---- a bound on the tries per place -------------------------------------------------------------

// An evaluator that rejects everything kept a stage running for ever, on one thread silently.
// With tries_per_place_max the stage ends with an error that names it, the place, the count and
// the remedy; threaded stages bring it back through their worker failure path. User solutions
// stay one try each and do not count.
TEST(TriesPerPlace, ABoundEndsAStageThatRejectsEverything) {
    enum class Workers { None, Static, Dynamic };
    struct Case {
        const char* name;
        EA::GA_MODE mode;
        Workers workers;
        bool in_breeding;  // else in generation 0
        // The one case that uses this offers 6, more than the bound of 4, so counting them as
        // tries would end the run.
        unsigned rejected_user_solutions;
        // The start of the expected message, not all of it. With workers it stops before the place
        // number, because which place runs out first depends on how the threads are scheduled.
        const char* expected;  // nullptr: the run ends normally
    };
    // A place is the index in the generation being built, counting the members already there. That
    // is 0 in generation 0, 2 behind the two elites of the interactive mode, and 10 in the
    // single-objective run, where the first child follows ten members.
    const std::vector<Case> cases = {
        {"Generation0", EA::GA_MODE::SOGA, Workers::None, false, 0,
         "init_population: no candidate for place 0 was accepted in 4 tries (tries_per_place_max); loosen "
         "eval_solution, or accept such candidates and give them a penalty cost instead of rejecting them, or "
         "raise tries_per_place_max"},
        {"Generation0StaticWorkers", EA::GA_MODE::SOGA, Workers::Static, false, 0,
         "init_population: no candidate for place "},
        {"Generation0DynamicWorkers", EA::GA_MODE::SOGA, Workers::Dynamic, false, 0,
         "init_population: no candidate for place "},
        {"Breeding", EA::GA_MODE::SOGA, Workers::None, true, 0,
         "crossover_and_mutation: no candidate for place 10 was accepted in 4 tries (tries_per_place_max; "},
        {"BreedingDynamicWorkers", EA::GA_MODE::SOGA, Workers::Dynamic, true, 0,
         "crossover_and_mutation: no candidate for place "},
        {"Interactive", EA::GA_MODE::IGA, Workers::None, true, 0,
         "crossover_and_mutation: no candidate for place 2 was accepted in 4 tries (tries_per_place_max; "},
        {"RejectedUserSolutionsDoNotCount", EA::GA_MODE::SOGA, Workers::None, false, 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinySolver ga;
        if (c.mode == EA::GA_MODE::IGA)
            configure_tiny_iga(ga);
        else
            configure_tiny_soga(ga);
        if (c.workers != Workers::None) {
            ga.multi_threading = true;
            ga.dynamic_threading = c.workers == Workers::Dynamic;
            ga.N_threads = 2;
            ga.idle_delay_us = 10;
        }
        ga.tries_per_place_max = 4;
        for (unsigned i = 0; i < c.rejected_user_solutions; ++i) ga.user_initial_solutions.push_back({2.0});
        // Rejects the user solutions (gene 2) and, in the stage under test, everything.
        const auto accept = [&ga, &c](const TinyGenes& genes) {
            if (genes[0] >= 2.0) return false;
            // Accepts everything in the case that should end normally. Otherwise breeding cases
            // pass generation 0 and reject from step 1 on, while the others reject as long as the
            // step is negative, that is in generation 0.
            return c.expected == nullptr || (c.in_breeding ? ga.generation_step < 1 : ga.generation_step >= 0);
        };
        if (c.mode == EA::GA_MODE::IGA)
            ga.eval_solution_IGA = [accept](const TinyGenes& genes, TinyCost& cost, const TinyGeneration&) {
                cost.value = genes[0];
                return accept(genes);
            };
        else
            ga.eval_solution = [accept](const TinyGenes& genes, TinyCost& cost) {
                cost.value = genes[0];
                return accept(genes);
            };
        // Stays empty if solve() returns normally, which the checks below read as "no error".
        std::string error;
        try {
            ga.solve();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        if (c.expected == nullptr) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
        } else {
            // rfind with position 0 can match at the very start alone, so this is a starts-with
            // test that does not search the whole message.
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
            const std::string evaluator = c.mode == EA::GA_MODE::IGA ? "eval_solution_IGA" : "eval_solution";
            // The comma after the name matters: without it "eval_solution" would also be found
            // inside "eval_solution_IGA".
            EXPECT_NE(error.find("; loosen " + evaluator + ", "), std::string::npos) << error;
            if (c.in_breeding) {
                EXPECT_NE(error.find(" rejected by " + evaluator + ", "), std::string::npos) << error;
            }
        }
    }
}

// A selection table that gives one member every chance draws the same parent for ever; with the
// bound such draws count as tries and end the stage.
TEST(TriesPerPlace, DrawsOfTheSameParentCount) {
    TinySolver ga;
    configure_tiny_soga(ga);
    int crossovers = 0;
    ga.crossover = [&](const TinyGenes& a, const TinyGenes&, const Rnd01&) {
        ++crossovers;
        return a;
    };
    // Must come before the table is overwritten, since generation 0 fills the table. The bound is
    // set afterwards too, so it applies to the breeding call alone.
    ready_to_breed(ga);
    ga.tries_per_place_max = 3;
    // With each entry at 1.0, any number drawn leads to the same member, so two different parents
    // cannot come up. The size of the table is unchanged, so the stage does not refuse it as a
    // table of other members.
    std::fill(ga.last_generation.selection_chance_cumulative.begin(),
              ga.last_generation.selection_chance_cumulative.end(), 1.0);
    TinyGeneration g;
    const StopWatchdog watchdog(ga, std::chrono::seconds(5));
    try {
        ga.crossover_and_mutation(g);
        ADD_FAILURE() << "no error raised (stop requested by the watchdog: " << ga.user_request_stop << ")";
    } catch (const std::runtime_error& e) {
        // The two counts add up to the bound, 0 + 3 = 3, and tell a strict evaluator from a table
        // that yields one parent.
        const std::string expected =
            "crossover_and_mutation: no candidate for place 0 was accepted in 3 tries (tries_per_place_max; 0 "
            "rejected by eval_solution, 3 drew the same parent twice)";
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
    // The equal pair is noticed before crossover is called, so these tries cost no crossover.
    EXPECT_EQ(crossovers, 0);
}

// A knapsack whose capacity most random packings exceed: rejecting the overfull ones soon uses up
// the tries for a place, while a penalty cost lets the run work its way to a feasible packing.
// The penalty part is the guide's example.
TEST(TriesPerPlace, APenaltyFindsWhatRejectionCannot) {
    struct Item {
        double value;
        // Whole units make the smallest possible excess 1, and the penalty below depends on that.
        double weight;  // in whole units
    };
    const std::vector<Item> items = {{10, 5}, {7, 3}, {12, 6}, {3, 1}, {9, 4}, {4, 2},
                                     {11, 7}, {6, 3}, {8, 5}, {5, 2}, {13, 8}, {2, 1}};
    const double capacity = 9;  // random packings weigh about 24
    double total_value_of_all_items = 0;
    // Comes to 90 for these items and is the price of one unit of excess weight. An overfull
    // packing thus costs at least -90 + 90 = 0, while a feasible one with anything in it costs
    // less than 0, so the ranking cannot prefer an overfull one.
    for (const Item& item : items) total_value_of_all_items += item.value;

    // [guide:knapsack_penalty]
    struct Load {
        // The evaluator adds to these fields, so it depends on being given a Load that starts at
        // zero.
        double value = 0.0;  // of the items packed
        double weight = 0.0;
    };
    using Solver = EA::Genetic<std::vector<bool>, Load>;
    Solver ga;
    ga.eval_solution = [&](const std::vector<bool>& packed, Load& load) {
        for (std::size_t i = 0; i < packed.size(); ++i)
            if (packed[i]) {
                load.value += items[i].value;
                load.weight += items[i].weight;
            }
        return true;  // every candidate is accepted; the cost judges it
    };
    ga.calculate_SO_total_fitness = [&](const Solver::thisChromosomeType& X) {
        // Zero for a packing that fits, which is then judged by its value alone. Items of weight 6
        // and 5 exceed the capacity by 2 and cost -22 + 90 * 2 = 158.
        const double excess = std::max(0.0, X.middle_costs.weight - capacity);
        return -X.middle_costs.value + total_value_of_all_items * excess;  // lower is better
    };
    // [/guide:knapsack_penalty]

    ga.multi_threading = false;
    ga.population = 30;
    ga.generation_max = 40;
    // A fixed seed on a single thread makes the run repeatable, so the thresholds below do not
    // depend on luck.
    ga.reseed(7);
    ga.init_genes = [&](std::vector<bool>& packed, const Rnd01& rnd01) {
        // The size has to be set here, because the loop below, the evaluator and the operators all
        // take the number of items from the vector itself.
        packed.resize(items.size());
        for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = rnd01() < 0.5;
    };
    ga.crossover = [](const std::vector<bool>& a, const std::vector<bool>& b, const Rnd01& rnd01) {
        std::vector<bool> child = a;
        // Takes each item from either parent with equal chance; both parents have the same length,
        // so b[i] is in range.
        for (std::size_t i = 0; i < child.size(); ++i)
            if (rnd01() < 0.5) child[i] = b[i];
        return child;
    };
    ga.mutate = [](const std::vector<bool>& packed, const Rnd01& rnd01, double) {
        std::vector<bool> mutated = packed;
        // Scales the random number to an index, 0.5 of 12 items to 6. The min keeps a draw of
        // exactly 1.0 from giving 12, one past the end.
        const auto i = std::min(mutated.size() - 1, static_cast<std::size_t>(rnd01() * double(mutated.size())));
        mutated[i] = !mutated[i];
        return mutated;
    };
    // Replaces the per-generation report with nothing, which keeps 40 generations out of the test
    // output.
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const std::vector<bool>&) {};

    ga.solve();
    const auto& members = ga.last_generation.chromosomes;
    // Refers into the solver's last generation, so it must be read before the second solve() below
    // builds new ones.
    const Load& best = members[std::size_t(ga.last_generation.best_chromosome_index)].middle_costs;
    EXPECT_LE(best.weight, capacity);
    // One below the optimum of 21, reached for example by values 7, 3, 9 and 2 with weights 3 + 1
    // + 4 + 1 = 9, so a near miss of the search still passes.
    EXPECT_GE(best.value, 20.0);  // the best packing is worth 21

    // The same search with the overfull packings rejected.
    const auto penalised_evaluation = ga.eval_solution;
    ga.eval_solution = [&](const std::vector<bool>& packed, Load& load) {
        penalised_evaluation(packed, load);
        // The same capacity rule as before, now as a verdict instead of a cost.
        return load.weight <= capacity;
    };
    // Set just for the second run, where a place whose 20 tries are all overfull ends the run with
    // an error.
    ga.tries_per_place_max = 20;
    EXPECT_THROW(ga.solve(), std::runtime_error);
}

}  // namespace
