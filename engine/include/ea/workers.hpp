#ifndef EA_WORKERS_HPP
#define EA_WORKERS_HPP

// Workers that live longer than one stage: started once, parked on a condition between
// jobs, and joined on request or when the pool is destroyed. A job is one callable that
// every taking-part worker runs once with its own index; the dispatching thread waits for
// the job on a condition that a worker signals when its part is done, so that it wakes at
// once instead of after a blind sleep.
//
// One thread dispatches: resize, start, the waits and join are called by the thread that
// owns the pool, never two at once. The workers touch nothing but the pool's own state while
// they are parked.
//
// Every worker parks on a mutex and condition of its own. Had they all waited on one, a new
// job would wake them all at once and each would have to take the shared mutex in turn on its
// way out of the wait, one context switch after the other: the fifteenth worker of a pool
// began its part about a tenth of a millisecond after the first.
//
// A job whose work is shared out on demand need not wait for a worker that wakes late:
// once a part finds nothing left to do it closes the job, and a worker that has not begun
// its part by then skips it. The job has finished when every part that began has returned.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace EA {

class WorkerPool {
public:
    using Job = std::function<void(int worker)>;

    WorkerPool() = default;
    ~WorkerPool() { join(); }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The most workers one pool can count (see the state word below).
    static constexpr int max_size = (1 << 20) - 1;

    // Workers alive now.
    int size() const noexcept { return static_cast<int>(threads.size()); }

    // True on the threads of this pool, false on every other thread (the dispatching one
    // included): a callback that runs on a worker must not join or resize the pool that runs it.
    bool is_worker_thread() const noexcept { return pool_of_this_thread == this; }

    // Makes sure that exactly `count` workers (at least 1) are alive, starting them or
    // replacing a pool of another size. Call it between jobs only. A thread that cannot be
    // started leaves the pool empty (the others are joined) and its std::system_error
    // reaches the caller; a count above max_size is refused before any thread is started.
    void resize(int count) {
        if (count < 1) count = 1;
        if (count > max_size)
            throw std::runtime_error("WorkerPool: " + std::to_string(count) + " workers requested, more than the " +
                                     std::to_string(max_size) + " that one pool can count; use fewer threads");
        if (size() == count) return;
        join();
        seats.reserve(static_cast<std::size_t>(count));
        threads.reserve(static_cast<std::size_t>(count));
        try {
            for (int worker = 0; worker < count; ++worker) {
                seats.push_back(std::make_unique<Seat>());
                Seat& seat = *seats.back();
                threads.emplace_back([this, worker, &seat] { work(worker, seat); });
            }
        } catch (...) {
            join();
            throw;
        }
    }

    // Makes sure that at least `count` workers are alive, starting only the missing ones (the
    // others keep running). Call it between jobs only. A thread that cannot be started leaves
    // the pool with the workers started so far, and its std::system_error reaches the caller.
    void grow(int count) {
        seats.reserve(static_cast<std::size_t>(std::max(count, 0)));
        threads.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int worker = size(); worker < count; ++worker) {
            seats.push_back(std::make_unique<Seat>());
            Seat& seat = *seats.back();
            try {
                threads.emplace_back([this, worker, &seat] { work(worker, seat); });
            } catch (...) {
                seats.pop_back();
                throw;
            }
        }
    }

    // Runs job(0) .. job(width - 1), one call on each of the first `width` workers (width is
    // cut to the pool's size), and returns at once. The previous job must have finished.
    void start(int width, Job job) {
        if (width > size()) width = size();
        if (width <= 0) return;
        current = std::move(job);
        taking_part = width;
        ++epoch;
        // Published before any worker is woken: the parts check the epoch in it.
        state.store((epoch & kEpochMask) << kEpochShift, std::memory_order_release);
        for (int worker = 0; worker < width; ++worker) {
            Seat& seat = *seats[static_cast<std::size_t>(worker)];
            {
                std::lock_guard<std::mutex> lock(seat.mutex);
                seat.epoch = epoch;
            }
            seat.wake.notify_one();
        }
    }

    // Called from a part of the current job: the parts that have not begun yet are skipped.
    void close_job() noexcept { state.fetch_or(kClosed, std::memory_order_acq_rel); }

    // True when every part of the current job that began has returned, and the others will
    // not begin.
    bool finished() const noexcept { return job_finished(state.load(std::memory_order_acquire)); }

    // Waits until a worker finishes its part (one that finished since the last wait counts
    // too) or `limit` has passed; a limit of zero or below only looks. True when the whole
    // job has finished.
    bool wait_for_a_worker(std::chrono::microseconds limit) {
        std::unique_lock<std::mutex> lock(done_mutex);
        const auto someone_finished = [this] { return finished() || parts_done != parts_seen; };
        if (limit.count() > 0) worker_done.wait_for(lock, limit, someone_finished);
        parts_seen = parts_done;
        return finished();
    }

    // Waits for the whole current job, then rethrows the first exception that one of its
    // parts let out, if any (the other parts still ran to their end).
    void finish() {
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(done_mutex);
            worker_done.wait(lock, [this] { return finished(); });
            parts_seen = parts_done;
            failure = std::exchange(first_failure, nullptr);
        }
        current = nullptr;
        if (failure) std::rethrow_exception(failure);
    }

    // Ends every worker, after the job in hand if one runs. The pool may be started again.
    void join() noexcept {
        for (auto& seat : seats) {
            {
                std::lock_guard<std::mutex> lock(seat->mutex);
                seat->quitting = true;
            }
            seat->wake.notify_one();
        }
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
        threads.clear();
        seats.clear();
    }

private:
    // What a parked worker waits on.
    struct Seat {
        std::mutex mutex;
        std::condition_variable wake;
        std::uint64_t epoch = 0;  // of the last job handed to this worker
        bool quitting = false;
    };

    // The state of the current job in one word, so that beginning a part, closing the job
    // and asking whether it has finished need no lock: the job's epoch, the parts that
    // began, the parts that are running, and the closed bit. Each count has room for
    // max_size parts; the epoch keeps its low 23 bits, so a worker that read its job and then
    // stalled could take a later job for its own only if 2^23 (8 million) jobs went by in
    // between.
    static constexpr std::uint64_t kClosed = 1;
    static constexpr int kCountBits = 20;
    static constexpr int kRunningShift = 1;
    static constexpr int kStartedShift = kRunningShift + kCountBits;
    static constexpr int kEpochShift = kStartedShift + kCountBits;
    static constexpr std::uint64_t kRunningOne = std::uint64_t{1} << kRunningShift;
    static constexpr std::uint64_t kStartedOne = std::uint64_t{1} << kStartedShift;
    static constexpr std::uint64_t kCountMask = (std::uint64_t{1} << kCountBits) - 1;
    static constexpr std::uint64_t kEpochMask = (std::uint64_t{1} << (64 - kEpochShift)) - 1;
    static_assert(kCountMask == static_cast<std::uint64_t>(max_size), "every part of a job must be countable");

    static int running_of(std::uint64_t s) { return static_cast<int>((s >> kRunningShift) & kCountMask); }
    static int started_of(std::uint64_t s) { return static_cast<int>((s >> kStartedShift) & kCountMask); }

    bool job_finished(std::uint64_t s) const noexcept {
        return running_of(s) == 0 && ((s & kClosed) != 0 || started_of(s) == taking_part);
    }

    void work(int worker, Seat& seat) {
        pool_of_this_thread = this;
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(seat.mutex);
                seat.wake.wait(lock, [&] { return seat.quitting || seat.epoch != seen; });
                if (seat.epoch == seen) return;  // quitting, with no job of its own left
                seen = seat.epoch;
            }
            if (begin_part(seen)) run_part(worker);
        }
    }

    // Counts the part as begun unless its job has been closed.
    bool begin_part(std::uint64_t job_epoch) noexcept {
        std::uint64_t s = state.load(std::memory_order_acquire);
        for (;;) {
            if ((s >> kEpochShift) != (job_epoch & kEpochMask) || (s & kClosed) != 0) return false;
            if (state.compare_exchange_weak(s, s + kStartedOne + kRunningOne, std::memory_order_acq_rel))
                return true;
        }
    }

    void run_part(int worker) {
        std::exception_ptr failure;
        try {
            current(worker);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(done_mutex);
            if (failure && !first_failure) first_failure = std::move(failure);
            // Under the lock, so that the dispatcher cannot miss the change between its look
            // and its wait.
            state.fetch_sub(kRunningOne, std::memory_order_acq_rel);
            ++parts_done;
        }
        worker_done.notify_one();
    }

    std::vector<std::unique_ptr<Seat>> seats;  // touched by the dispatching thread only,
    std::vector<std::thread> threads;          // apart from each worker's own seat
    Job current;           // written by the dispatching thread between jobs only
    int taking_part = 0;   // likewise
    std::uint64_t epoch = 0;  // counts the jobs started; the dispatching thread's
    std::atomic<std::uint64_t> state{0};

    std::mutex done_mutex;  // guards what follows
    std::condition_variable worker_done;
    std::uint64_t parts_done = 0;
    std::uint64_t parts_seen = 0;
    std::exception_ptr first_failure;

    static inline thread_local const WorkerPool* pool_of_this_thread = nullptr;
};

// Joins a pool's workers when the scope ends, however it ends.
class JoinWorkersOnExit {
public:
    explicit JoinWorkersOnExit(WorkerPool& workers) noexcept : pool(workers) {}
    ~JoinWorkersOnExit() { pool.join(); }
    JoinWorkersOnExit(const JoinWorkersOnExit&) = delete;
    JoinWorkersOnExit& operator=(const JoinWorkersOnExit&) = delete;

private:
    WorkerPool& pool;
};

}  // namespace EA

#endif
