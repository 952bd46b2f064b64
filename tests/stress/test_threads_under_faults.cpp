// Many short threaded runs at once, in several solver objects, with callbacks that throw at
// random. Every exception must reach the thread that called solve() on its own solver, no
// worker may outlive its run, and the counts of evaluations must add up. The runs use both
// threaded forms and adaptive thread use, with and without reusable workers and per-place random streams. A stop request
// that another thread raises and clears all the time never lets a placeholder reach the caller.
//
// Not part of the default test run; run it with `ctest --preset tsan -L stress` (CI does).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live_threads.hpp"
#include "tiny_problem.hpp"

namespace {

using ea_test::TinyChromosome;
using ea_test::TinyCost;
using ea_test::TinyGeneration;
using ea_test::TinyGenes;
using ea_test::TinySolver;

struct TaggedFailure : std::runtime_error {
    int owner;
    explicit TaggedFailure(int owner) : std::runtime_error("failure of solver " + std::to_string(owner)), owner(owner) {}
};

// What one solver observed over all its runs.
struct SolverLog {
    std::atomic<int> in_flight{0};       // callbacks running right now
    std::atomic<int> late_callbacks{0};  // callbacks seen after solve() had returned
    std::atomic<unsigned> evaluations{0};
    std::atomic<unsigned> rejections{0};
    std::atomic<bool> between_runs{false};
    int foreign_exceptions = 0;
    int own_exceptions = 0;
    int completed_runs = 0;
    int short_generations = 0;
};

class CallbackScope {
    SolverLog& log;

public:
    explicit CallbackScope(SolverLog& log) : log(log) {
        log.in_flight.fetch_add(1);
        if (log.between_runs.load()) log.late_callbacks.fetch_add(1);
    }
    ~CallbackScope() { log.in_flight.fetch_sub(1); }
};

void configure(TinySolver& ga, int owner, int run, SolverLog& log) {
    ea_test::configure_tiny_soga(ga);
    ga.multi_threading = true;
    ga.dynamic_threading = run % 2 == 0;
    ga.N_threads = 2 + run % 3;
    ga.idle_delay_us = run % 3;  // 0 makes the dispatcher spin, 1 and 2 sleep
    // Runs 2, 3, 6, 7, ... on workers that live for the run; odd solvers with per-place streams;
    // every third run with adaptive thread use, its decision forced to every worker (it would
    // keep such cheap places on the calling thread) or, every sixth, left to the measurements.
    ga.reusable_workers = run % 4 >= 2;
    ga.repeatable_threading = owner % 2 == 1;
    ga.adaptive_threads = run % 3 == 1;
    ga.thread_use().force_workers(run % 6 == 1 ? -1 : ga.N_threads - 1);
    ga.population = 12;
    ga.elite_count = 3;
    ga.generation_max = 4;
    // Every other run draws its parents by a tournament on the workers, and ranks by a
    // constraint violation (the places' draws and the run's evaluation count stay right).
    if (run % 2 == 1) {
        ga.tournament_size = 3;
        ga.calculate_constraint_violation = [](const TinyChromosome& X) { return std::max(0.0, 0.3 - X.genes[0]); };
    }
    ga.reseed(1000u * unsigned(owner) + unsigned(run));
    ga.eval_solution = [&log, owner](const TinyGenes& genes, TinyCost& c) {
        CallbackScope scope(log);
        log.evaluations.fetch_add(1);
        // The genes are drawn from the solver's own source, so this is the random choice.
        if (genes[0] < 0.004) throw TaggedFailure(owner);
        if (genes[0] > 0.9) {
            log.rejections.fetch_add(1);
            return false;
        }
        c.value = genes[0];
        return true;
    };
    ga.crossover = [&log, owner](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>& rnd01) {
        CallbackScope scope(log);
        if (rnd01() < 0.003) throw TaggedFailure(owner);
        return TinyGenes{rnd01() < 0.5 ? a[0] : b[0]};
    };
}

void run_solver(int owner, int runs, SolverLog& log) {
    for (int run = 0; run < runs; ++run) {
        TinySolver ga;
        configure(ga, owner, run, log);
        log.between_runs = false;
        try {
            ga.solve();
            ++log.completed_runs;
            if (ga.last_generation.chromosomes.size() != ga.population) ++log.short_generations;
        } catch (const TaggedFailure& e) {
            (e.owner == owner ? log.own_exceptions : log.foreign_exceptions) += 1;
        }
        log.between_runs = true;
        // Any worker still running would show up here or as a late callback.
        if (log.in_flight.load() != 0) log.late_callbacks.fetch_add(1);
    }
}

TEST(ThreadsUnderFaults, EveryExceptionReachesItsOwnCallerAndNoWorkerOutlivesItsRun) {
    constexpr int kSolvers = 6;
    constexpr int kRuns = 12;
    // A sanitizer runtime may start a helper thread with the first thread; let it do so now.
    std::thread([] {}).join();
    const int threads_before = ea_test::settled_live_threads();
    std::vector<SolverLog> logs(kSolvers);
    {
        std::vector<std::thread> drivers;
        for (int owner = 0; owner < kSolvers; ++owner)
            drivers.emplace_back(run_solver, owner, kRuns, std::ref(logs[owner]));
        for (auto& driver : drivers) driver.join();
    }
    int failures = 0;
    for (int owner = 0; owner < kSolvers; ++owner) {
        const SolverLog& log = logs[owner];
        SCOPED_TRACE("solver " + std::to_string(owner));
        EXPECT_EQ(log.foreign_exceptions, 0);
        EXPECT_EQ(log.late_callbacks.load(), 0);
        EXPECT_EQ(log.in_flight.load(), 0);
        EXPECT_EQ(log.short_generations, 0);
        EXPECT_EQ(log.own_exceptions + log.completed_runs, kRuns);
        EXPECT_LE(log.rejections.load(), log.evaluations.load());
        failures += log.own_exceptions;
    }
    // The fault rates are chosen so that both endings occur; if not, the test proves little.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, kSolvers * kRuns);
    EXPECT_TRUE(ea_test::live_threads_fall_to(threads_before))
        << ea_test::live_threads() << " threads, " << threads_before << " before: " << ea_test::live_thread_names();
}

// The attempt counters of a threaded stage add up to what the evaluator saw.
TEST(ThreadsUnderFaults, AttemptCountsAddUpOverManyThreadedStages) {
    for (int run = 0; run < 8; ++run) {
        TinySolver ga;
        SolverLog log;
        configure(ga, 0, run, log);
        ga.crossover = [](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>& rnd01) {
            return TinyGenes{rnd01() < 0.5 ? a[0] : b[0]};
        };
        ga.eval_solution = [&log](const TinyGenes& genes, TinyCost& c) {
            log.evaluations.fetch_add(1);
            if (genes[0] > 0.7) {
                log.rejections.fetch_add(1);
                return false;
            }
            c.value = genes[0];
            return true;
        };
        ga.solve_init();
        // Generation 0: every try counts; population accepted.
        EXPECT_EQ(log.evaluations.load() - log.rejections.load(), ga.population);
        const unsigned before = log.evaluations.load();
        const unsigned rejected_before = log.rejections.load();
        ga.solve_next_generation();
        const unsigned children = static_cast<unsigned>(std::lround(ga.crossover_fraction * ga.population));
        EXPECT_EQ(log.evaluations.load() - before - (log.rejections.load() - rejected_before), children);
        // The run's own count, summed once per range on the workers, saw every call.
        EXPECT_EQ(ga.evaluation_count(), log.evaluations.load());
        EXPECT_EQ(ga.last_generation.chromosomes.size(), ga.population);
    }
}

// Another thread raises the request for 100 us about every millisecond, as a momentary stop
// button mirrored into the flag would; the caller's loop goes on after every stopped step. Each
// generation reported, and each one left in last_generation, must be whole.
TEST(ThreadsUnderFaults, AStopRequestToggledFromAnotherThreadNeverShowsAPlaceholder) {
    constexpr int kSolvers = 3;
    constexpr int kRuns = 4;
    std::atomic<int> placeholders{0};
    std::atomic<int> unfinished_runs{0};
    std::atomic<int> failed_runs{0};
    const auto run_solver = [&](int owner) {
        for (int run = 0; run < kRuns; ++run) {
            TinySolver ga;
            SolverLog log;
            configure(ga, owner, run, log);
            ga.eval_solution = [](const TinyGenes& genes, TinyCost& c) {
                c.value = genes[0];
                return genes[0] < 0.8;  // rejections, so that the retry loops see the flag too
            };
            ga.crossover = [&placeholders](const TinyGenes& a, const TinyGenes& b, const std::function<double(void)>&) {
                if (a.size() != 1 || b.size() != 1) {
                    ++placeholders;
                    return TinyGenes{0.5};
                }
                return TinyGenes{0.5 * (a[0] + b[0])};
            };
            ga.SO_report_generation = [&placeholders](int, const TinyGeneration& g, const TinyGenes& best) {
                if (best.size() != 1) ++placeholders;
                for (const auto& X : g.chromosomes)
                    if (X.genes.size() != 1) ++placeholders;
            };
            std::atomic<bool> done{false};
            std::thread toggler([&] {
                while (!done) {
                    std::this_thread::sleep_for(std::chrono::microseconds(900));
                    ga.user_request_stop = true;
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    ga.user_request_stop = false;
                }
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            try {
                while (ga.last_generation.chromosomes.empty() && std::chrono::steady_clock::now() < deadline)
                    ga.solve_init();
                while (ga.generation_step < ga.generation_max && std::chrono::steady_clock::now() < deadline) {
                    if (ga.last_generation.chromosomes.size() != ga.population) ++placeholders;
                    if (ga.solve_next_generation() == EA::StopReason::UserRequest)
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            } catch (const std::exception&) {
                ++failed_runs;  // a step that found no generation to go on from, for instance
            }
            done = true;
            toggler.join();
            if (ga.generation_step < ga.generation_max) ++unfinished_runs;
            for (const auto& X : ga.last_generation.chromosomes)
                if (X.genes.size() != 1) ++placeholders;
        }
    };
    std::vector<std::thread> drivers;
    for (int owner = 0; owner < kSolvers; ++owner) drivers.emplace_back(run_solver, owner);
    for (auto& driver : drivers) driver.join();
    EXPECT_EQ(placeholders.load(), 0);
    EXPECT_EQ(unfinished_runs.load(), 0);
    EXPECT_EQ(failed_runs.load(), 0);
}

}  // namespace
