#include <ea/distribution.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<int, int>;
using Ranges = std::vector<Range>;

// Spins until the condition holds. Gives up after a generous deadline and returns false,
// so that a dispatcher that never lets a task go on fails the test instead of hanging it.
template <class Condition>
bool wait_until(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Different places take different numbers of tries, so a lost or doubled counter shows.
unsigned int tries_of(int place) { return 1u + static_cast<unsigned int>(place) % 3u; }

constexpr int kExisting = -7;  // the places that were in the list before the stage

// The candidate list of one threaded stage: `offset` existing places, then `n_add`
// placeholders (0). The range action adds 1 to every place it fills, counts its tries
// and keeps track of its ranges and of how many tasks ran at the same time.
class Board {
public:
    Board(int offset, unsigned int n_add) : offset(offset), places(static_cast<std::size_t>(offset) + n_add, 0) {
        std::fill_n(places.begin(), offset, kExisting);
    }

    const int offset;
    std::vector<int> places;
    // Runs on the worker before each place is filled; a test blocks or throws here.
    std::function<void(int place, std::atomic<bool>& busy)> before_place;
    std::atomic<int> running{0};
    std::atomic<int> max_running{0};
    std::atomic<bool> timed_out{false};

    auto action() {
        return [this](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            {
                Running task(*this);
                {
                    std::lock_guard<std::mutex> lock(ranges_mutex);
                    ranges.emplace_back(first, last);
                }
                for (int place = first; place <= last; ++place) {
                    if (before_place) before_place(place, busy);
                    places[static_cast<std::size_t>(place)] += 1;
                    *attempts += tries_of(place);
                }
            }
            busy.store(false);
        };
    }

    // Blocks the calling worker until the condition holds; a timeout is noted.
    template <class Condition>
    void hold_until(Condition condition) {
        if (!wait_until(condition)) timed_out = true;
    }

    // The new places only: 1 filled once, 0 untouched, anything else is a fault.
    std::vector<int> new_places() const { return {places.begin() + offset, places.end()}; }

    bool existing_untouched() const {
        return std::all_of(places.begin(), places.begin() + offset, [](int v) { return v == kExisting; });
    }

    unsigned int tries_of_filled() const {
        unsigned int sum = 0;
        for (std::size_t place = static_cast<std::size_t>(offset); place < places.size(); ++place)
            if (places[place] == 1) sum += tries_of(static_cast<int>(place));
        return sum;
    }

    Ranges ranges_in_call_order() {
        std::lock_guard<std::mutex> lock(ranges_mutex);
        return ranges;
    }

    Ranges sorted_ranges() {
        Ranges sorted = ranges_in_call_order();
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    struct Running {
        explicit Running(Board& board) : board(board) {
            const int now = ++board.running;
            int seen = board.max_running.load();
            while (now > seen && !board.max_running.compare_exchange_weak(seen, now)) {
            }
        }
        ~Running() { --board.running; }
        Board& board;
    };

    std::mutex ranges_mutex;
    Ranges ranges;
};

// The Pool forms run on the workers of a WorkerPool; the idle callable is then their
// refresh, called between waits of kPoolDelayUs.
enum class Form { Static, Dynamic, PoolStatic, PoolDynamic };

const char* name_of(Form form) {
    switch (form) {
        case Form::Static: return "static chunks";
        case Form::Dynamic: return "one task per place";
        case Form::PoolStatic: return "static chunks on a pool";
        case Form::PoolDynamic: return "one task per place on a pool";
    }
    return "?";
}

constexpr long kPoolDelayUs = 20;

template <class Idle, class Stop>
void run_threaded(Form form, Board& board, unsigned int n_add, int n_threads, unsigned int& total, Idle&& idle,
                  Stop&& stop) {
    EA::WorkerPool pool;
    switch (form) {
        case Form::Static:
            EA::run_in_static_chunks(board.action(), board.offset, n_add, n_threads, total, idle);
            return;
        case Form::Dynamic:
            EA::run_one_task_per_place(board.action(), board.offset, n_add, n_threads, total, idle, stop);
            return;
        case Form::PoolStatic:
            EA::run_in_static_chunks_on(pool, board.action(), board.offset, n_add, n_threads, total, idle,
                                        kPoolDelayUs);
            return;
        case Form::PoolDynamic:
            EA::run_one_task_per_place_on(pool, board.action(), board.offset, n_add, n_threads, total, idle,
                                          kPoolDelayUs, stop);
            return;
    }
}

auto never_stop = [] { return false; };

// ---------------------------------------------------------------------------------------
// Sequential form

TEST(RunSequentially, AppendsOneCandidatePerCallUntilTheCountOrAStopRequest) {
    constexpr int kNever = 1000;
    struct Case {
        unsigned int n_add;
        int stop_after_calls;
        int expected_calls;
    };
    const Case cases[] = {{4, kNever, 4}, {0, kNever, 0}, {5, 2, 2}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("N_add " + std::to_string(c.n_add) + ", stop after " + std::to_string(c.stop_after_calls));
        std::vector<int> list{kExisting};
        Ranges ranges;
        unsigned int total = 100;
        auto append = [&](int first, int last, unsigned int* attempts, std::atomic<bool>& busy) {
            ranges.emplace_back(first, last);
            list.push_back(static_cast<int>(list.size()));
            *attempts += 2;
            busy.store(false);
        };
        auto stop = [&] { return static_cast<int>(ranges.size()) >= c.stop_after_calls; };

        EA::run_sequentially(append, c.n_add, total, stop);

        std::vector<int> expected_list{kExisting};
        for (int i = 1; i <= c.expected_calls; ++i) expected_list.push_back(i);
        EXPECT_EQ(list, expected_list);
        EXPECT_EQ(ranges, Ranges(static_cast<std::size_t>(c.expected_calls), Range{-1, -1}));
        EXPECT_EQ(total, 100u + 2u * static_cast<unsigned int>(c.expected_calls));
    }
}

// ---------------------------------------------------------------------------------------
// Static chunks

TEST(RunInStaticChunks, GivesEachSlotOneChunkAndTheLastSlotTheRest) {
    struct Case {
        unsigned int n_add;
        int n_threads;
        int offset;
        Ranges expected;
    };
    const Case cases[] = {
        {100, 8, 0, {{0, 11}, {12, 23}, {24, 35}, {36, 47}, {48, 59}, {60, 71}, {72, 83}, {84, 99}}},
        {5, 8, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {7, 3, 2, {{2, 3}, {4, 5}, {6, 8}}},
        {0, 3, 4, {}},
        {3, 0, 1, {{1, 3}}},  // a thread count below 1 still runs the stage, on one slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("N_add " + std::to_string(c.n_add) + ", N_threads " + std::to_string(c.n_threads) +
                     ", offset " + std::to_string(c.offset));
        Board board(c.offset, c.n_add);
        unsigned int total = 100;

        EA::run_in_static_chunks(board.action(), c.offset, c.n_add, c.n_threads, total, [] {});

        EXPECT_EQ(board.sorted_ranges(), c.expected);
        EXPECT_EQ(board.new_places(), std::vector<int>(c.n_add, 1));
        EXPECT_TRUE(board.existing_untouched());
        EXPECT_EQ(total, 100u + board.tries_of_filled());
    }
}

// ---------------------------------------------------------------------------------------
// One task per place

TEST(RunOneTaskPerPlace, FillsEveryPlaceWithNoMoreTasksAtOnceThanThreads) {
    struct Case {
        int n_threads;
        unsigned int n_add;
        int offset;
    };
    const Case cases[] = {{2, 5, 3}, {1, 4, 0}, {3, 7, 1}, {4, 0, 2}};
    for (const Form form : {Form::Dynamic, Form::PoolDynamic})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name_of(form)) + ", N_threads " + std::to_string(c.n_threads) + ", N_add " +
                     std::to_string(c.n_add) + ", offset " + std::to_string(c.offset));
        Board board(c.offset, c.n_add);
        // Each task waits for the dispatcher to idle, which it does only while every slot
        // is busy: tasks overlap as much as the dispatcher allows.
        std::atomic<int> idle_calls{0};
        board.before_place = [&](int, std::atomic<bool>&) {
            const int seen = idle_calls.load();
            board.hold_until([&] { return idle_calls.load() > seen; });
        };
        unsigned int total = 100;

        run_threaded(form, board, c.n_add, c.n_threads, total, [&] { ++idle_calls; }, never_stop);

        Ranges expected;
        for (int place = c.offset; place < c.offset + static_cast<int>(c.n_add); ++place)
            expected.emplace_back(place, place);
        EXPECT_EQ(board.sorted_ranges(), expected);
        if (c.n_threads == 1) {
            EXPECT_EQ(board.ranges_in_call_order(), expected);  // handed out in increasing order
        }
        EXPECT_EQ(board.new_places(), std::vector<int>(c.n_add, 1));
        EXPECT_TRUE(board.existing_untouched());
        EXPECT_LE(board.max_running.load(), c.n_threads);
        EXPECT_EQ(total, 100u + board.tries_of_filled());
        EXPECT_FALSE(board.timed_out.load());
    }
}

TEST(RunOneTaskPerPlace, AStopRaisedWhileIdlingStartsNoFurtherTask) {
    Board board(2, 8);
    std::atomic<int> idle_calls{0};
    board.before_place = [&](int, std::atomic<bool>&) {
        const int seen = idle_calls.load();
        board.hold_until([&] { return idle_calls.load() > seen; });
    };
    bool stop = false;
    auto refresh = [&] {
        ++idle_calls;
        stop = true;
    };
    unsigned int total = 0;

    run_threaded(Form::Dynamic, board, 8, 2, total, refresh, [&] { return stop; });

    // Both slots were busy when the stop came: their tasks finished, nothing else began.
    EXPECT_EQ(board.new_places(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(board.existing_untouched());
    EXPECT_EQ(total, board.tries_of_filled());
    EXPECT_FALSE(board.timed_out.load());
}

// ---------------------------------------------------------------------------------------
// Failures

struct FailureKind {
    const char* name;
    void (*raise)();
    const std::type_info* type;
};

const FailureKind kFailureKinds[] = {
    {"user error", [] { throw std::runtime_error("candidate failed"); }, &typeid(std::runtime_error)},
    {"empty callback", [] { std::function<void()>{}(); }, &typeid(std::bad_function_call)},
    {"out of memory", [] { throw std::bad_alloc(); }, &typeid(std::bad_alloc)},
};

// Both slots are busy when one task throws: the other one (new place 0) is held until the
// failed slot has been cleared, so the dispatcher has learnt of the failure while a
// worker is still running.
TEST(WorkerFailure, ReachesTheCallerAfterEveryWorkerIsJoinedAndNoFurtherTaskStarts) {
    struct Layout {
        Form form;
        int failing_place;  // counted from the offset
        std::vector<int> expected_places;
    };
    const Layout layouts[] = {
        {Form::Static, 2, {1, 1, 0, 0}},   // chunks 0-1 and 2-3; the second dies at its start
        {Form::Dynamic, 1, {1, 0, 0, 0}},  // places 2 and 3 are never handed out
        {Form::PoolStatic, 2, {1, 1, 0, 0}},
        {Form::PoolDynamic, 1, {1, 0, 0, 0}},
    };
    for (const Layout& layout : layouts) {
        for (const FailureKind& kind : kFailureKinds) {
            SCOPED_TRACE(std::string(name_of(layout.form)) + ", " + kind.name);
            Board board(1, 4);
            std::atomic<std::atomic<bool>*> failing_flag{nullptr};
            board.before_place = [&](int place, std::atomic<bool>& busy) {
                if (place - board.offset == layout.failing_place) {
                    failing_flag = &busy;
                    kind.raise();
                }
                if (place - board.offset == 0) board.hold_until([&] {
                    const std::atomic<bool>* flag = failing_flag.load();
                    return flag != nullptr && !flag->load();
                });
            };
            unsigned int total = 100;

            std::exception_ptr caught;
            try {
                run_threaded(layout.form, board, 4, 2, total, [] {}, never_stop);
            } catch (...) {
                caught = std::current_exception();
                EXPECT_EQ(board.running.load(), 0);
            }

            ASSERT_TRUE(caught);
            try {
                std::rethrow_exception(caught);
            } catch (const std::exception& error) {
                EXPECT_TRUE(typeid(error) == *kind.type) << typeid(error).name();
            }
            EXPECT_EQ(board.new_places(), layout.expected_places);
            EXPECT_TRUE(board.existing_untouched());
            EXPECT_EQ(total, 100u + board.tries_of_filled());
            EXPECT_FALSE(board.timed_out.load());
        }
    }
}

TEST(WorkerFailure, TheFirstExceptionRecordedIsTheOneRethrown) {
    for (Form form : {Form::Static, Form::Dynamic, Form::PoolStatic, Form::PoolDynamic}) {
        SCOPED_TRACE(name_of(form));
        Board board(0, 2);
        std::atomic<bool> second_started{false};
        std::atomic<std::atomic<bool>*> first_flag{nullptr};
        // Place 0 fails once place 1 runs; place 1 fails once place 0's failure is kept.
        board.before_place = [&](int place, std::atomic<bool>& busy) {
            if (place == 0) {
                board.hold_until([&] { return second_started.load(); });
                first_flag = &busy;
                throw std::runtime_error("first");
            }
            second_started = true;
            board.hold_until([&] {
                const std::atomic<bool>* flag = first_flag.load();
                return flag != nullptr && !flag->load();
            });
            throw std::runtime_error("second");
        };
        unsigned int total = 0;

        try {
            run_threaded(form, board, 2, 2, total, [] {}, never_stop);
            ADD_FAILURE() << "no exception arrived";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "first");
        }
        EXPECT_FALSE(board.timed_out.load());
    }
}

// idle() runs the user's refresh on the dispatching thread. When it throws, the workers
// that are running still finish and are joined, and idle() is not called again.
TEST(IdleFailure, WaitsForTheRunningWorkersWithoutIdlingAgain) {
    struct Case {
        Form form;
        unsigned int n_add;
        std::vector<int> expected_places;
    };
    const Case cases[] = {
        {Form::Static, 4, {1, 1, 1, 1}},           // idle first runs in the final wait
        {Form::Dynamic, 6, {1, 1, 0, 0, 0, 0}},  // idle first runs with both slots busy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name_of(c.form));
        Board board(1, c.n_add);
        std::atomic<bool> refresh_failed{false};
        board.before_place = [&](int, std::atomic<bool>&) { board.hold_until([&] { return refresh_failed.load(); }); };
        int idle_calls = 0;
        auto failing_refresh = [&] {
            ++idle_calls;
            refresh_failed = true;
            throw std::runtime_error("refresh failed");
        };
        unsigned int total = 100;

        try {
            run_threaded(c.form, board, c.n_add, 2, total, failing_refresh, never_stop);
            ADD_FAILURE() << "no exception arrived";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "refresh failed");
            EXPECT_EQ(board.running.load(), 0);
        }
        EXPECT_EQ(idle_calls, 1);
        EXPECT_EQ(board.new_places(), c.expected_places);
        EXPECT_EQ(total, 100u + board.tries_of_filled());
        EXPECT_FALSE(board.timed_out.load());
    }
}

// ---------------------------------------------------------------------------------------
// The forms on reusable workers

TEST(RunInStaticChunksOn, GivesChunksThatDifferByOnePlaceAtMostInIncreasingOrder) {
    struct Case {
        unsigned int n_add;
        int n_threads;
        int offset;
        Ranges expected;
    };
    const Case cases[] = {
        {100, 8, 0, {{0, 12}, {13, 25}, {26, 38}, {39, 51}, {52, 63}, {64, 75}, {76, 87}, {88, 99}}},
        {5, 8, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {7, 3, 2, {{2, 4}, {5, 6}, {7, 8}}},
        {0, 3, 4, {}},
        {3, 0, 1, {{1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("N_add " + std::to_string(c.n_add) + ", N_threads " + std::to_string(c.n_threads) +
                     ", offset " + std::to_string(c.offset));
        Board board(c.offset, c.n_add);
        unsigned int total = 100;
        EA::WorkerPool pool;

        EA::run_in_static_chunks_on(pool, board.action(), c.offset, c.n_add, c.n_threads, total, [] {}, 0);

        EXPECT_EQ(board.sorted_ranges(), c.expected);
        EXPECT_EQ(board.new_places(), std::vector<int>(c.n_add, 1));
        EXPECT_TRUE(board.existing_untouched());
        EXPECT_EQ(total, 100u + board.tries_of_filled());
        // An empty stage starts no worker; any other keeps N_threads (at least one) parked.
        EXPECT_EQ(pool.size(), c.n_add == 0 ? 0 : std::max(c.n_threads, 1));
    }
}

// Two stages on one pool run on the same threads, and a changed thread count applies to the
// next stage.
TEST(PoolForms, ReuseTheWorkersFromStageToStageAndFollowTheThreadCount) {
    EA::WorkerPool pool;
    std::mutex mutex;
    std::set<std::thread::id> seen;
    auto note_thread = [&](int, int, unsigned int*, std::atomic<bool>& busy) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        busy.store(false);
    };
    unsigned int total = 0;
    for (int stage = 0; stage < 4; ++stage) {
        EA::run_one_task_per_place_on(pool, note_thread, 0, 30, 3, total, [] {}, 0, never_stop);
        EA::run_in_static_chunks_on(pool, note_thread, 0, 30, 3, total, [] {}, 0);
    }
    EXPECT_LE(seen.size(), 3u) << "new threads were started for later stages";
    EXPECT_EQ(seen.count(std::this_thread::get_id()), 0u);

    EA::run_in_static_chunks_on(pool, note_thread, 0, 30, 5, total, [] {}, 0);
    EXPECT_EQ(pool.size(), 5);
}

// The refresh asks for the stop once both workers hold a place: they finish those, and no
// worker takes another. Before any place, a stop already requested starts nothing.
TEST(RunOneTaskPerPlaceOn, AStopRequestEndsTheHandingOut) {
    Board board(2, 8);
    std::atomic<bool> stop{false};
    board.before_place = [&](int, std::atomic<bool>&) { board.hold_until([&] { return stop.load(); }); };
    auto refresh = [&] {
        if (board.running.load() == 2) stop = true;
    };
    unsigned int total = 0;
    EA::WorkerPool pool;

    EA::run_one_task_per_place_on(pool, board.action(), 2, 8, 2, total, refresh, kPoolDelayUs,
                                  [&] { return stop.load(); });

    EXPECT_EQ(board.new_places(), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(total, board.tries_of_filled());
    EXPECT_FALSE(board.timed_out.load());

    Board untouched(0, 3);
    EA::run_one_task_per_place_on(pool, untouched.action(), 0, 3, 2, total, [] {}, 0, [] { return true; });
    EXPECT_EQ(untouched.new_places(), std::vector<int>(3, 0));
}

// A refresh that throws is not called again; the workers finish what they hold, and the
// refresh's exception reaches the caller once they are done. The dynamic form hands out no
// place after the failure has been caught; the workers that the refresh released may take a
// few before that, in increasing order still.
TEST(PoolForms, AFailingRefreshIsCalledOnceAndRethrownOnceTheWorkersAreDone) {
    for (const Form form : {Form::PoolStatic, Form::PoolDynamic}) {
        SCOPED_TRACE(name_of(form));
        Board board(1, 6);
        std::atomic<bool> refresh_failed{false};
        board.before_place = [&](int, std::atomic<bool>&) { board.hold_until([&] { return refresh_failed.load(); }); };
        int failing_calls = 0;
        auto failing_refresh = [&] {
            if (board.running.load() < 2) return;
            ++failing_calls;
            refresh_failed = true;
            throw std::runtime_error("refresh failed");
        };
        unsigned int total = 100;

        try {
            run_threaded(form, board, 6, 2, total, failing_refresh, never_stop);
            ADD_FAILURE() << "no exception arrived";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "refresh failed");
            EXPECT_EQ(board.running.load(), 0);
        }
        EXPECT_EQ(failing_calls, 1);
        const std::vector<int> places = board.new_places();
        if (form == Form::PoolStatic) {
            EXPECT_EQ(places, std::vector<int>(6, 1));
        } else {
            EXPECT_TRUE(std::is_sorted(places.rbegin(), places.rend())) << "filled places are a prefix";
            EXPECT_GE(std::count(places.begin(), places.end(), 1), 2);
            EXPECT_EQ(std::count(places.begin(), places.end(), 1) + std::count(places.begin(), places.end(), 0), 6);
        }
        EXPECT_EQ(total, 100u + board.tries_of_filled());
        EXPECT_FALSE(board.timed_out.load());
    }
}

// ---------------------------------------------------------------------------------------
// Idle wait

TEST(IdleWait, WithoutAPositiveDelayTheWaitCallsTheRefreshOverAndOver) {
    for (long delay_us : {0L, -5L}) {
        SCOPED_TRACE("idle_delay_us " + std::to_string(delay_us));
        Board board(0, 1);
        std::atomic<int> refresh_calls{0};
        const std::function<void()> refresh = [&] { ++refresh_calls; };
        board.before_place = [&](int, std::atomic<bool>&) { board.hold_until([&] { return refresh_calls.load() >= 5; }); };
        unsigned int total = 0;

        EA::run_in_static_chunks(board.action(), 0, 1, 1, total, [&] { EA::idle_wait(refresh, delay_us); });

        EXPECT_GE(refresh_calls.load(), 5);
        EXPECT_FALSE(board.timed_out.load());
    }
}

TEST(IdleWait, CallsTheRefreshOnceThenSleepsForTheDelay) {
    int calls = 0;
    const std::function<void()> refresh = [&] { ++calls; };
    const auto before = std::chrono::steady_clock::now();
    EA::idle_wait(refresh, 2000);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::microseconds(2000));
    EXPECT_EQ(calls, 1);
}

TEST(IdleWait, AnEmptyRefreshIsSkipped) {
    EXPECT_NO_THROW(EA::idle_wait(std::function<void()>{}, 0));
    EXPECT_NO_THROW(EA::idle_wait(std::function<void()>{}, 1));
}

}  // namespace
