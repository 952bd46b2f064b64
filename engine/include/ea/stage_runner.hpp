#ifndef EA_STAGE_RUNNER_HPP
#define EA_STAGE_RUNNER_HPP

// Runs the stages that make candidates: it chooses the distribution form once per stage from
// the threading settings, owns the workers that outlive a stage (reusable_workers) and the
// per-place random streams of repeatable threaded runs, and knows nothing of genes or costs.
//
// The forms take their callables by reference through a small type-erased handle, so each form
// is compiled once however many solvers and stages a program has; a call through the handle
// costs one indirect call per range, nothing per place.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "distribution.hpp"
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

enum class StageForm { Sequential, StaticChunks, OneTaskPerPlace };

// The threading settings of a stage as the solver holds them when the stage starts.
struct StageSettings {
    bool multi_threading;
    bool dynamic_threading;
    int N_threads;
    bool interactive;  // every interactive stage runs on the calling thread
    bool reusable_workers;
    bool repeatable_threading;
    long idle_delay_us;
};

inline StageForm choose_stage_form(const StageSettings& s) {
    if (!s.multi_threading || s.N_threads == 1 || s.interactive) return StageForm::Sequential;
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

    // Appends N_add candidates with the sequential form (one call per candidate, places
    // -1, -1).
    static void run_sequentially_here(unsigned int N_add, unsigned int& total_attempts, const StageCalls& calls) {
        EA::run_sequentially(calls.action, N_add, total_attempts, calls.stop_requested);
    }

    // Fills the places offset .. offset + N_add - 1, which exist already, with a threaded form.
    void run_threaded(StageForm form, const StageSettings& s, int offset, unsigned int N_add,
                      unsigned int& total_attempts, const StageCalls& calls) {
        if (form == StageForm::StaticChunks)
            run_in_static_chunks(s, offset, N_add, total_attempts, calls);
        else
            run_one_task_per_place(s, offset, N_add, total_attempts, calls);
    }

    WorkerPool& pool() noexcept { return workers; }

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

    WorkerPool workers;  // used only with reusable_workers
    std::uint64_t stage_value = 0;
    bool stage_has_streams = false;  // repeatable_threading, as the running stage read it
};

}  // namespace EA

#endif
