/*
 * Runs small solver problems through the engine's generation loop and checks when a run ends, what
 * it records and prints, and which state it leaves behind. The tests share one pattern: a helper
 * fills in a solver, the test overrides settings or callbacks, then either solve() runs the whole
 * loop or solve_init() and solve_next_generation() drive it step by step. Callbacks capture the
 * solver and local counters by reference, so they both observe the run and steer it, for instance
 * by raising user_request_stop. The results are then read from the returned StopReason and the
 * solver's public fields. Overrides have to follow the configure call, or the helper could replace
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture.hpp"
#include "tiny_problem.hpp"

namespace {

using ea_test::configure_tiny_iga;
using ea_test::configure_tiny_nsga3;
using ea_test::configure_tiny_soga;
using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;
using EA::StopReason;

// Every candidate is the same, so every generation is identical to the one before.
void make_every_generation_identical(TinySolver& ga) {
    // Identical genes are not enough by themselves: mutate must also hand its input back, and the
    // crossover left in place must return 0.5 for two parents of 0.5.
    ga.init_genes = [](TinyGenes& genes, const std::function<double(void)>&) { genes = {0.5}; };
    ga.mutate = [](const TinyGenes& g, const std::function<double(void)>&, double) { return g; };
}

// One row of the stop table. Limits of 0, 1 and 2 generations all end at step 2, the first step
// whose test can end a run. With identical generations and a stall limit of 10, the tests at steps
// 2 to 11 make ten stalls, so the run ends at 11; if generation_max is 11 as well, the generation
// limit is the reason given.
struct StopCase {
    const char* name;
    EA::GA_MODE mode;
    int generation_max;
    // Zero ends the run at step 2 even while the averages change, and does so in the NSGA_III mode
    // too, where a limit of 10 does not stop even identical generations.
    int average_stall_max;
    bool identical_generations;
    StopReason expected;
    // Index of the last generation, not a count: generation 0 comes first, so 11 here means 12
    // generations.
    int last_generation_step;
};

// GoogleTest prints parameters through this operator in its messages. It is found by
// argument-dependent lookup, so it has to stay in the namespace of StopCase.
std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }

// The instantiation prefix makes this suite Loop/StopCriteria, which keeps its cases apart from
// the plain TEST that also uses the suite name StopCriteria.
class StopCriteria : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopCriteria, EndTheRunWithTheFirstCriterionThatHolds) {
    const StopCase& c = GetParam();
    TinySolver ga;
    if (c.mode == EA::GA_MODE::NSGA_III)
        configure_tiny_nsga3(ga);
    else
        configure_tiny_soga(ga);
    ga.generation_max = c.generation_max;
    ga.average_stall_max = c.average_stall_max;
    // Has to come after the configure call, because it replaces callbacks on the solver.
    if (c.identical_generations) make_every_generation_identical(ga);
    int reports = 0;
    // The two modes report through different callbacks with different last arguments, so the
    // counter must be attached to the one that the mode calls.
    if (c.mode == EA::GA_MODE::NSGA_III)
        ga.MO_report_generation = [&](int, const TinyGeneration&, const std::vector<unsigned>&) { ++reports; };
    else
        ga.SO_report_generation = [&](int, const TinyGeneration&, const TinyGenes&) { ++reports; };

    EXPECT_EQ(ga.solve(), c.expected);
    EXPECT_EQ(ga.generation_step, c.last_generation_step);
    // One summary and one report per generation, generation 0 included.
    EXPECT_EQ(reports, c.last_generation_step + 1);
    // The cast keeps the comparison between unsigned values; a last step of 7 needs 8 summaries.
    EXPECT_EQ(ga.generations_so_abs.size(), std::size_t(c.last_generation_step + 1));
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Loop, StopCriteria, ::testing::Values(
    StopCase{"GenerationMax0", EA::GA_MODE::SOGA, 0, 10, false, StopReason::MaxGenerations, 2},
    StopCase{"GenerationMax1", EA::GA_MODE::SOGA, 1, 10, false, StopReason::MaxGenerations, 2},
    StopCase{"GenerationMax2", EA::GA_MODE::SOGA, 2, 10, false, StopReason::MaxGenerations, 2},
    StopCase{"GenerationMax7", EA::GA_MODE::SOGA, 7, 1000, false, StopReason::MaxGenerations, 7},
    StopCase{"IdenticalGenerationsStallTheAverageFirst", EA::GA_MODE::SOGA, 100, 10, true, StopReason::StallAverage, 11},
    StopCase{"MaxGenerationsBeforeStall", EA::GA_MODE::SOGA, 11, 10, true, StopReason::MaxGenerations, 11},
    StopCase{"AverageStallMaxZero", EA::GA_MODE::SOGA, 50, 0, false, StopReason::StallAverage, 2},
    StopCase{"AverageStallMaxZeroManyObjectives", EA::GA_MODE::NSGA_III, 50, 0, false, StopReason::StallAverage, 2},
    StopCase{"ManyObjectivesNeverStall", EA::GA_MODE::NSGA_III, 15, 10, true, StopReason::MaxGenerations, 15}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(StopCriteria, BestStallsWhenOnlyTheAverageMoves) {
    TinySolver ga;
    configure_tiny_soga(ga);
    // Far beyond the expected end at step 4, so the generation limit cannot be what stops the run.
    ga.generation_max = 100;
    ga.best_stall_max = 3;
    // Member 0 of every generation is the same elite of cost 0; the rest drift.
    ga.user_initial_solutions = {{0.0}};
    // One elite is enough to carry the cost 0 member into each next generation and so keep the
    // best cost constant.
    ga.elite_count = 1;
    EXPECT_EQ(ga.solve(), StopReason::StallBest);
    EXPECT_EQ(ga.generation_step, 4);  // stall tests at generations 2, 3 and 4
}

// Members 1 and 3 tie at cost 0.2, and index 3 must win. Both the generation passed to the report
// and last_generation must agree on it.
TEST(Loop, ReportsTheLaterOfTwoEqualBestCosts) {
    TinySolver ga;
    configure_tiny_soga(ga);
    // Equal to the number of user solutions, so no random member joins and the average is exact:
    // (0.7 + 0.2 + 0.9 + 0.2) / 4 = 0.5.
    ga.population = 4;
    ga.user_initial_solutions = {{0.7}, {0.2}, {0.9}, {0.2}};
    // Only compared with null after the run, never dereferenced, so the test does not depend on
    // how long the reported genes live.
    const TinyGenes* reported = nullptr;
    // Starts at a value that no index can have, so a report that never ran fails the check below.
    int best_index = -2;
    ga.SO_report_generation = [&](int step, const TinyGeneration& g, const TinyGenes& best) {
        if (step == 0) {
            reported = &best;
            best_index = g.best_chromosome_index;
        }
    };
    ga.solve_init();
    EXPECT_EQ(best_index, 3);
    EXPECT_EQ(ga.last_generation.best_chromosome_index, 3);
    EXPECT_DOUBLE_EQ(ga.last_generation.best_total_cost, 0.2);
    EXPECT_DOUBLE_EQ(ga.last_generation.average_cost, 0.5);
    ASSERT_NE(reported, nullptr);
}

TEST(Loop, GenerationStepAndTimesAdvancePerGeneration) {
    TinySolver ga;
    configure_tiny_soga(ga);
    std::vector<int> steps;
    std::vector<double> times;
    ga.SO_report_generation = [&](int step, const TinyGeneration& g, const TinyGenes&) {
        steps.push_back(step);
        times.push_back(g.exe_time);
    };
    ga.solve();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (double t : times) EXPECT_GE(t, 0.0);
}

// solve() does not clear generations_so_abs: each run adds generations 0 to 5, and 6 + 6 gives 12.
TEST(Loop, ASecondRunAppendsItsSummariesBehindTheFirst) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.solve();
    ga.solve();
    EXPECT_EQ(ga.generations_so_abs.size(), 12u);
}

TEST(Loop, PrintsNothingWhenNotVerbose) {
    TinySolver ga;
    configure_tiny_soga(ga);
    // Must be alive while solve() runs, and is read before it goes out of scope.
    ea_test::CoutCapture capture;
    ga.solve();
    EXPECT_EQ(capture.text(), "");
}

TEST(Loop, VerboseRunPrintsBannersCountsSelectionsAndTheStopReason) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.verbose = true;
    ga.population = 4;
    ga.elite_count = 1;
    // Half of the 4 members gives the 2 children per generation that the pattern below expects.
    ga.crossover_fraction = 0.5;
    // Every child is mutated at this rate, so the mutation line appears after each crossover and
    // the sequence of lines is fixed. The stream prints the value as 1.
    ga.mutation_rate = 1.0;
    // A limit of 0 still breeds two generations, which is why the pattern is matched twice.
    ga.generation_max = 0;
    // Declared outside the block so that the text outlives the capture, which ends before the
    // lines are checked.
    std::vector<std::string> lines;
    {
        ea_test::CoutCapture capture;
        EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
        lines = capture.lines();
    }
    const std::string banner(38, '*');
    std::vector<std::string> expected_start{banner,
                                            "*             GA started             *",
                                            banner,
                                            "population: 4",
                                            "elite_count: 1",
                                            "crossover_fraction: 0.5",
                                            "mutation_rate: 1",
                                            banner,
                                            "Initial population of 4 was created with 4 attemps."};
    // Stops the test here if the output is too short, since the iterator arithmetic in the next
    // check would otherwise run past the end.
    ASSERT_GE(lines.size(), expected_start.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected_start.size()), expected_start);

    // Each bred generation: two children, each announced, crossed and mutated, then the count
    // and the selection.
    const std::vector<std::string> generation_pattern{
        "Action: crossover", "Crossover of chromosomes [0-3],[0-3]", "Mutation of chromosome ",
        "Action: crossover", "Crossover of chromosomes [0-3],[0-3]", "Mutation of chromosome ",
        "Mutations and crossovers of 2 solutions are calculated with 0 attemps.",
        "Transfered elites: [1-6]", "Selection done."};
    // Runs on through both generations: 9 opening lines plus 2 times 9 pattern lines leave it at
    // 27, where the closing lines begin.
    std::size_t at = expected_start.size();
    for (int generation = 1; generation <= 2; ++generation) {
        for (const std::string& pattern : generation_pattern) {
            ASSERT_LT(at, lines.size());
            // The patterns must match a whole line, not a part of it. Character classes cover what
            // depends on random draws, such as the parent indices.
            EXPECT_TRUE(std::regex_match(lines[at], std::regex(pattern)))
                << "generation " << generation << ": '" << lines[at] << "' does not match '" << pattern << "'";
            ++at;
        }
    }
    // Compared with everything that is left, so an extra line at the end fails as well as a
    // missing one.
    const std::vector<std::string> expected_end{"Stop criteria: Maximum generation reached", banner};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + at, lines.end()), expected_end);
}

TEST(Loop, VerboseManyObjectiveRunAnnouncesTheChosenDivisions) {
    TinySolver ga;
    configure_tiny_nsga3(ga);
    ga.verbose = true;
    ga.population = 10;
    std::vector<std::string> lines;
    {
        ea_test::CoutCapture capture;
        ga.solve_init();
        lines = capture.lines();
    }
    const std::string banner(38, '*');
    // Two objectives: d divisions give d + 1 directions, so 9 is the largest that fits 10.
    const std::vector<std::string> expected_tail{"Initial population of 10 was created with 10 attemps.", banner,
                                                 "reference_vector_divisions: 9", banner};
    // Guards the subtraction from end() below. Only the tail is compared; what is printed before
    // it is not checked here.
    ASSERT_GE(lines.size(), expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected_tail.size(), lines.end()), expected_tail);
    // The engine writes the divisions it chose into the same public field in which a user would
    // set them.
    EXPECT_EQ(ga.reference_vector_divisions, 9u);
}

// A second run of the same solver with another number of objectives. Divisions the engine had
// chosen were kept (39 for 2 objectives and 40 members: C(48, 9) directions for 10), and
// directions already built were reused in the wrong dimension; a value the user set stays, but
// its directions are built again for the new objectives.
TEST(Loop, ASecondRunWithOtherObjectivesGetsDirectionsOfItsOwn) {
    // With d divisions and m objectives there are C(d + m - 1, m - 1) directions. The engine's
    // choice of 2 for 10 objectives gives 55, more than the 40 members, so fitting the population
    // is not the only rule behind it.
    struct Case {
        const char* name;
        unsigned user_divisions;  // 0: chosen by the engine
        unsigned second_objectives;
        unsigned divisions_after;
        unsigned directions_after;
    };
    const std::vector<Case> cases = {
        {"ChosenByTheEngine", 0, 10, 2, 55},  // C(11, 2); 3 divisions would give 220 > 40
        {"SetByTheUser", 4, 3, 4, 15},        // C(6, 4)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinySolver ga;
        configure_tiny_nsga3(ga);  // two objectives
        ga.population = 40;
        ga.generation_max = 2;
        // Set once, before the first run, and not touched between the runs, so the second run has
        // to tell a chosen value from one the user set.
        ga.reference_vector_divisions = c.user_divisions;
        ga.solve();
        EXPECT_EQ(ga.get_reference_vectors().get_n_cols(), 2u);
        const unsigned n = c.second_objectives;
        // Changes the number of objectives on a solver that has already run. The count is captured
        // by value.
        ga.calculate_MO_objectives = [n](TinyChromosome& X) {
            std::vector<double> objectives(n);
            // Even objectives rise with the gene and odd ones fall, so no candidate dominates
            // another that has different genes.
            for (unsigned j = 0; j < n; ++j) objectives[j] = j % 2 == 0 ? X.genes[0] : 1.0 - X.genes[0];
            return objectives;
        };
        EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
        EXPECT_EQ(ga.reference_vector_divisions, c.divisions_after);
        EXPECT_EQ(ga.get_reference_vectors().get_n_cols(), n);
        EXPECT_EQ(ga.get_reference_vectors().get_n_rows(), c.directions_after);
    }
}

// ---- stop requests --------------------------------------------------------------------------

TEST(StopRequest, FromTheReportKeepsTheCompletedGeneration) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 10;
    ga.SO_report_generation = [&](int step, const TinyGeneration&, const TinyGenes&) {
        // At this point generation 3 is already complete, so it counts: steps 0 to 3 leave four
        // summaries.
        if (step == 3) ga.user_request_stop = true;
    };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_EQ(ga.generation_step, 3);
    EXPECT_EQ(ga.generations_so_abs.size(), 4u);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
}

// When the request and the generation limit fall on the same step, the limit is the reason
// returned.
TEST(StopRequest, FromTheReportOfTheLastGenerationStillEndsByTheLimit) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 3;
    ga.SO_report_generation = [&](int step, const TinyGeneration&, const TinyGenes&) {
        if (step == 3) ga.user_request_stop = true;
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
}

// A request during a stage skips every later stage: the step is dropped, neither recorded
// nor reported, and everything stays as the last whole generation left it.
struct MidStepCase {
    const char* name;
    bool from_evaluation;  // else from the cost callback
};

// Each parameter picks the callback that raises the request, so the step is interrupted at two
// different stages.
class StopRequestDuringAStep : public ::testing::TestWithParam<MidStepCase> {};

TEST_P(StopRequestDuringAStep, LeavesTheLastWholeGenerationUnrecorded) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 10;
    int reports = 0;
    ga.SO_report_generation = [&](int, const TinyGeneration&, const TinyGenes&) { ++reports; };
    const auto request_in_generation_3 = [&] {
        // Relies on generation_step already holding the number of the step under way while the
        // callbacks run. After the abandoned step it must be back at 2.
        if (ga.generation_step == 3) ga.user_request_stop = true;
    };
    if (GetParam().from_evaluation) {
        ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
            request_in_generation_3();
            c.value = genes[0];
            return true;
        };
    } else {
        ga.calculate_SO_total_fitness = [&](const TinyChromosome& X) {
            request_in_generation_3();
            return X.middle_costs.value;
        };
    }
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_EQ(ga.generation_step, 2);
    // Generations 0, 1 and 2 were reported; the dropped step 3 was not.
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(ga.generations_so_abs.size(), 3u);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
    // Shows that last_generation is again a usable generation with a valid best member, and not
    // just a container of the right size.
    EXPECT_GE(ga.last_generation.best_chromosome_index, 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, StopRequestDuringAStep,
                         ::testing::Values(MidStepCase{"Evaluation", true}, MidStepCase{"Cost", false}),
                         [](const ::testing::TestParamInfo<MidStepCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(StopRequest, DuringTheInitialPopulationRecordsNothing) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 10;
    int evaluations = 0;
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
        // The fourth evaluation falls within the making of generation 0, so there is no earlier
        // generation to return to.
        if (++evaluations == 4) ga.user_request_stop = true;
        c.value = genes[0];
        return true;
    };
    int reports = 0;
    ga.SO_report_generation = [&](int, const TinyGeneration&, const TinyGenes&) { ++reports; };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(ga.generations_so_abs.empty());
    // The step number stays at -1 because generation 0 was never completed.
    EXPECT_EQ(ga.generation_step, -1);
    EXPECT_TRUE(ga.last_generation.chromosomes.empty());
}

// With the flag already up, solve_next_generation() returns without a new generation: the step
// stays at 0 with its one summary.
TEST(StopRequest, SetBeforeTheStepKeepsTheLastGeneration) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.solve_init();
    ga.user_request_stop = true;
    EXPECT_EQ(ga.solve_next_generation(), StopReason::UserRequest);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
    EXPECT_EQ(ga.generations_so_abs.size(), 1u);
    EXPECT_EQ(ga.generation_step, 0);
}

TEST(StopRequest, AfterAStopTheRunGoesOnFromTheLastWholeGeneration) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.solve_init();
    ga.user_request_stop = true;
    ga.solve_next_generation();
    // The caller lowers the flag before going on. The next call then makes generation 1 and
    // returns Undefined, as no stop criterion holds yet.
    ga.user_request_stop = false;
    EXPECT_EQ(ga.solve_next_generation(), StopReason::Undefined);
    EXPECT_EQ(ga.generation_step, 1);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
    EXPECT_EQ(ga.generations_so_abs.size(), 2u);
}

// ---- interactive and many-objective runs ----------------------------------------------------

TEST(InteractiveRun, CarriesTheElitesAndBreedsTheRest) {
    TinySolver ga;
    configure_tiny_iga(ga);
    ga.multi_threading = true;  // the interactive mode stays on the calling thread anyway
    ga.N_threads = 4;
    std::vector<std::size_t> sizes;
    // This mode hands over the whole generation at once, so the callback has to set total_cost on
    // each member itself. It is called once per generation, which makes sizes a log of generations
    // 0 to 5, six entries of 10.
    ga.calculate_IGA_total_fitness = [&](TinyGeneration& g) {
        sizes.push_back(g.chromosomes.size());
        for (auto& X : g.chromosomes) X.total_cost = X.middle_costs.value;
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    // Generation 0 with 10 members, then 2 elites + 8 children each time.
    EXPECT_EQ(sizes, (std::vector<std::size_t>(6, 10)));
    EXPECT_EQ(ga.last_generation.chromosomes.size(), 10u);
}

TEST(InteractiveRun, EliteCountAboveTheRankedMembersFailsBeforeReadingPastThem) {
    TinySolver ga;
    configure_tiny_iga(ga);
    ga.solve_init();
    // Raised only after generation 0 exists with its 10 members, so that the next step is asked
    // for more elites than there are.
    ga.elite_count = 11;
    try {
        ga.solve_next_generation();
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW so
        // that the message can be compared.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "In IGA mode, elite fraction + crossover fraction must be equal to 1.0 !");
    }
}

TEST(ManyObjectiveRun, RunsEndToEndAndReportsTheFirstFront) {
    TinySolver ga;
    configure_tiny_nsga3(ga);
    ga.population = 12;
    ga.generation_max = 6;
    std::size_t last_front_size = 0;
    ga.MO_report_generation = [&](int, const TinyGeneration& g, const std::vector<unsigned>& front) {
        // Compares addresses: the report must receive the generation's own first front, not a copy
        // of it.
        EXPECT_EQ(&front, &g.fronts[0]);
        last_front_size = front.size();
    };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
    EXPECT_EQ(ga.last_generation.chromosomes.size(), 12u);
    EXPECT_EQ(last_front_size, 12u);  // (x, 1 - x): nobody dominates anybody
}

TEST(ManyObjectiveRun, OneReducedObjectiveNeedsDivisionsFromTheUser) {
    TinySolver ga;
    configure_tiny_nsga3(ga);
    // Reduces two objectives to one, a length for which the engine refuses to choose divisions.
    ga.distribution_objective_reductions = [](const std::vector<double>& v) { return std::vector<double>{v[0]}; };
    try {
        ga.solve_init();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The length of objective vector is 1 in a multi-objective optimization");
    }
    // The failed start must leave the field at 0, so that no half-made choice is later taken for a
    // user's value.
    EXPECT_EQ(ga.reference_vector_divisions, 0u);
    // With divisions given, the same solver starts despite the single reduced objective, and the
    // value is kept.
    ga.reference_vector_divisions = 3;
    EXPECT_NO_THROW(ga.solve_init());
    EXPECT_EQ(ga.reference_vector_divisions, 3u);
}

TEST(ManyObjectiveRun, StartUpErrors) {
    TinySolver empty_objectives;
    configure_tiny_nsga3(empty_objectives);
    empty_objectives.calculate_MO_objectives = [](TinyChromosome&) { return std::vector<double>{}; };
    // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
    // exception and checks its type.
    EXPECT_THROW(
        {
            try {
                empty_objectives.solve_init();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Number of the reduced objective is zero");
                throw;
            }
        },
        std::runtime_error);

    TinySolver mismatched;
    configure_tiny_nsga3(mismatched);
    int calls = 0;
    mismatched.calculate_MO_objectives = [&](TinyChromosome&) {
        // The first two calls return two objectives and the third returns three. Members are
        // numbered from 0, so the error must name member 2.
        return ++calls == 3 ? std::vector<double>{1, 2, 3} : std::vector<double>{1, 2};
    };
    try {
        mismatched.solve_init();
        FAIL();
    } catch (const EA::ObjectiveLengthMismatch& e) {
        EXPECT_STREQ(e.what(), "vector size mismatch A73592753!");
        EXPECT_EQ(e.member, 2u);  // the third evaluation
        EXPECT_EQ(e.length, 3u);
        EXPECT_EQ(e.other_length, 2u);
    }
}

TEST(ManyObjectiveRun, AutomaticDivisionsAreTheLargestThatFitThePopulation) {
    struct Case {
        unsigned population;
        unsigned objectives;
        unsigned divisions;
    };
    // For 3 objectives, 12 divisions give C(14, 2) = 91 directions, which fit 92 and 91 members
    // but not 90, where 11 give 78. For 5 objectives, 6 give 210 and 7 would give 330, above 212.
    // The last case is an exception to the test's name: 2 divisions give 6 directions for 3
    // members, although 1 division would give exactly 3.
    for (const Case& c : {Case{92, 3, 12}, Case{91, 3, 12}, Case{90, 3, 11}, Case{212, 5, 6}, Case{3, 3, 2}}) {
        TinySolver ga;
        configure_tiny_nsga3(ga);
        ga.population = c.population;
        // Only the length of the vector matters here, so each objective repeats the same gene. The
        // parentheses ask for that many copies; braces would list two elements instead.
        ga.calculate_MO_objectives = [&](TinyChromosome& X) { return std::vector<double>(c.objectives, X.genes[0]); };
        ga.solve_init();
        EXPECT_EQ(ga.reference_vector_divisions, c.divisions) << c.population << " members, " << c.objectives;
    }
}

}  // namespace
