#ifndef EA_DISTRIBUTION_HPP
#define EA_DISTRIBUTION_HPP

// The three ways of running a range action over the places of a candidate list: on the
// calling thread, in one static chunk per worker, or as one short-lived task per place.
//
// A range action is any callable
//     void(int first, int last, unsigned int* attempts, std::atomic<bool>& busy)
// that fills the places first..last (both inclusive; the pair -1, -1 appends one
// candidate), adds its tries to *attempts and, as its very last step, stores false into
// busy. The threaded forms read a false flag as "this slot's range is done".
//
// An exception on a worker never ends the process: the worker keeps it and clears its
// flag, the dispatching thread hands out nothing more, waits for and joins every worker,
// and then rethrows the first exception on the calling thread, so that a threaded stage
// fails the way the sequential one does. The same holds when a thread cannot be started
// and when idle() itself throws.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "workers.hpp"

namespace EA {

namespace distribution_detail {

// Keeps the first exception raised during a threaded stage, whichever thread raised it.
// Only the thread that wins the claim writes the stored exception, and the dispatching
// thread reads it only after every worker has been joined, so no lock is needed.
class FirstFailure {
public:
    void record(std::exception_ptr error) noexcept {
        if (!claimed.exchange(true)) first = std::move(error);
    }

    bool happened() const noexcept { return claimed.load(); }

    [[noreturn]] void rethrow() const { std::rethrow_exception(first); }

private:
    std::atomic<bool> claimed{false};
    std::exception_ptr first;
};

// The busy flags, attempt counters and thread handles of one threaded stage, allocated
// once per stage. Starting a task costs only std::thread's own allocation: the thread
// runs a small lambda that refers back to this object, and the action is never copied
// or wrapped.
template <class Action>
class WorkerSlots {
public:
    WorkerSlots(Action& range_action, int slot_count)
        : action(range_action),
          busy(static_cast<std::size_t>(slot_count)),
          attempts(static_cast<std::size_t>(slot_count), 0u),
          threads(static_cast<std::size_t>(slot_count)) {
        // No thread exists yet, so the initial false needs no ordering.
        for (auto& flag : busy) flag.store(false, std::memory_order_relaxed);
    }

    // Normally every thread has been joined by finish(); this only keeps a joinable
    // handle from being destroyed (std::terminate) if a join itself ever failed.
    ~WorkerSlots() {
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
    }

    WorkerSlots(const WorkerSlots&) = delete;
    WorkerSlots& operator=(const WorkerSlots&) = delete;

    // The lowest slot whose range is done (or that never had one), or -1.
    int first_free() const noexcept {
        for (std::size_t slot = 0; slot < busy.size(); ++slot)
            if (!busy[slot].load()) return static_cast<int>(slot);
        return -1;
    }

    bool failed() const noexcept { return failure.happened(); }

    // Runs action(first, last, ...) on a new thread in the slot. The slot's previous
    // thread has stored false already but may still be ending, so it is joined first.
    void start(int slot_index, int first, int last) {
        const auto slot = static_cast<std::size_t>(slot_index);
        std::thread& handle = threads[slot];
        if (handle.joinable()) handle.join();
        busy[slot].store(true);
        try {
            handle = std::thread([this, slot, first, last]() noexcept { run_task(slot, first, last); });
        } catch (...) {
            // No thread will ever clear this flag; without this the wait would never end.
            busy[slot].store(false);
            throw;
        }
    }

    // An exception on the dispatching thread (a thread that did not start, a failing
    // idle or stop request). From here on the dispatching thread calls no user code.
    void dispatcher_failed(std::exception_ptr error) noexcept {
        failure.record(std::move(error));
        dispatcher_down = true;
    }

    // Waits until every flag is false, joins every thread and adds the counters to
    // total_attempts; then rethrows the first failure, if there was one. The counters
    // are added on failure too, as the sequential form would have counted those tries.
    template <class Idle>
    void finish(Idle& idle, unsigned int& total_attempts) {
        wait_for_all(idle);
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
        for (const unsigned int count : attempts) total_attempts += count;
        if (failure.happened()) failure.rethrow();
    }

private:
    void run_task(std::size_t slot, int first, int last) noexcept {
        try {
            action(first, last, &attempts[slot], busy[slot]);
        } catch (...) {
            // Recorded before the flag is cleared: whoever sees this slot free also sees
            // the failure, so the slot of a failed worker is never handed out again.
            failure.record(std::current_exception());
            busy[slot].store(false);
        }
    }

    // Every flag is read in every pass; a range that ends while an earlier flag is being
    // read is then seen in the next pass at the latest.
    template <class Idle>
    void wait_for_all(Idle& idle) {
        for (;;) {
            bool all_tasks_finished = true;
            for (const auto& flag : busy)
                if (flag.load()) all_tasks_finished = false;
            if (all_tasks_finished) return;
            if (dispatcher_down) {
                // The workers may still need a long time; sleep rather than spin.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            try {
                idle();
            } catch (...) {
                dispatcher_failed(std::current_exception());
            }
        }
    }

    Action& action;
    std::vector<std::atomic<bool>> busy;
    std::vector<unsigned int> attempts;  // one per slot, read only after the joins
    std::vector<std::thread> threads;
    FirstFailure failure;
    bool dispatcher_down = false;  // touched by the dispatching thread only
};

// A stage is always run with at least one slot, even if N_threads was changed to 0 or
// below in the middle of a run, and with no more slots than it has places to fill: each slot
// costs a flag, a counter and a thread handle, and N_threads has no upper bound (the largest
// int would ask for gigabytes).
inline int slot_count_of(int N_threads, unsigned int N_add) noexcept {
    const long long places = N_add > 0 ? static_cast<long long>(N_add) : 1;
    return static_cast<int>(std::min<long long>(N_threads > 0 ? N_threads : 1, places));
}

}  // namespace distribution_detail

// Appends up to N_add candidates, one call of the action each, on the calling thread.
// The stop request is looked at before every call.
template <class Action, class StopRequested>
void run_sequentially(Action&& action, unsigned int N_add, unsigned int& total_attempts,
                      StopRequested&& stop_requested) {
    // Nobody waits on this flag; it exists because every range action clears one.
    std::atomic<bool> dummy{false};
    for (unsigned int i = 0; i < N_add && !stop_requested(); ++i) action(-1, -1, &total_attempts, dummy);
}

// Fills the places offset .. offset + N_add - 1 (already present in the list) with one
// thread per slot, each running one contiguous chunk; the last slot takes whatever is
// left. A static stage always fills all its places: no stop request is read.
template <class Action, class Idle>
void run_in_static_chunks(Action&& action, int offset, unsigned int N_add, int N_threads,
                          unsigned int& total_attempts, Idle&& idle) {
    const int slot_count = distribution_detail::slot_count_of(N_threads, N_add);
    distribution_detail::WorkerSlots<std::remove_reference_t<Action>> slots(action, slot_count);
    try {
        // Signed 64-bit: an empty stage has its last place at offset - 1, which unsigned
        // arithmetic would wrap round.
        const long long last_place = static_cast<long long>(offset) + N_add - 1;
        const long long pop_chunk = std::max<long long>(N_add / static_cast<unsigned int>(slot_count), 1);
        long long x_index_start = offset;
        for (int slot = 0; slot < slot_count && !slots.failed(); ++slot) {
            const long long x_index_end =
                slot == slot_count - 1 ? last_place : std::min(x_index_start + pop_chunk - 1, last_place);
            if (x_index_start <= x_index_end)
                slots.start(slot, static_cast<int>(x_index_start), static_cast<int>(x_index_end));
            x_index_start = x_index_end + 1;
        }
    } catch (...) {
        slots.dispatcher_failed(std::current_exception());
    }
    slots.finish(idle, total_attempts);
}

// Fills the places offset .. offset + N_add - 1 (already present in the list) in
// increasing order, one task per place on a thread of its own, at most N_threads at a
// time. A stop request ends the handing-out; places never handed out stay as they are.
template <class Action, class Idle, class StopRequested>
void run_one_task_per_place(Action&& action, int offset, unsigned int N_add, int N_threads,
                            unsigned int& total_attempts, Idle&& idle, StopRequested&& stop_requested) {
    distribution_detail::WorkerSlots<std::remove_reference_t<Action>> slots(
        action, distribution_detail::slot_count_of(N_threads, N_add));
    try {
        unsigned int x_index = 0;
        while (x_index < N_add && !stop_requested()) {
            const int free_thread = slots.first_free();
            // Looked at after the scan: a slot found free because its worker failed is
            // then never used again.
            if (slots.failed()) break;
            if (free_thread < 0) {
                idle();
                continue;
            }
            const int place = static_cast<int>(static_cast<long long>(offset) + x_index);
            slots.start(free_thread, place, place);
            ++x_index;
        }
    } catch (...) {
        slots.dispatcher_failed(std::current_exception());
    }
    slots.finish(idle, total_attempts);
}

// What the dispatching thread does between two looks at the busy flags: give the user's
// refresh a chance, then sleep. sleep_for resumes after a signal for the time that is
// left. A delay of 0 or below returns at once, so the waiting loops spin.
inline void idle_wait(const std::function<void()>& custom_refresh, long idle_delay_us) {
    if (custom_refresh) custom_refresh();
    if (idle_delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(idle_delay_us));
}

// ---- the same two forms on workers that outlive the stage ----------------------------------
//
// The pool-backed forms keep what the forms above promise: places in increasing order, at
// most N_threads tasks at once, every place written once, custom_refresh only on the
// dispatching thread, and the first exception rethrown there once every worker has left the
// stage. They differ in how the work reaches the workers: nothing is started per task, the
// dispatching thread only waits, and it waits on the pool's condition (woken when a worker
// leaves the stage, at the latest after idle_delay_us) instead of sleeping blind. The pool is
// resized to N_threads at the start of each stage.

namespace distribution_detail {

// The per-worker counters, busy flags and the failure of one pool-backed stage. The flags
// live as long as the stage, as the per-task forms' do: a range action may hand its flag to
// others, who may still look at it after the action has ended.
class PoolStage {
public:
    explicit PoolStage(int slot_count) : slots(static_cast<std::size_t>(slot_count)) {}

    unsigned int* attempts_of(int worker) { return &slots[static_cast<std::size_t>(worker)].attempts; }
    std::atomic<bool>& busy_of(int worker) { return slots[static_cast<std::size_t>(worker)].busy; }
    FirstFailure& failure() { return first_failure; }

    // Adds the counters and rethrows the first failure of a stage that no worker took part in.
    void finish_without_workers(unsigned int& total_attempts) {
        for (const Slot& slot : slots) total_attempts += slot.attempts;
        if (first_failure.happened()) first_failure.rethrow();
    }

    // What one slot's thread spent making its places, and how many it made (the calling
    // thread's form only); written by that thread, read after the job.
    void add_work(int worker, unsigned int places, double seconds) {
        Slot& slot = slots[static_cast<std::size_t>(worker)];
        slot.places += places;
        slot.seconds += seconds;
    }
    unsigned int places_of(int worker) const { return slots[static_cast<std::size_t>(worker)].places; }
    double seconds_of(int worker) const { return slots[static_cast<std::size_t>(worker)].seconds; }
    int slot_count() const { return static_cast<int>(slots.size()); }

    // Waits for the pool's job, calling refresh between the waits until either the job is
    // done or refresh has thrown; then adds the counters and rethrows the first failure.
    template <class Refresh>
    void finish(WorkerPool& pool, Refresh& refresh, long idle_delay_us, unsigned int& total_attempts) {
        const std::chrono::microseconds limit(idle_delay_us > 0 ? idle_delay_us : 0);
        try {
            while (!pool.finished()) {
                refresh();
                pool.wait_for_a_worker(limit);
            }
        } catch (...) {
            // From here on the dispatching thread calls no user code; it only waits.
            first_failure.record(std::current_exception());
        }
        pool.finish();  // the jobs catch their own exceptions, so this only waits
        for (const Slot& slot : slots) total_attempts += slot.attempts;
        if (first_failure.happened()) first_failure.rethrow();
    }

private:
    // A cache line each: every place stores into its worker's flag twice, and flags that
    // shared a line made the workers of a cheap stage wait for each other's stores.
    struct alignas(64) Slot {
        std::atomic<bool> busy{false};  // nobody waits on it
        unsigned int attempts = 0;      // read only after the job has finished
        unsigned int places = 0;
        double seconds = 0.0;
    };

    std::vector<Slot> slots;  // one per worker
    FirstFailure first_failure;
};

// Runs action(first, last, ...) for one worker, keeping its exception.
template <class Action>
bool run_range_on_worker(Action& action, PoolStage& stage, int worker, int first, int last) noexcept {
    std::atomic<bool>& busy = stage.busy_of(worker);
    busy.store(true);
    try {
        action(first, last, stage.attempts_of(worker), busy);
        return true;
    } catch (...) {
        // Recorded before the flag is cleared, as on the per-task threads.
        stage.failure().record(std::current_exception());
        busy.store(false);
        return false;
    }
}

}  // namespace distribution_detail

// As run_in_static_chunks, on the pool's workers, with one difference: the places are split
// into chunks whose sizes differ by one at most (the first N_add % N_threads chunks take one
// place more), so that no worker carries up to twice the others' share.
template <class Action, class Refresh>
void run_in_static_chunks_on(WorkerPool& pool, Action&& action, int offset, unsigned int N_add, int N_threads,
                             unsigned int& total_attempts, Refresh&& refresh, long idle_delay_us) {
    if (N_add == 0) return;
    const int slot_count = distribution_detail::slot_count_of(N_threads, N_add);
    pool.resize(slot_count);
    distribution_detail::PoolStage stage(slot_count);
    const unsigned int base = N_add / static_cast<unsigned int>(slot_count);
    const unsigned int longer = N_add % static_cast<unsigned int>(slot_count);
    const auto first_of = [=](unsigned int slot) {
        return static_cast<long long>(offset) + static_cast<long long>(slot) * base + std::min(slot, longer);
    };
    const int width = static_cast<int>(std::min<unsigned int>(N_add, static_cast<unsigned int>(slot_count)));
    pool.start(width, [&](int worker) {
        const auto slot = static_cast<unsigned int>(worker);
        distribution_detail::run_range_on_worker(action, stage, worker, static_cast<int>(first_of(slot)),
                                                 static_cast<int>(first_of(slot + 1) - 1));
    });
    stage.finish(pool, refresh, idle_delay_us, total_attempts);
}

// As run_one_task_per_place, on the pool's workers: each worker takes the next place that
// nobody has taken as soon as its previous one is done, so the places are still handed out
// in increasing order, one task per place. Before taking a place a worker asks
// stop_requested (so it must be safe to call from any thread) and whether a worker has
// failed; either ends the handing-out. The first worker that finds nothing more to take
// closes the stage, so that it ends when the places are done, not when the last worker has
// woken up.
template <class Action, class Refresh, class StopRequested>
void run_one_task_per_place_on(WorkerPool& pool, Action&& action, int offset, unsigned int N_add, int N_threads,
                               unsigned int& total_attempts, Refresh&& refresh, long idle_delay_us,
                               StopRequested&& stop_requested) {
    if (N_add == 0 || stop_requested()) return;
    const int slot_count = distribution_detail::slot_count_of(N_threads, N_add);
    pool.resize(slot_count);
    distribution_detail::PoolStage stage(slot_count);
    std::atomic<unsigned int> next_place{0};
    const int width = static_cast<int>(std::min<unsigned int>(N_add, static_cast<unsigned int>(slot_count)));
    pool.start(width, [&](int worker) {
        try {
            while (!stage.failure().happened() && !stop_requested()) {
                const unsigned int x_index = next_place.fetch_add(1);
                if (x_index >= N_add) break;
                const int place = static_cast<int>(static_cast<long long>(offset) + x_index);
                if (!distribution_detail::run_range_on_worker(action, stage, worker, place, place)) break;
            }
        } catch (...) {
            stage.failure().record(std::current_exception());  // a failing stop_requested
        }
        pool.close_job();
    });
    stage.finish(pool, refresh, idle_delay_us, total_attempts);
}

// ---- the calling thread among the workers ---------------------------------------------------
//
// The places are handed out one at a time in increasing order, as by the per-place forms, but
// the calling thread takes them too instead of only waiting, and only as many of the pool's
// workers are woken as the stage needs: none (the calling thread makes every place), some, or
// all. The number is decided by workers_to_wake(places_made, seconds_spent), which the calling
// thread asks before each of its places until it returns a count (0 or more; below 0: not
// yet): a stage whose place cost is known decides before its first place, one that must
// measure it first decides after a few. Before each of its places the calling thread calls refresh;
// once no place is left it waits for the workers as the pool-backed forms do. A stop request
// or a failure ends the handing-out, the first exception is rethrown once every worker has
// left the stage.

struct SharedStageReport {
    int workers = 0;                        // woken for the stage
    unsigned int places_on_workers = 0;
    unsigned int places_on_calling_thread = 0;
    double calling_thread_seconds = 0.0;    // the calling thread's time in the stage
};

namespace distribution_detail {

// The calling thread's part: it takes places until none is left, first asking workers_to_wake
// before each until that decides, and wakes the workers it decided on. Gives their number.
template <class TakePlace, class WorkerJob, class Decide, class Refresh>
int take_places_on_the_calling_thread(PoolStage& stage, WorkerPool& pool, TakePlace& take_place,
                                      WorkerJob& worker_job, Decide& workers_to_wake, Refresh& refresh, int most) {
    using Clock = std::chrono::steady_clock;
    int woken = -1;
    const auto start = Clock::now();
    try {
        for (;;) {
            if (woken < 0) {
                const double spent = std::chrono::duration<double>(Clock::now() - start).count();
                woken = std::min(workers_to_wake(stage.places_of(0), spent), most);
                if (woken > 0) pool.start(woken, worker_job);
            }
            // Before each of its places, as the other forms call it before each wait: a refresh
            // that the evaluations wait for is never held up behind the calling thread's own.
            refresh();
            if (!take_place(0)) break;
        }
    } catch (...) {
        stage.failure().record(std::current_exception());
    }
    stage.add_work(0, 0, std::chrono::duration<double>(Clock::now() - start).count());
    return std::max(woken, 0);
}

inline void add_to_report(const PoolStage& stage, SharedStageReport& report) {
    report.calling_thread_seconds += stage.seconds_of(0);
    for (int slot = 0; slot < stage.slot_count(); ++slot)
        (slot == 0 ? report.places_on_calling_thread : report.places_on_workers) += stage.places_of(slot);
}

}  // namespace distribution_detail

template <class Action, class Decide, class Refresh, class StopRequested>
void run_places_with_the_calling_thread_on(WorkerPool& pool, Action&& action, int offset, unsigned int N_add,
                                           int max_workers, Decide&& workers_to_wake, Refresh&& refresh,
                                           long idle_delay_us, StopRequested&& stop_requested,
                                           unsigned int& total_attempts, SharedStageReport& report) {
    if (N_add == 0 || stop_requested()) return;
    const int most = std::max(0, std::min<int>(max_workers, static_cast<int>(std::min<unsigned int>(N_add - 1, 1u << 20))));
    distribution_detail::PoolStage stage(most + 1);  // slot 0: the calling thread
    std::atomic<unsigned int> next_place{0};
    // Takes places until none is left, a worker failed or a stop is asked for; true while the
    // taker may go on.
    const auto take_place = [&](int slot) {
        if (stage.failure().happened() || stop_requested()) return false;
        const unsigned int x_index = next_place.fetch_add(1);
        if (x_index >= N_add) return false;
        const int place = static_cast<int>(static_cast<long long>(offset) + x_index);
        if (!distribution_detail::run_range_on_worker(action, stage, slot, place, place)) return false;
        stage.add_work(slot, 1, 0.0);
        return true;
    };
    // Only the calling thread's time is measured: a place on a worker is slower by what the
    // workers contend for, which says nothing of the place's own cost.
    const auto worker_job = [&](int worker) {
        try {
            while (take_place(worker + 1)) {
            }
        } catch (...) {
            stage.failure().record(std::current_exception());  // a failing stop_requested
        }
        pool.close_job();
    };
    report.workers = distribution_detail::take_places_on_the_calling_thread(stage, pool, take_place, worker_job,
                                                                            workers_to_wake, refresh, most);
    try {
        if (report.workers > 0)
            stage.finish(pool, refresh, idle_delay_us, total_attempts);
        else
            stage.finish_without_workers(total_attempts);
    } catch (...) {
        distribution_detail::add_to_report(stage, report);
        throw;
    }
    distribution_detail::add_to_report(stage, report);
}

}  // namespace EA

#endif
