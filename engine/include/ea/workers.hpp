#ifndef EA_WORKERS_HPP
#define EA_WORKERS_HPP

// Workers that live longer than one stage: started once, parked on a condition between
// jobs, and joined on request or when the pool is destroyed. A job is one callable that
// every taking-part worker runs once with its own index; the dispatching thread waits for
// the job on a condition that a worker signals when its part is done, so that it wakes at
// once instead of after a blind sleep.
//
// One thread dispatches: start, wait and resize are called by the thread that owns the
// pool, never while another of them runs. The workers touch nothing but the pool's own
// state while they are parked.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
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

    // Workers alive now.
    int size() const noexcept { return static_cast<int>(threads.size()); }

    // Makes sure that exactly `count` workers (at least 1) are alive, starting them or
    // replacing a pool of another size. Call it between jobs only. A thread that cannot be
    // started leaves the pool empty (the others are joined) and its std::system_error
    // reaches the caller.
    void resize(int count) {
        if (count < 1) count = 1;
        if (size() == count) return;
        join();
        threads.reserve(static_cast<std::size_t>(count));
        // A worker may first run after the next job has been started; it must not take that
        // job for one it has seen already. No worker runs now, so epoch is read unlocked.
        const std::uint64_t seen = epoch;
        try {
            for (int worker = 0; worker < count; ++worker)
                threads.emplace_back([this, worker, seen] { work(worker, seen); });
        } catch (...) {
            join();
            throw;
        }
    }

    // Runs job(0) .. job(width - 1), one call on each of the first `width` workers (width is
    // cut to the pool's size), and returns at once. The previous job must have finished.
    void start(int width, Job job) {
        if (width > size()) width = size();
        if (width <= 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = std::move(job);
            taking_part = width;
            running = width;
            ++epoch;
        }
        wake_workers.notify_all();
    }

    // True when every worker of the current job has returned from it.
    bool finished() const {
        std::lock_guard<std::mutex> lock(mutex);
        return running == 0;
    }

    // Waits until a worker finishes its part (one that finished since the last wait counts
    // too) or `limit` has passed; a limit of zero or below only looks. True when the whole
    // job has finished.
    bool wait_for_a_worker(std::chrono::microseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        const auto someone_finished = [this] { return running == 0 || parts_done != parts_seen; };
        if (limit.count() > 0) worker_done.wait_for(lock, limit, someone_finished);
        parts_seen = parts_done;
        return running == 0;
    }

    // Waits for the whole current job, then rethrows the first exception that one of its
    // parts let out, if any (the other parts still ran to their end).
    void finish() {
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(mutex);
            worker_done.wait(lock, [this] { return running == 0; });
            parts_seen = parts_done;
            failure = std::exchange(first_failure, nullptr);
            current = nullptr;
        }
        if (failure) std::rethrow_exception(failure);
    }

    // Ends every worker, after the job in hand if one runs. The pool may be started again.
    void join() noexcept {
        if (threads.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
        }
        wake_workers.notify_all();
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
        threads.clear();
        std::lock_guard<std::mutex> lock(mutex);
        quitting = false;
    }

private:
    void work(int worker, std::uint64_t seen) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake_workers.wait(lock, [&] { return quitting || epoch != seen; });
            if (epoch == seen) return;  // quitting, with no job of its own left
            seen = epoch;
            if (worker < taking_part) run_part(lock, worker);
        }
    }

    void run_part(std::unique_lock<std::mutex>& lock, int worker) {
        lock.unlock();
        std::exception_ptr failure;
        try {
            current(worker);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !first_failure) first_failure = std::move(failure);
        --running;
        ++parts_done;
        worker_done.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable wake_workers;
    std::condition_variable worker_done;
    std::vector<std::thread> threads;  // touched by the dispatching thread only
    Job current;
    std::uint64_t epoch = 0;  // counts the jobs started
    int taking_part = 0;
    int running = 0;
    std::uint64_t parts_done = 0;
    std::uint64_t parts_seen = 0;
    std::exception_ptr first_failure;
    bool quitting = false;
};

// Joins a pool's workers when the scope ends, however it ends.
class JoinWorkersOnExit {
public:
    explicit JoinWorkersOnExit(WorkerPool& pool) noexcept : pool(pool) {}
    ~JoinWorkersOnExit() { pool.join(); }
    JoinWorkersOnExit(const JoinWorkersOnExit&) = delete;
    JoinWorkersOnExit& operator=(const JoinWorkersOnExit&) = delete;

private:
    WorkerPool& pool;
};

}  // namespace EA

#endif
