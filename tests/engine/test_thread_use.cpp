// Adaptive thread use: the decision of how many workers a stage wakes, from injected place and
// hand-over costs (never from timers), the model's correction by what stages cost, and the
// recommended setup.

#include <gtest/gtest.h>

#include <ea/thread_use.hpp>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tiny_problem.hpp"

namespace {

using EA::StageCosts;
using EA::ThreadUse;
using EA::workers_that_pay;

struct DecisionCase {
    const char* name;
    unsigned int places;
    StageCosts costs;
    int max_workers;
    int expected;
    int started = 0;  // workers the run has started already
};

// Costs in seconds: place, hand-over latency, per further worker, start of a worker thread.
TEST(WorkersThatPay, FollowTheCostsOfAPlaceAgainstTheHandOver) {
    // clang-format off
    const DecisionCase cases[] = {
        {"cheap places: the calling thread alone",       200, {1e-7, 30e-6, 3e-6},  14, 0},
        {"dear places: every worker",                    200, {1e-3, 30e-6, 3e-6},  14, 14},
        {"dear places, few of them: one each",             4, {1e-3, 30e-6, 3e-6},  14, 3},
        {"one place: nobody to share it with",             1, {1e-3, 30e-6, 3e-6},  14, 0},
        {"no worker allowed",                            200, {1e-3, 30e-6, 3e-6},   0, 0},
        // N p = 400 us: T(w) = 400/(w + 1) + 30 + 10 w is smallest at w = 5 (about 147 us).
        {"middling places: as many as pay",              200, {2e-6, 30e-6, 10e-6}, 14, 5},
        // T(w) = 100/(w + 1) + 80 + w us is at best 99 us against T(0) = 100 us.
        {"a gain within the noise: the calling thread",  100, {1e-6, 80e-6, 1e-6},  14, 0},
        {"an unmeasured (zero) place cost",              200, {0.0, 30e-6, 3e-6},   14, 0},
        // T(w) = 200/(w + 1) + 10 + w + 50 w us is at best 161 us (w = 1) against 200 us.
        {"cheap places: starting the workers costs more than they save", 200, {1e-6, 10e-6, 1e-6, 50e-6}, 14, 0},
        // T(w) = 400/(w + 1) + 30 + 10 w + 20 w is smallest at w = 3 (220 us against 300 us) ...
        {"middling places: as many as pay, their start included", 200, {2e-6, 30e-6, 10e-6, 20e-6}, 14, 3},
        // ... and with five workers started already, as without a start (w = 5).
        {"middling places: the started workers cost no start", 200, {2e-6, 30e-6, 10e-6, 20e-6}, 14, 5, 5},
        {"dear places: the start is nothing beside them", 200, {1e-3, 30e-6, 3e-6, 200e-6}, 14, 14},
    };
    // clang-format on
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workers_that_pay(c.places, c.costs, c.max_workers, c.started), c.expected);
    }
}

// Workers that cost more than waking them raise the hand-over's estimate, halfway
// (geometrically) at each stage, so that cheap stages soon stop waking them; workers that cost
// less lower it.
TEST(ThreadUse, ScalesTheHandOverByWhatAStageCost) {
    ThreadUse use;
    use.record_place_time(100, 100e-6);  // 1 us a place
    use.set_handover(10e-6, 2e-6);
    // 100 places on 4 workers: a share of 20 us; modelled hand-over 10 + 4 * 2 = 18 us.
    use.record_stage(100, 4, 20e-6 + 4.0 * 18e-6);  // four times the modelled hand-over
    EXPECT_NEAR(use.measured().handover_latency, 20e-6, 1e-12);
    EXPECT_NEAR(use.measured().per_worker, 4e-6, 1e-12);
    use.record_stage(100, 4, 20e-6 + 0.25 * 36e-6);  // a quarter of the new estimate
    EXPECT_NEAR(use.measured().handover_latency, 10e-6, 1e-12);
    // A stage on the calling thread alone says nothing about the hand-over.
    use.record_stage(100, 0, 1.0);
    EXPECT_NEAR(use.measured().handover_latency, 10e-6, 1e-12);
    // A stage slower than the calling thread alone (100 us) scales all the way: 20 us of share
    // and 4 times the modelled 10 + 4 * 2 = 18 us.
    use.record_stage(100, 4, 20e-6 + 4.0 * 18e-6 + 20e-6);
    EXPECT_NEAR(use.measured().handover_latency, 10e-6 * (4.0 + 20.0 / 18.0), 1e-12);
    use.set_handover(10e-6, 2e-6);
    // The place cost follows the stages, the newest with weight 0.3.
    use.record_place_time(100, 200e-6);
    EXPECT_NEAR(use.measured().place, 1.3e-6, 1e-15);
}

TEST(ThreadUse, InjectedCostsStayAndAForcedCountWins) {
    ThreadUse use;
    EXPECT_FALSE(use.knows_place_cost());
    use.assume({1e-3, 30e-6, 3e-6});
    use.record_place_time(100, 1.0);
    use.record_stage(100, 4, 1.0);
    EXPECT_EQ(use.measured().place, 1e-3);
    EXPECT_EQ(use.measured().handover_latency, 30e-6);
    EXPECT_EQ(use.decide(200, 7), 7);
    use.force_workers(2);
    EXPECT_EQ(use.decide(200, 7), 2);
    EXPECT_EQ(use.decide(200, 1), 1) << "never more than the stage may wake";
    use.force_workers(-1);
    EXPECT_EQ(use.decide(200, 7), 7);
}

using ea_test::TinySolver;

// A whole run on four threads whose decisions rest on injected costs: cheap places are all
// made on the calling thread, without a single worker; dear ones are shared out.
TEST(AdaptiveThreads, MakeCheapPlacesOnTheCallingThreadAndCountWhereThePlacesWereMade) {
    for (const bool dear : {false, true}) {
        SCOPED_TRACE(dear ? "dear places" : "cheap places");
        TinySolver ga;
        ea_test::configure_tiny_soga(ga);
        ga.multi_threading = true;
        ga.N_threads = 4;
        ga.adaptive_threads = true;
        ga.reusable_workers = true;
        ga.repeatable_threading = true;
        ga.thread_use().assume(dear ? StageCosts{1e-3, 30e-6, 3e-6} : StageCosts{1e-7, 30e-6, 3e-6});
        ga.solve();
        const unsigned long long places = 10 + 5ull * 7;  // generation 0, then 7 children a step
        EXPECT_EQ(ga.places_made_on_workers() + ga.places_made_on_calling_thread(), places);
        if (!dear) {
            EXPECT_EQ(ga.places_made_on_workers(), 0u);
        }
    }
}

// The recommended setup turns on what pays and leaves what describes the problem alone;
// settings assigned after it win.
TEST(RecommendedSettings, TurnOnTheOptInSettingsAndLeaveTheProblemAlone) {
    TinySolver ga;
    ea_test::configure_tiny_soga(ga);
    ga.population = 37;
    ga.crossover_fraction = 0.55;
    ga.mutation_rate = 0.35;
    ga.elite_count = 3;
    ga.generation_max = 77;
    ga.tol_stall_average = 0.5;
    ga.average_stall_max = 4;
    ga.tol_stall_best = 0.25;
    ga.best_stall_max = 6;
    ga.tries_per_place_max = 9;
    ga.idle_delay_us = 123;
    ga.use_quick_sort = false;
    ga.multi_threading = false;
    ga.N_threads = 1;
    ga.use_recommended_settings();

    EXPECT_TRUE(ga.multi_threading);
    EXPECT_TRUE(ga.dynamic_threading);
    EXPECT_TRUE(ga.reusable_workers);
    EXPECT_TRUE(ga.repeatable_threading);
    EXPECT_TRUE(ga.adaptive_threads);
    EXPECT_EQ(ga.normalization_method, EA::NormalizationMethod::UnitFree);
    EXPECT_TRUE(ga.random_niche_ties);
    const unsigned int reported = std::thread::hardware_concurrency();
    EXPECT_EQ(ga.N_threads, reported == 0 ? 8 : static_cast<int>(reported));

    EXPECT_EQ(ga.problem_mode, EA::GA_MODE::SOGA);
    EXPECT_EQ(ga.population, 37u);
    EXPECT_EQ(ga.crossover_fraction, 0.55);
    EXPECT_EQ(ga.mutation_rate, 0.35);
    EXPECT_EQ(ga.elite_count, 3);
    EXPECT_EQ(ga.generation_max, 77);
    EXPECT_EQ(ga.tol_stall_average, 0.5);
    EXPECT_EQ(ga.average_stall_max, 4);
    EXPECT_EQ(ga.tol_stall_best, 0.25);
    EXPECT_EQ(ga.best_stall_max, 6);
    EXPECT_EQ(ga.tries_per_place_max, 9u);
    EXPECT_EQ(ga.idle_delay_us, 123);
    EXPECT_FALSE(ga.use_quick_sort);
    EXPECT_FALSE(ga.verbose);
    EXPECT_TRUE(ga.eval_solution && ga.init_genes && ga.mutate && ga.crossover && ga.calculate_SO_total_fitness &&
                ga.SO_report_generation);

    ga.N_threads = 2;
    ga.repeatable_threading = false;
    EXPECT_EQ(ga.N_threads, 2);
    EXPECT_NE(ga.solve(), EA::StopReason::Undefined);
}

}  // namespace
