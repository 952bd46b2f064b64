/*
 * Pins down the engine's plain records: what a default generation holds, that assigning one
 * generation to another leaves nothing of the old contents, which integers the mode and
 * stop-reason enumerators have, and how the timer reads elapsed seconds. Each test builds its own
 * objects, so no state passes between them and their order does not matter.
 */
#include <gtest/gtest.h>

#include <ea/chronometer.hpp>
#include <ea/records.hpp>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Generation = EA::GenerationType<std::vector<int>, int>;
using Summary = EA::GenerationType_SO_abstract<std::vector<int>, int>;

// Positive infinity lies above any finite cost and -1 is no valid index, so an unranked generation
// cannot pass for one that has a best member.
TEST(Records, DefaultGenerationAndItsSummary) {
    const Generation g{};
    EXPECT_TRUE(std::isinf(g.best_total_cost) && g.best_total_cost > 0);
    EXPECT_EQ(g.average_cost, 0.0);
    EXPECT_EQ(g.best_chromosome_index, -1);
    EXPECT_TRUE(g.chromosomes.empty());
    EXPECT_TRUE(g.sorted_indices.empty());
    EXPECT_TRUE(g.fronts.empty());
    EXPECT_TRUE(g.selection_chance_cumulative.empty());
    const Summary s(g);
    EXPECT_TRUE(std::isinf(s.best_total_cost));
    EXPECT_EQ(s.average_cost, 0.0);
}

TEST(Records, AssignmentReplacesEveryField) {
    Generation source;
    source.chromosomes.push_back({{1, 2}, 7, 3.5, {1.0, 2.0}});
    source.best_total_cost = 3.5;
    source.average_cost = 4.25;
    source.best_chromosome_index = 0;
    source.sorted_indices = {0};
    source.fronts = {{0}};
    source.selection_chance_cumulative = {1.0};
    source.exe_time = 0.125;

    Generation target;
    // The target starts larger than the source, three members against one and two fronts against
    // one, so an assignment that merged or appended would fail the checks below.
    target.chromosomes.resize(3);
    target.fronts = {{1, 2}, {0}};
    target.exe_time = 9.0;
    target = source;

    ASSERT_EQ(target.chromosomes.size(), 1u);
    EXPECT_EQ(target.chromosomes[0].genes, (std::vector<int>{1, 2}));
    EXPECT_EQ(target.chromosomes[0].middle_costs, 7);
    EXPECT_EQ(target.chromosomes[0].total_cost, 3.5);
    EXPECT_EQ(target.chromosomes[0].objectives, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(target.best_total_cost, 3.5);
    EXPECT_EQ(target.average_cost, 4.25);
    EXPECT_EQ(target.best_chromosome_index, 0);
    EXPECT_EQ(target.sorted_indices, (std::vector<int>{0}));
    EXPECT_EQ(target.fronts, (std::vector<std::vector<unsigned>>{{0}}));
    EXPECT_EQ(target.selection_chance_cumulative, (std::vector<double>{1.0}));
    EXPECT_EQ(target.exe_time, 0.125);
}

// The numbers are fixed one by one because inserting or reordering an enumerator would silently
// shift those after it.
TEST(Records, ModeAndStopReasonValues) {
    EXPECT_EQ(static_cast<int>(EA::GA_MODE::SOGA), 0);
    EXPECT_EQ(static_cast<int>(EA::GA_MODE::IGA), 1);
    EXPECT_EQ(static_cast<int>(EA::GA_MODE::NSGA_III), 2);
    EXPECT_EQ(static_cast<int>(EA::StopReason::Undefined), 0);
    EXPECT_EQ(static_cast<int>(EA::StopReason::MaxGenerations), 1);
    EXPECT_EQ(static_cast<int>(EA::StopReason::StallAverage), 2);
    EXPECT_EQ(static_cast<int>(EA::StopReason::StallBest), 3);
    EXPECT_EQ(static_cast<int>(EA::StopReason::UserRequest), 4);
    EXPECT_EQ(static_cast<int>(EA::StopReason::TargetCost), 5);
    EXPECT_EQ(static_cast<int>(EA::StopReason::TimeBudget), 6);
    EXPECT_EQ(static_cast<int>(EA::StopReason::EvaluationBudget), 7);
}

TEST(Chronometer, TocMeasuresFromTheSameStartAndIsZeroBeforeTic) {
    EA::Chronometer timer;
    EXPECT_EQ(timer.toc(), 0.0);
    // sleep_for blocks for at least the given time, so the first reading is at least 0.002 s. The
    // second is taken from the same tic and spans both sleeps.
    timer.tic();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double first = timer.toc();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double second = timer.toc();
    EXPECT_GE(first, 0.002);
    EXPECT_GT(second, first);
    EXPECT_LT(second, 10.0);
}

}  // namespace
