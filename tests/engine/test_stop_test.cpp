// The stops beyond the classic ones (a target cost, a wall-clock budget, an evaluation budget):
// their place in the fixed order of the stop test, and whole runs that end by them.

#include <gtest/gtest.h>

#include <ea/stop_test.hpp>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using EA::StopReason;
using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Summary {
    double best_total_cost;
    double average_cost;
    double best_constraint_violation;
    double average_constraint_violation;
    int feasible_count;
};

struct VerdictCase {
    const char* name;
    int generation_step;
    bool user_request;
    double best_cost, best_violation;
    double target, time_budget;
    unsigned long long evaluation_budget;
    double seconds;
    unsigned long long evaluations;
    int average_stall_max;  // 0: the classic average stall holds at once
    StopReason expected;
};

TEST(StopTest, TheNewCriteriaFollowTheClassicOnesFromGenerationOneOn) {
    const std::vector<VerdictCase> cases = {
        {"NothingSet", 5, false, 1.0, 0.0, NaN, 0.0, 0, 9.0, 900, 10, StopReason::Undefined},
        {"TargetMet", 1, false, 1.0, 0.0, 1.0, 0.0, 0, 0.0, 0, 10, StopReason::TargetCost},
        {"TargetMissed", 5, false, 1.5, 0.0, 1.0, 0.0, 0, 0.0, 0, 10, StopReason::Undefined},
        {"TargetNeedsAFeasibleBest", 5, false, -3.0, 0.25, 1.0, 0.0, 0, 0.0, 0, 10, StopReason::Undefined},
        {"TimeUsedUp", 1, false, 1.0, 0.0, NaN, 2.0, 0, 2.0, 0, 10, StopReason::TimeBudget},
        {"TimeLeft", 3, false, 1.0, 0.0, NaN, 2.0, 0, 1.9, 0, 10, StopReason::Undefined},
        {"EvaluationsUsedUp", 1, false, 1.0, 0.0, NaN, 0.0, 100, 0.0, 100, 10, StopReason::EvaluationBudget},
        {"EvaluationsLeft", 4, false, 1.0, 0.0, NaN, 0.0, 100, 0.0, 99, 10, StopReason::Undefined},
        {"TargetBeforeTheBudgets", 3, false, 0.0, 0.0, 0.0, 1.0, 10, 5.0, 50, 10, StopReason::TargetCost},
        {"TimeBeforeEvaluations", 3, false, 1.0, 0.0, 0.0, 1.0, 10, 5.0, 50, 10, StopReason::TimeBudget},
        {"AnyGenerationNumber", 0, false, 0.0, 0.0, 1.0, 1.0, 1, 5.0, 50, 10, StopReason::TargetCost},
        {"ClassicStallFirst", 2, false, 0.0, 0.0, 1.0, 0.0, 0, 0.0, 0, 0, StopReason::StallAverage},
        {"ClassicStallWaitsForGenerationTwo", 1, false, 0.0, 0.0, 1.0, 0.0, 0, 0.0, 0, 0, StopReason::TargetCost},
        {"UserRequestFirst", 1, true, 0.0, 0.0, 1.0, 0.0, 0, 0.0, 0, 10, StopReason::UserRequest},
    };
    for (const VerdictCase& c : cases) {
        EA::StopTest test;
        EA::StopLimits limits{1000, c.average_stall_max, 10, 1e-4, 1e-6, c.target, c.time_budget, c.evaluation_budget};
        const std::vector<Summary> summaries = {{5.0, 6.0, 0.0, 0.0, -1},
                                                {c.best_cost, 7.0, c.best_violation, c.best_violation, 3}};
        const StopReason got =
            test.after_step(c.generation_step, true, summaries, limits, c.user_request, {c.seconds, c.evaluations});
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(StopTest, AStallWithConstraintsNeedsTheViolationToStallToo) {
    EA::StopTest test;
    const EA::StopLimits limits{1000, 1000, 2, 1e-4, 1e-6};
    // The best cost stays, the best violation shrinks: no best stall.
    const std::vector<Summary> shrinking = {{1.0, 2.0, 0.5, 0.5, 0}, {1.0, 2.0, 0.4, 0.5, 0}};
    for (int step = 2; step < 6; ++step)
        EXPECT_EQ(test.after_step(step, true, shrinking, limits, false, {}), StopReason::Undefined);
    EXPECT_EQ(test.best_stall_count, 0);
    const std::vector<Summary> still = {{1.0, 2.0, 0.4, 0.5, 0}, {1.0, 2.0, 0.4, 0.5, 0}};
    EXPECT_EQ(test.after_step(6, true, still, limits, false, {}), StopReason::Undefined);
    EXPECT_EQ(test.after_step(7, true, still, limits, false, {}), StopReason::StallBest);
}

// The tiny problem's best never falls below generation 0's (crossover averages, mutation adds),
// so a member of cost 0.01 given in generation 0 decides when the target is reached.
void configure_with_a_good_member(TinySolver& ga) {
    ea_test::configure_tiny_soga(ga);
    ga.generation_max = 30;
    ga.best_stall_max = 1000;
    ga.average_stall_max = 1000;
    ga.user_initial_solutions = {{0.01}};
}

TEST(StopRun, EndsAtTheFirstTestWhenTheBestReachesTheTarget) {
    TinySolver ga;
    configure_with_a_good_member(ga);
    ga.stop_at_cost = 0.02;
    EXPECT_EQ(ga.solve(), StopReason::TargetCost);
    EXPECT_EQ(ga.generation_step, 1);  // the first stop test, before the classic ones begin
    EXPECT_EQ(ga.last_generation.best_total_cost, 0.01);
    ga.stop_at_cost = 0.001;
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
}

TEST(StopRun, ATargetMetOnlyByInfeasibleMembersDoesNotStop) {
    TinySolver ga;
    configure_with_a_good_member(ga);
    ga.stop_at_cost = 0.1;
    ga.calculate_constraint_violation = [](const TinyChromosome& X) { return std::max(0.0, 0.5 - X.genes[0]); };
    EXPECT_EQ(ga.solve(), StopReason::MaxGenerations);
}

// The count of evaluations is the number of eval_solution calls, on one thread and on workers
// in every form, whatever was rejected; the budget ends the first generation that reaches it.
TEST(StopRun, CountsEveryEvaluationAndEndsOnTheBudget) {
    struct Form {
        const char* name;
        int threads;
        bool dynamic, reusable, adaptive;
    };
    for (const Form& f : {Form{"sequential", 1, true, false, false}, Form{"static", 3, false, false, false},
                          Form{"dynamic", 3, true, false, false}, Form{"pool", 3, true, true, false},
                          Form{"adaptive", 3, true, true, true}}) {
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.multi_threading = f.threads > 1;
        ga.N_threads = f.threads;
        ga.dynamic_threading = f.dynamic;
        ga.reusable_workers = f.reusable;
        ga.adaptive_threads = f.adaptive;
        ga.idle_delay_us = 0;
        ga.generation_max = 1000;
        ga.evaluation_budget = 60;
        ga.user_initial_solutions = {{0.25}, {0.75}};
        std::atomic<unsigned long long> calls{0};
        ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
            ++calls;
            c.value = genes[0];
            return genes[0] > 0.2;  // about one in five rejected
        };
        EXPECT_EQ(ga.solve(), StopReason::EvaluationBudget) << f.name;
        EXPECT_EQ(ga.evaluation_count(), calls.load()) << f.name;
        EXPECT_GE(ga.evaluation_count(), 60u) << f.name;
        // The generation before had not reached it: at most one generation's worth beyond.
        EXPECT_LT(ga.evaluation_count(), 60u + 40u) << f.name;
    }
}

TEST(StopRun, ATimeBudgetEndsTheRunAfterItsGeneration) {
    TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    ga.generation_max = 1000000;
    ga.time_budget_seconds = 1e-9;  // used up by any generation
    EXPECT_EQ(ga.solve(), StopReason::TimeBudget);
    EXPECT_EQ(ga.generation_step, 1);
    EXPECT_GT(ga.run_seconds(), 0.0);
}

TEST(StopRun, ANewRunCountsAfresh) {
    TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    ga.evaluation_budget = 30;
    ga.generation_max = 100;
    // Nothing is rejected: 10 in generation 0, then 10 carried (not evaluated again) and 7
    // children in each: 31 after generation 3, in every run of the solver.
    EXPECT_EQ(ga.solve(), StopReason::EvaluationBudget);
    EXPECT_EQ(ga.evaluation_count(), 31u);
    EXPECT_EQ(ga.solve(), StopReason::EvaluationBudget);
    EXPECT_EQ(ga.evaluation_count(), 31u);
    EXPECT_EQ(ga.generation_step, 3);
}

}  // namespace
