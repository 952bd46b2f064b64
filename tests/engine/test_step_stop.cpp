// What a stop request and a failing report leave behind. A step of the generation loop either
// becomes last_generation whole or leaves everything as the last whole generation left it;
// the caller never sees a generation with members that were never evaluated.
//
// Each test here failed before its mend: a flag raised and cleared within one step let the
// later stages rank and report never-evaluated placeholders; a stopped step emptied
// last_generation (and a stop in the last generation came back as MaxGenerations); a stop in
// generation 0 of the many-objective mode raised an error; a failing report kept its summary.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
using Rnd01 = std::function<double(void)>;
using namespace std::chrono_literals;

// A placeholder has no genes; every member the tiny problem accepts has one.
bool whole(const TinyGeneration& g, unsigned population) {
    if (g.chromosomes.size() != population) return false;
    for (const auto& X : g.chromosomes)
        if (X.genes.size() != 1) return false;
    return g.best_chromosome_index >= 0 && std::size_t(g.best_chromosome_index) < g.chromosomes.size();
}

// The genes and costs of a generation, to compare what a step left with what was there before.
std::vector<std::pair<TinyGenes, double>> members_of(const TinyGeneration& g) {
    std::vector<std::pair<TinyGenes, double>> members;
    for (const auto& X : g.chromosomes) members.emplace_back(X.genes, X.total_cost);
    return members;
}

// Spins until the condition holds; false after two seconds, so that an engine that never lets
// it come true fails the test instead of hanging it.
template <class Condition>
bool wait_until(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 2000ms;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Reports and breeding that note every placeholder they are handed instead of reading it.
struct PlaceholderWatch {
    std::atomic<int> reported_placeholders{0};
    std::atomic<int> bred_from_placeholders{0};

    void watch(TinySolver& ga) {
        ga.SO_report_generation = [this](int, const TinyGeneration& g, const TinyGenes& best) {
            if (best.size() != 1) ++reported_placeholders;
            for (const auto& X : g.chromosomes)
                if (X.genes.size() != 1) ++reported_placeholders;
        };
        ga.crossover = [this](const TinyGenes& a, const TinyGenes& b, const Rnd01&) {
            if (a.size() != 1 || b.size() != 1) {
                ++bred_from_placeholders;
                return TinyGenes{0.5};
            }
            return TinyGenes{0.5 * (a[0] + b[0])};
        };
    }
};

// ---- a request raised and cleared within one step ----------------------------------------------

// The request is seen by one stage and gone by the next: the whole step still counts as stopped.
TEST(StopRaisedAndClearedWithinAStep, StopsTheStepWhole) {
    enum class Where { RefreshThenRefresh, WorkerThenRefresh };
    for (const Where where : {Where::RefreshThenRefresh, Where::WorkerThenRefresh}) {
        SCOPED_TRACE(where == Where::RefreshThenRefresh ? "raised and cleared by custom_refresh"
                                                        : "raised by a worker, cleared by custom_refresh");
        TinySolver ga;
        configure_tiny_soga(ga);  // 10 members, 7 children
        ga.generation_max = 6;
        ga.multi_threading = true;
        ga.dynamic_threading = where == Where::RefreshThenRefresh;
        ga.N_threads = 2;
        ga.idle_delay_us = 10;
        PlaceholderWatch watch;
        watch.watch(ga);
        std::atomic<bool> raised{false};
        std::atomic<bool> cleared{false};
        std::atomic<bool> timed_out{false};
        std::atomic<std::thread::id> raiser{};
        std::atomic<bool> raiser_went_on{false};
        if (where == Where::RefreshThenRefresh) {
            // The dynamic form has handed out two places when the refresh first runs; their
            // evaluations hold on until the second refresh has cleared the flag.
            ga.custom_refresh = [&] {
                if (ga.generation_step != 1) return;
                if (!raised.exchange(true))
                    ga.user_request_stop = true;
                else if (!cleared) {
                    ga.user_request_stop = false;
                    cleared = true;
                }
            };
            ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
                if (ga.generation_step == 1 && !wait_until([&] { return cleared.load(); })) timed_out = true;
                c.value = genes[0];
                return true;
            };
        } else {
            // The first try of generation 1 raises the flag and is rejected; its worker's retry
            // loop sees the flag. The refresh clears it once that worker has gone on to its
            // next place; until then every other evaluation of the generation holds on.
            ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
                c.value = genes[0];
                if (ga.generation_step != 1) return true;
                if (!raised.exchange(true)) {
                    raiser = std::this_thread::get_id();
                    ga.user_request_stop = true;
                    return false;
                }
                if (raiser.load() == std::this_thread::get_id()) raiser_went_on = true;
                if (!wait_until([&] { return cleared.load(); })) timed_out = true;
                return true;
            };
            ga.custom_refresh = [&] {
                if (raiser_went_on && !cleared) {
                    ga.user_request_stop = false;
                    cleared = true;
                }
            };
        }
        std::vector<std::pair<TinyGenes, double>> generation_0;
        ga.solve_init();
        generation_0 = members_of(ga.last_generation);

        const StopReason stop = ga.solve_next_generation();
        EXPECT_FALSE(timed_out);
        EXPECT_EQ(watch.reported_placeholders.load(), 0);
        EXPECT_TRUE(cleared);
        EXPECT_FALSE(ga.user_request_stop);
        EXPECT_EQ(stop, StopReason::UserRequest);
        EXPECT_EQ(ga.generation_step, 0);
        EXPECT_EQ(members_of(ga.last_generation), generation_0);
        // The run goes on from the generation the stop left.
        while (ga.solve_next_generation() == StopReason::Undefined) {
        }
        EXPECT_EQ(watch.reported_placeholders.load(), 0);
        EXPECT_EQ(watch.bred_from_placeholders.load(), 0);
        EXPECT_TRUE(whole(ga.last_generation, ga.population));
    }
}

// A flag that another thread raises for 100 us about every millisecond: every generation the
// caller sees (reported, or left in last_generation) is whole, and a run that goes on after
// each stopped step ends normally.
TEST(StopRaisedAndClearedWithinAStep, FromAnotherThreadNeverShowsPlaceholders) {
    for (const bool dynamic : {true, false}) {
        SCOPED_TRACE(dynamic ? "dynamic" : "static");
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.population = 12;
        ga.generation_max = 8;
        ga.multi_threading = true;
        ga.dynamic_threading = dynamic;
        ga.N_threads = 3;
        ga.idle_delay_us = 20;
        PlaceholderWatch watch;
        watch.watch(ga);
        ga.eval_solution = [](const TinyGenes& genes, TinyCost& c) {
            std::this_thread::sleep_for(20us);
            c.value = genes[0];
            return genes[0] < 0.8;  // some rejections, so that the retry loops see the flag too
        };
        std::atomic<bool> done{false};
        std::thread toggler([&] {
            while (!done) {
                std::this_thread::sleep_for(900us);
                ga.user_request_stop = true;
                std::this_thread::sleep_for(100us);
                ga.user_request_stop = false;
            }
        });
        // A stop meets a step that starts while the flag is up at once; the short pause lets
        // the next try start after the flag has gone down again.
        bool broken = false;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (ga.last_generation.chromosomes.empty() && std::chrono::steady_clock::now() < deadline) {
            ga.solve_init();
            std::this_thread::sleep_for(50us);
        }
        while (ga.generation_step < ga.generation_max && std::chrono::steady_clock::now() < deadline) {
            if (!whole(ga.last_generation, ga.population)) {
                broken = true;
                break;
            }
            if (ga.solve_next_generation() == StopReason::UserRequest) std::this_thread::sleep_for(50us);
        }
        done = true;
        toggler.join();
        EXPECT_FALSE(broken);
        EXPECT_EQ(ga.generation_step, ga.generation_max);
        EXPECT_EQ(watch.reported_placeholders.load(), 0);
        EXPECT_EQ(watch.bred_from_placeholders.load(), 0);
        EXPECT_TRUE(whole(ga.last_generation, ga.population));
        EXPECT_EQ(ga.generations_so_abs.size(), std::size_t(ga.generation_step) + 1);
    }
}

// ---- a stopped step keeps the last whole generation --------------------------------------------

TEST(StoppedStep, KeepsTheLastWholeGenerationAndReturnsUserRequest) {
    enum class Where { Evaluation, Cost, BeforeTheStep, Refresh };
    struct Case {
        const char* name;
        Where where;
        int generation_max;
    };
    const std::vector<Case> cases = {
        {"Evaluation", Where::Evaluation, 10},
        {"Cost", Where::Cost, 10},
        {"BeforeTheStep", Where::BeforeTheStep, 10},
        {"Refresh", Where::Refresh, 10},
        // The stop meets the last generation: not MaxGenerations with nothing left.
        {"EvaluationOfTheLastGeneration", Where::Evaluation, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.generation_max = c.generation_max;
        if (c.where == Where::Refresh) {
            ga.multi_threading = true;
            ga.N_threads = 2;
            ga.idle_delay_us = 10;
        }
        std::vector<std::pair<TinyGenes, double>> generation_2;
        int reports = 0;
        ga.SO_report_generation = [&](int step, const TinyGeneration& g, const TinyGenes&) {
            ++reports;
            if (step == 2) {
                generation_2 = members_of(g);
                if (c.where == Where::BeforeTheStep) ga.user_request_stop = true;
            }
        };
        const auto in_generation_3 = [&] {
            if (ga.generation_step == 3) ga.user_request_stop = true;
        };
        ga.eval_solution = [&](const TinyGenes& genes, TinyCost& cost) {
            if (c.where == Where::Evaluation) in_generation_3();
            // Workers still busy, so that the dispatcher waits and calls the refresh.
            if (c.where == Where::Refresh && ga.generation_step == 3) std::this_thread::sleep_for(300us);
            cost.value = genes[0];
            return true;
        };
        ga.calculate_SO_total_fitness = [&](const TinyChromosome& X) {
            if (c.where == Where::Cost) in_generation_3();
            return X.middle_costs.value;
        };
        ga.custom_refresh = [&] {
            if (c.where == Where::Refresh) in_generation_3();
        };
        EXPECT_EQ(ga.solve(), StopReason::UserRequest);
        EXPECT_EQ(ga.generation_step, 2);
        EXPECT_EQ(reports, 3);
        EXPECT_EQ(ga.generations_so_abs.size(), 3u);
        EXPECT_TRUE(whole(ga.last_generation, ga.population));
        EXPECT_EQ(members_of(ga.last_generation), generation_2);
    }
}

// Every generation costs the same, so an uninterrupted run stalls after generation 11. A stop
// in generation 5, cleared before the run goes on, changes no stall count.
TEST(StoppedStep, LeavesTheStallCountsAsTheyWere) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.generation_max = 100;
    ga.calculate_SO_total_fitness = [&ga](const TinyChromosome&) {
        if (ga.generation_step == 5) ga.user_request_stop = true;
        return 1.0;
    };
    ga.solve_init();
    StopReason stop = StopReason::Undefined;
    int stopped_steps = 0;
    for (int step = 0; step < 30 && (stop == StopReason::Undefined || stop == StopReason::UserRequest); ++step) {
        if (ga.user_request_stop) {
            ++stopped_steps;
            ga.user_request_stop = false;
            ga.calculate_SO_total_fitness = [](const TinyChromosome&) { return 1.0; };
        }
        stop = ga.solve_next_generation();
    }
    EXPECT_EQ(stopped_steps, 1);
    EXPECT_EQ(stop, StopReason::StallAverage);
    EXPECT_EQ(ga.generation_step, 11);
    EXPECT_EQ(ga.generations_so_abs.size(), 12u);
}

// ---- a stop before the first whole generation -------------------------------------------------

TEST(StopInGeneration0, ReturnsUserRequestWithNoGenerationInEveryMode) {
    const std::vector<std::pair<const char*, void (*)(TinySolver&)>> modes = {
        {"SOGA", configure_tiny_soga}, {"IGA", configure_tiny_iga}, {"NSGA_III", configure_tiny_nsga3}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.first);
        TinySolver ga;
        mode.second(ga);
        int evaluations = 0;
        const auto evaluate = [&](const TinyGenes& genes, TinyCost& c) {
            if (++evaluations == 4) ga.user_request_stop = true;
            c.value = genes[0];
            return true;
        };
        if (ga.problem_mode == EA::GA_MODE::IGA)
            ga.eval_solution_IGA = [evaluate](const TinyGenes& genes, TinyCost& c, const TinyGeneration&) mutable {
                return evaluate(genes, c);
            };
        else
            ga.eval_solution = evaluate;
        int reports = 0;
        ga.SO_report_generation = nullptr;
        ga.MO_report_generation = nullptr;
        if (ga.problem_mode == EA::GA_MODE::NSGA_III)
            ga.MO_report_generation = [&](int, const TinyGeneration&, const std::vector<unsigned int>&) { ++reports; };
        else
            ga.SO_report_generation = [&](int, const TinyGeneration&, const TinyGenes&) { ++reports; };

        EXPECT_EQ(ga.solve(), StopReason::UserRequest);
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(ga.last_generation.chromosomes.empty());
        EXPECT_EQ(ga.last_generation.best_chromosome_index, -1);
        EXPECT_TRUE(ga.generations_so_abs.empty());
        EXPECT_EQ(ga.generation_step, -1);
        // A loop of the caller's own that goes on while the flag is up stops at once.
        EXPECT_EQ(ga.solve_next_generation(), StopReason::UserRequest);
        EXPECT_TRUE(ga.last_generation.chromosomes.empty());
    }
}

// The flag went up and down again within solve_init: solve() still ends with UserRequest instead
// of breeding from an empty generation.
TEST(StopInGeneration0, ClearedAgainBeforeTheEndOfSolveInitStillEndsTheRun) {
    TinySolver ga;
    configure_tiny_soga(ga);
    ga.multi_threading = true;
    ga.dynamic_threading = true;
    ga.N_threads = 2;
    ga.idle_delay_us = 10;
    std::atomic<int> refreshes{0};
    ga.custom_refresh = [&] {
        const int call = ++refreshes;
        if (call == 1) ga.user_request_stop = true;
        if (call == 2) ga.user_request_stop = false;
    };
    ga.eval_solution = [&](const TinyGenes& genes, TinyCost& c) {
        wait_until([&] { return refreshes.load() >= 2; });
        c.value = genes[0];
        return true;
    };
    EXPECT_EQ(ga.solve(), StopReason::UserRequest);
    EXPECT_TRUE(ga.last_generation.chromosomes.empty());
    EXPECT_TRUE(ga.generations_so_abs.empty());
}

// ---- an exception from the report callback --------------------------------------------------------

TEST(FailingReport, TakesItsSummaryBack) {
    for (const int failing : {0, 2}) {
        SCOPED_TRACE("report of generation " + std::to_string(failing) + " throws");
        TinySolver ga;
        configure_tiny_soga(ga);
        ga.generation_max = 4;
        bool fail = true;
        std::vector<std::pair<TinyGenes, double>> last_reported;
        ga.SO_report_generation = [&](int step, const TinyGeneration& g, const TinyGenes&) {
            if (fail && step == failing) throw std::logic_error("report failed");
            last_reported = members_of(g);
        };
        EXPECT_THROW(ga.solve(), std::logic_error);
        EXPECT_EQ(ga.generations_so_abs.size(), std::size_t(failing));
        EXPECT_EQ(members_of(ga.last_generation), last_reported);
        if (failing == 0) continue;
        EXPECT_EQ(ga.generation_step, failing - 1);
        // Going on makes generation 2 again and appends one summary per generation.
        fail = false;
        while (ga.solve_next_generation() == StopReason::Undefined) {
        }
        EXPECT_EQ(ga.generation_step, ga.generation_max);
        EXPECT_EQ(ga.generations_so_abs.size(), std::size_t(ga.generation_step) + 1);
        EXPECT_EQ(members_of(ga.last_generation), last_reported);
    }
}

// A step that throws before its generation is whole leaves the counter with the generation it
// started from, as a stopped step does, so that the retried step takes the same number.
TEST(FailingStep, LeavesTheGenerationCounterAsItWas) {
    for (const bool in_breeding : {true, false}) {
        SCOPED_TRACE(in_breeding ? "crossover throws" : "the cost callback throws");
        TinySolver ga;
        configure_tiny_soga(ga);
        bool fail = true;
        const auto crossover = ga.crossover;
        ga.crossover = [&](const TinyGenes& a, const TinyGenes& b, const TinySolver::Random01& rnd01) {
            if (fail && in_breeding && ga.generation_step == 2) throw std::logic_error("crossover failed");
            return crossover(a, b, rnd01);
        };
        ga.calculate_SO_total_fitness = [&](const TinyChromosome& X) {
            if (fail && !in_breeding && ga.generation_step == 2) throw std::logic_error("cost failed");
            return X.middle_costs.value;
        };
        std::vector<int> reported;
        ga.SO_report_generation = [&](int step, const TinyGeneration&, const TinyGenes&) { reported.push_back(step); };
        EXPECT_THROW(ga.solve(), std::logic_error);
        EXPECT_EQ(ga.generation_step, 1);
        fail = false;
        while (ga.solve_next_generation() == StopReason::Undefined) {
        }
        EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(ga.generations_so_abs.size(), reported.size());
    }
}

}  // namespace
