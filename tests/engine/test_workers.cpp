#include <ea/workers.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "live_threads.hpp"

namespace {

using namespace std::chrono_literals;
using ea_test::live_threads;

template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A thread that has been joined may still be listed for a moment while the kernel reaps it.
bool threads_settle_at(int count) {
    return wait_until([count] { return live_threads() == count; });
}

class WorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::thread([] {}).join();  // a sanitizer runtime may start a helper thread first
        std::this_thread::sleep_for(2ms);  // and the joined thread may take a moment to go
        threads_before = ea_test::settled_live_threads();
    }
    int threads_before = 0;
};

// The ids of the threads that ran each part of one job, indexed by worker.
std::vector<std::thread::id> run_job(EA::WorkerPool& pool, int width) {
    std::vector<std::thread::id> ids(static_cast<std::size_t>(width));
    pool.start(width, [&ids](int worker) { ids[static_cast<std::size_t>(worker)] = std::this_thread::get_id(); });
    pool.finish();
    return ids;
}

TEST_F(WorkerPoolTest, WorkersLiveFromResizeToJoinAndServeEveryJobOnTheSameThreads) {
    EA::WorkerPool pool;
    EXPECT_EQ(pool.size(), 0);
    EXPECT_TRUE(threads_settle_at(threads_before)) << "an empty pool starts no thread";

    pool.resize(3);
    EXPECT_EQ(pool.size(), 3);
    EXPECT_TRUE(threads_settle_at(threads_before + 3));
    const std::vector<std::thread::id> first = run_job(pool, 3);
    const std::vector<std::thread::id> second = run_job(pool, 3);
    EXPECT_EQ(first, second) << "each worker index keeps its thread";
    EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).size(), 3u);
    EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(threads_settle_at(threads_before + 3)) << "parked workers between jobs, none added";

    pool.resize(3);  // the same size keeps the same workers
    EXPECT_EQ(run_job(pool, 3), first);
    pool.resize(2);
    EXPECT_EQ(pool.size(), 2);
    EXPECT_TRUE(threads_settle_at(threads_before + 2));

    pool.join();
    EXPECT_EQ(pool.size(), 0);
    EXPECT_TRUE(threads_settle_at(threads_before));
    pool.resize(1);  // a joined pool starts again
    EXPECT_EQ(run_job(pool, 1).size(), 1u);
}

TEST_F(WorkerPoolTest, TheDestructorJoinsParkedWorkers) {
    {
        EA::WorkerPool pool;
        pool.resize(4);
        run_job(pool, 4);
        EXPECT_TRUE(threads_settle_at(threads_before + 4));
    }
    EXPECT_TRUE(threads_settle_at(threads_before));
}

TEST_F(WorkerPoolTest, AJobRunsOnceOnEachOfItsWorkersAndItsWidthIsCutToThePool) {
    struct Case {
        int pool_size;
        int width;
        int expected_parts;
    };
    for (const Case c : {Case{4, 2, 2}, Case{2, 5, 2}, Case{3, 0, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE("pool " + std::to_string(c.pool_size) + ", width " + std::to_string(c.width));
        EA::WorkerPool pool;
        pool.resize(c.pool_size);
        std::mutex mutex;
        std::multiset<int> parts;
        pool.start(c.width, [&](int worker) {
            std::lock_guard<std::mutex> lock(mutex);
            parts.insert(worker);
        });
        pool.finish();
        std::multiset<int> expected;
        for (int worker = 0; worker < c.expected_parts; ++worker) expected.insert(worker);
        EXPECT_EQ(parts, expected);
        EXPECT_TRUE(pool.finished());
    }
}

// The wait ends when a worker is done, long before its limit; a wait that only slept would
// hold this test up for a minute.
TEST_F(WorkerPoolTest, TheWaitWakesWhenAWorkerFinishesAndCountsOneThatFinishedBefore) {
    EA::WorkerPool pool;
    pool.resize(2);
    std::atomic<bool> release_second{false};
    std::atomic<bool> timed_out{false};
    pool.start(2, [&](int worker) {
        if (worker == 1 && !wait_until([&] { return release_second.load(); })) timed_out = true;
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(pool.wait_for_a_worker(60s)) << "worker 1 is still held";
    release_second = true;
    while (!pool.wait_for_a_worker(60s)) {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    EXPECT_TRUE(pool.finished());
    EXPECT_TRUE(pool.wait_for_a_worker(60s)) << "a finished job does not wait";
    EXPECT_TRUE(pool.wait_for_a_worker(0us));
    pool.finish();
    EXPECT_FALSE(timed_out.load());
}

TEST_F(WorkerPoolTest, AZeroLimitOnlyLooks) {
    EA::WorkerPool pool;
    pool.resize(1);
    std::atomic<bool> release{false};
    pool.start(1, [&](int) { wait_until([&] { return release.load(); }); });
    EXPECT_FALSE(pool.wait_for_a_worker(0us));
    EXPECT_FALSE(pool.wait_for_a_worker(-5us));
    release = true;
    pool.finish();
}

TEST_F(WorkerPoolTest, FinishRethrowsTheFirstExceptionAfterEveryPartHasRun) {
    EA::WorkerPool pool;
    pool.resize(3);
    std::atomic<int> parts_run{0};
    std::atomic<bool> release{false};
    pool.start(3, [&](int worker) {
        ++parts_run;
        if (worker == 0) throw std::runtime_error("first");
        // The others hold on until worker 0's part has returned, so that its exception is
        // certainly kept first, however the threads are scheduled.
        wait_until([&] { return release.load(); });
        if (worker == 1) throw std::logic_error("second");
    });
    // Returns once a part has ended, and only worker 0's can end before the release: its
    // exception has been kept by then.
    pool.wait_for_a_worker(std::chrono::seconds(5));
    release = true;
    try {
        pool.finish();
        ADD_FAILURE() << "no exception arrived";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(parts_run.load(), 3);
    EXPECT_NO_THROW(run_job(pool, 3)) << "the exception was handed over once, and the pool works on";
}

// A part that closes the job spares the parts that have not begun; the job is finished when
// the begun ones have returned, and the next job runs on every worker again.
TEST_F(WorkerPoolTest, AClosedJobFinishesWithoutThePartsThatHadNotBegun) {
    EA::WorkerPool pool;
    pool.resize(4);
    std::atomic<int> parts_run{0};
    pool.start(4, [&](int worker) {
        ++parts_run;
        if (worker == 0) {
            pool.close_job();
            std::this_thread::sleep_for(2ms);
        }
    });
    pool.finish();
    EXPECT_GE(parts_run.load(), 1);
    EXPECT_LE(parts_run.load(), 4);
    EXPECT_TRUE(pool.finished());
    const std::vector<std::thread::id> ids = run_job(pool, 4);
    EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 4u);
}

TEST_F(WorkerPoolTest, JoinLetsARunningJobEndFirst) {
    EA::WorkerPool pool;
    pool.resize(2);
    std::atomic<int> finished_parts{0};
    std::atomic<bool> started{false};
    pool.start(2, [&](int worker) {
        if (worker == 0) {
            started = true;
            std::this_thread::sleep_for(5ms);
        }
        ++finished_parts;
    });
    wait_until([&] { return started.load(); });
    pool.join();
    EXPECT_EQ(finished_parts.load(), 2);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

// A callback must be able to tell whether it runs on the pool that it would join: only the
// pool's own threads say yes, not the dispatching thread, nor the threads of another pool.
TEST_F(WorkerPoolTest, KnowsItsOwnWorkersFromEveryOtherThread) {
    EA::WorkerPool pool;
    EA::WorkerPool other;
    EXPECT_FALSE(pool.is_worker_thread());
    pool.resize(2);
    other.resize(1);
    std::atomic<int> own{0};
    std::atomic<int> foreign{0};
    pool.start(2, [&](int) { own += pool.is_worker_thread() && !other.is_worker_thread() ? 1 : 0; });
    pool.finish();
    other.start(1, [&](int) { foreign += pool.is_worker_thread() ? 1 : 0; });
    other.finish();
    EXPECT_EQ(own.load(), 2);
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_FALSE(pool.is_worker_thread());
}

// The counts of a job's parts share one word with its epoch; a pool larger than they can count
// would let a job look finished while parts still run, so it is refused before any thread starts.
TEST_F(WorkerPoolTest, ASizeBeyondWhatTheJobStateCountsIsRefusedBeforeAnyThreadStarts) {
    EA::WorkerPool pool;
    try {
        pool.resize(EA::WorkerPool::max_size + 1);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "WorkerPool: 1048576 workers requested, more than the 1048575 that one pool can count; "
                               "use fewer threads");
    }
    EXPECT_EQ(pool.size(), 0);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

TEST_F(WorkerPoolTest, JoinWorkersOnExitJoinsWhenTheScopeIsLeftByAnException) {
    EA::WorkerPool pool;
    try {
        const EA::JoinWorkersOnExit guard(pool);
        pool.resize(2);
        run_job(pool, 2);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(pool.size(), 0);
    EXPECT_TRUE(threads_settle_at(threads_before));
}

}  // namespace
