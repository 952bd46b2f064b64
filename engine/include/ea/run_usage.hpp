#ifndef EA_RUN_USAGE_HPP
#define EA_RUN_USAGE_HPP

// What a run has used so far, for its budgets: the candidates offered to the evaluator and the
// wall-clock seconds since solve_init.
//
// The stages that make candidates run on workers, so each range of places counts its own
// evaluations and adds them once, when it ends, to an atomic sum of the stage; the calling
// thread folds that sum into the run's count when the stage is over. No evaluation touches
// shared memory, and a range adds once however many tries it made.

#include <atomic>
#include <chrono>

namespace EA {

class RunUsage {
public:
    using Clock = std::chrono::steady_clock;

    // The run's state, as a checkpoint stores it: every candidate offered to the evaluator
    // (accepted or rejected, on every thread, in generations that a stop or an error dropped
    // too), and the wall-clock seconds of the run in earlier processes (a resumed run's).
    unsigned long long evaluations = 0;
    double seconds_before = 0.0;
    // The run's seconds when its last whole generation was made: what a checkpoint of that
    // generation stores, so that saving it twice writes the same file.
    double seconds_at_last_generation = 0.0;

    // A new run, from now.
    void start() { resume(0, 0.0); }

    // A run that has used this much already goes on from now (a loaded checkpoint).
    void resume(unsigned long long evaluations_made, double seconds_used) {
        evaluations = evaluations_made;
        seconds_before = seconds_used;
        seconds_at_last_generation = seconds_used;
        started = Clock::now();
        stage_evaluations.store(0, std::memory_order_relaxed);
    }

    // The run's wall-clock seconds up to now.
    double seconds() const { return seconds_before + std::chrono::duration<double>(Clock::now() - started).count(); }

    void generation_made() { seconds_at_last_generation = seconds(); }

    // From any thread, once per range of places.
    void add_from_range(unsigned long long count) noexcept {
        if (count != 0) stage_evaluations.fetch_add(count, std::memory_order_relaxed);
    }

    // On the calling thread, after a stage (its workers have ended, which orders their adds
    // before this).
    void end_stage() noexcept { evaluations += stage_evaluations.exchange(0, std::memory_order_relaxed); }

private:
    Clock::time_point started = Clock::now();
    std::atomic<unsigned long long> stage_evaluations{0};
};

// Counts the evaluations of one range of places and hands them to the run when the range ends,
// also when it ends by an exception.
class RangeEvaluations {
public:
    explicit RangeEvaluations(RunUsage& run_usage) noexcept : usage(run_usage) {}
    ~RangeEvaluations() { usage.add_from_range(count); }
    RangeEvaluations(const RangeEvaluations&) = delete;
    RangeEvaluations& operator=(const RangeEvaluations&) = delete;

    void add() noexcept { ++count; }

private:
    RunUsage& usage;
    unsigned long long count = 0;
};

// Folds a stage's evaluations into the run's count when the stage ends, however it ends.
class StageEvaluations {
public:
    explicit StageEvaluations(RunUsage& run_usage) noexcept : usage(run_usage) {}
    ~StageEvaluations() { usage.end_stage(); }
    StageEvaluations(const StageEvaluations&) = delete;
    StageEvaluations& operator=(const StageEvaluations&) = delete;

private:
    RunUsage& usage;
};

}  // namespace EA

#endif
