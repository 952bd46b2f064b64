#ifndef EA_STAGE_RUNNER_HPP
#define EA_STAGE_RUNNER_HPP

// Runs the stages that make candidates: it chooses the distribution form once per stage from
// the threading settings, owns the workers that outlive a stage (reusable_workers) and the
// per-place random streams of repeatable threaded runs, and knows nothing of genes or costs.
//
// The forms take their callables by reference through a small type-erased handle, so each form
// is compiled once however many solvers and stages a program has; a call through the handle
// costs one indirect call per range, nothing per place.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "distribution.hpp"
#include "thread_use.hpp"
#include "verbose_log.hpp"
#include "random.hpp"
#include "workers.hpp"

namespace EA {

// A non-owning reference to a callable, valid while the callable lives.
template <class Signature>
class FunctionRef;

template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
public:
    template <class Callable, class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
    FunctionRef(Callable& callable) noexcept  // NOLINT: implicit on purpose, like std::function
        : object(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))), call(&invoke<Callable>) {}

    Result operator()(Args... args) const { return call(object, std::forward<Args>(args)...); }

private:
    template <class Callable>
    static Result invoke(void* callable, Args... args) {
        return (*static_cast<Callable*>(callable))(std::forward<Args>(args)...);
    }

    void* object;
    Result (*call)(void*, Args...);
};

using RangeActionRef = FunctionRef<void(int, int, unsigned int*, std::atomic<bool>&)>;
using StageCallRef = FunctionRef<void()>;
using StopAskRef = FunctionRef<bool()>;

// The calling thread among as many workers as pay (adaptive_threads).
enum class StageForm { Sequential, StaticChunks, OneTaskPerPlace, SharedWithCaller };

// The threading settings of a stage as the solver holds them when the stage starts.
struct StageSettings {
    bool multi_threading;
    bool dynamic_threading;
    int N_threads;
    bool interactive;  // every interactive stage runs on the calling thread
    bool reusable_workers;
    bool repeatable_threading;
    long idle_delay_us;
    bool adaptive_threads;
    bool verbose;
};

// The opt-in settings of the stages that the project's benchmarks show to pay: workers that
// live for the run, a random stream per place, the dynamic form on every hardware thread, and
// adaptive thread use. Nothing that describes the problem.
template <class Solver>
void use_recommended_thread_settings(Solver& s, int hardware_threads) {
    s.multi_threading = true;
    s.dynamic_threading = true;
    s.N_threads = hardware_threads;
    s.reusable_workers = true;
    s.repeatable_threading = true;
    s.adaptive_threads = true;
}

inline StageForm choose_stage_form(const StageSettings& s) {
    if (!s.multi_threading || s.N_threads == 1 || s.interactive) return StageForm::Sequential;
    if (s.adaptive_threads) return StageForm::SharedWithCaller;
    return s.dynamic_threading ? StageForm::OneTaskPerPlace : StageForm::StaticChunks;
}

// What a stage calls back: the range action, the wait between two looks at the workers (the
// user's refresh and the idle sleep of the per-task forms, the refresh alone on the pool), and
// the stop request.
struct StageCalls {
    RangeActionRef action;
    StageCallRef idle;
    StageCallRef refresh;
    StopAskRef stop_requested;
};

class StageRunner {
public:
    // Draws the stage's seed of the place streams from the solver's engine when the stage has
    // streams (one draw on the calling thread, whichever form runs the stage).
    template <class SharedDraw>
    void begin_stage(bool repeatable_threading, SharedDraw&& shared_draw) {
        stage_has_streams = repeatable_threading;
        if (stage_has_streams) stage_value = stage_value_from(shared_draw());
    }

    // The draws of one place of the running stage, for the engine and for the callbacks.
    template <class SharedDraw>
    PlaceRandom<SharedDraw> place_random(std::size_t place, SharedDraw shared_draw) const {
        return stage_has_streams ? PlaceRandom<SharedDraw>(std::move(shared_draw), stage_value, place)
                                 : PlaceRandom<SharedDraw>(std::move(shared_draw));
    }

    // The form of the next stage, from the settings. Adaptive thread use that already knows
    // the stage needs no worker gives the sequential form: the same places in the same order,
    // made without the hand-out's costs.
    StageForm settle_form(const StageSettings& s, unsigned int N_add) {
        StageForm form = choose_stage_form(s);
        alone_by_decision = form == StageForm::SharedWithCaller && decided_alone(s, N_add);
        return alone_by_decision ? StageForm::Sequential : form;
    }

    // Appends N_add candidates with the sequential form (one call per candidate, places
    // -1, -1). A stage that adaptive thread use gave to the calling thread is timed, so that
    // the place cost follows the run.
    void run_sequentially_here(unsigned int N_add, unsigned int& total_attempts, const StageCalls& calls) {
        if (!std::exchange(alone_by_decision, false))
            return EA::run_sequentially(calls.action, N_add, total_attempts, calls.stop_requested);
        unsigned int places = 0;
        auto counted = [&](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            ++places;
            calls.action(first, last, attempts, busy);
        };
        const auto start = std::chrono::steady_clock::now();
        EA::run_sequentially(counted, N_add, total_attempts, calls.stop_requested);
        use.record_place_time(places, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        use.count_places(0, places);
    }

    // Fills the places offset .. offset + N_add - 1, which exist already, with a threaded form.
    void run_threaded(StageForm form, const StageSettings& s, int offset, unsigned int N_add,
                      unsigned int& total_attempts, const StageCalls& calls) {
        if (form == StageForm::StaticChunks)
            run_in_static_chunks(s, offset, N_add, total_attempts, calls);
        else if (form == StageForm::OneTaskPerPlace)
            run_one_task_per_place(s, offset, N_add, total_attempts, calls);
        else
            run_shared_with_caller(s, offset, N_add, total_attempts, calls);
    }

    WorkerPool& pool() noexcept { return workers; }
    ThreadUse& thread_use() noexcept { return use; }
    const ThreadUse& thread_use() const noexcept { return use; }

private:
    void run_in_static_chunks(const StageSettings& s, int offset, unsigned int N_add, unsigned int& total_attempts,
                              const StageCalls& calls) {
        if (s.reusable_workers)
            EA::run_in_static_chunks_on(workers, calls.action, offset, N_add, s.N_threads, total_attempts,
                                        calls.refresh, s.idle_delay_us);
        else
            EA::run_in_static_chunks(calls.action, offset, N_add, s.N_threads, total_attempts, calls.idle);
    }

    void run_one_task_per_place(const StageSettings& s, int offset, unsigned int N_add,
                                unsigned int& total_attempts, const StageCalls& calls) {
        if (s.reusable_workers)
            EA::run_one_task_per_place_on(workers, calls.action, offset, N_add, s.N_threads, total_attempts,
                                          calls.refresh, s.idle_delay_us, calls.stop_requested);
        else
            EA::run_one_task_per_place(calls.action, offset, N_add, s.N_threads, total_attempts, calls.idle,
                                       calls.stop_requested);
    }

    // The workers that a stage wakes beside the calling thread, as the measurements say; the
    // place cost is measured on the calling thread before the run's first decision.
    void run_shared_with_caller(const StageSettings& s, int offset, unsigned int N_add, unsigned int& total_attempts,
                                const StageCalls& calls) {
        using Clock = std::chrono::steady_clock;
        const int max_workers = std::max(s.N_threads - 1, 0);
        double calibration_seconds = 0.0;
        unsigned int made_alone = 0;  // the calling thread's places before the decision
        double alone_seconds = 0.0;
        const auto decide = [&](unsigned int made, double spent) {
            made_alone = made;
            alone_seconds = spent;
            return workers_to_wake(N_add, made, spent, max_workers, calibration_seconds);
        };
        SharedStageReport report;
        const auto start = Clock::now();
        try {
            run_places_with_the_calling_thread_on(workers, calls.action, offset, N_add, max_workers, decide,
                                                  calls.refresh, s.idle_delay_us, calls.stop_requested,
                                                  total_attempts, report);
        } catch (...) {
            end_shared_stage(s);
            throw;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count() - calibration_seconds;
        const unsigned int places = report.places_on_workers + report.places_on_calling_thread;
        if (report.workers == 0)
            use.record_place_time(places, report.calling_thread_seconds - calibration_seconds);
        else
            record_place_time_beside_workers(report, made_alone, alone_seconds, calibration_seconds);
        use.record_stage(places, report.workers, wall);
        use.count_places(report.places_on_workers, report.places_on_calling_thread);
        if (s.verbose)
            verbose_lines("Places made: ", places, " (", report.places_on_workers, " on ", report.workers,
                          " workers), ", use.measured().place * 1e6, " us a place, hand-over ",
                          use.measured().handover_latency * 1e6, " us\n");
        end_shared_stage(s);
    }

    // A stage with workers: its places before the decision were made alone. The calling
    // thread's places beside the workers take at least as long as alone (they contend for the
    // same counter and memory), so they can only lower an estimate that is too high, such as
    // one taken from the first, cold places of a run.
    void record_place_time_beside_workers(const SharedStageReport& report, unsigned int made_alone,
                                          double alone_seconds, double calibration_seconds) {
        use.record_place_time(made_alone, alone_seconds);
        const unsigned int here = report.places_on_calling_thread - made_alone;
        const double seconds_here = report.calling_thread_seconds - calibration_seconds - alone_seconds;
        if (here > 0 && seconds_here >= 0.0 && seconds_here / here < use.measured().place)
            use.record_place_time(here, seconds_here);
    }

    // Whether the run's measurements (or a forced count) already give the stage no worker.
    bool decided_alone(const StageSettings& s, unsigned int N_add) const {
        const int max_workers = std::max(s.N_threads - 1, 0);
        if (use.forced_workers() >= 0) return use.decide(N_add, max_workers) == 0;
        if (!use.knows_place_cost()) return false;
        const StageCosts costs =
            use.knows_handover() ? use.measured() : ThreadUse::with_cheapest_handover(use.measured());
        return use.decide(N_add, max_workers, costs, workers.size()) == 0;
    }

    // The stage's decision, asked before each of the calling thread's places until it gives one:
    // a forced count; -1 while the run has no place cost yet and the stage is still measuring
    // its first places; else the count that pays, once the machine's hand-over is measured
    // (only if even the cheapest hand-over would pay, so that cheap runs never wake a worker).
    int workers_to_wake(unsigned int N_add, unsigned int made, double spent, int max_workers,
                        double& calibration_seconds) {
        int wake = use.forced_workers() >= 0 ? use.decide(N_add - made, max_workers) : -1;
        if (wake < 0) {
            StageCosts costs = use.measured();
            if (!use.knows_place_cost()) {
                if (made < ThreadUse::probe_places && spent < ThreadUse::probe_seconds) return -1;
                costs.place = spent / made;
            }
            const unsigned int left = N_add - made;
            if (!use.knows_handover()) {
                if (use.decide(left, max_workers, ThreadUse::with_cheapest_handover(costs), workers.size()) == 0)
                    return 0;
                const auto start = std::chrono::steady_clock::now();
                measure_handover(max_workers);
                calibration_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                costs.handover_latency = use.measured().handover_latency;
                costs.per_worker = use.measured().per_worker;
                costs.worker_start = use.measured().worker_start;
            }
            wake = use.decide(left, max_workers, costs, workers.size());
        }
        if (wake > 0) {
            // Fewer threads than before (N_threads lowered between steps): the pool shrinks too.
            if (workers.size() > max_workers) workers.resize(max_workers);
            workers.grow(wake);
        }
        return wake;
    }

    // Without reusable_workers no worker outlives its stage.
    void end_shared_stage(const StageSettings& s) {
        if (!s.reusable_workers) workers.join();
    }

    // The hand-over on this machine: the time to start a worker thread, to wake one worker and
    // hear that it is done, and what a second one adds; the best of two tries each, once the
    // workers have parked. Two workers are enough to tell, and cost little to start should none
    // be needed after all.
    void measure_handover(int max_workers) {
        using Clock = std::chrono::steady_clock;
        const int measured_with = std::min(max_workers, 2);
        const int started_before = workers.size();
        const auto start_of_threads = Clock::now();
        workers.grow(measured_with);
        const int started = workers.size() - started_before;
        const double start_seconds =
            started > 0 ? std::chrono::duration<double>(Clock::now() - start_of_threads).count() / started : 0.0;
        const auto round_trip = [&](int width) {
            double best = 1e9;
            for (int attempt = 0; attempt < 3; ++attempt) {
                const auto start = Clock::now();
                workers.start(width, [](int) {});
                workers.finish();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (attempt > 0) best = std::min(best, seconds);
            }
            return best;
        };
        const double one = round_trip(1);
        const double two = measured_with > 1 ? round_trip(2) : one;
        use.set_handover(one, std::max(two - one, 0.0), start_seconds);
    }

    WorkerPool workers;  // used with reusable_workers and adaptive_threads
    ThreadUse use;       // the measurements of adaptive_threads
    bool alone_by_decision = false;  // the running stage: adaptive thread use gave it no worker
    std::uint64_t stage_value = 0;
    bool stage_has_streams = false;  // repeatable_threading, as the running stage read it
};

}  // namespace EA

#endif
