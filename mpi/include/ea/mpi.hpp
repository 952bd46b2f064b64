#ifndef EA_MPI_HPP
#define EA_MPI_HPP

// Evaluating candidates on MPI ranks. Rank 0 runs the solver; its eval_solution is the
// evaluator of a remote_evaluation pool, which sends each candidate to a free worker rank and
// waits for the middle costs and the accept/reject answer. Every other rank runs serve()
// around the user's real evaluation until rank 0's pool is shut down.
//
// On rank 0 one communication thread owns every MPI call while the pool lives; the solver's
// evaluation threads hand it their candidates through a queue and sleep until the reply has
// come. MPI is therefore needed at the level MPI_THREAD_SERIALIZED only (calls from several
// threads, never at once), and no waiting evaluation thread spins on the library.
//
// Messages (all of type MPI_CHAR, one tag per kind):
//   task    rank 0 -> worker   the candidate as write_member writes it (with default middle costs)
//   result  worker -> rank 0   '1' (accepted) or '0' (rejected), then write_member's text of the
//                              genes and the middle costs the evaluation wrote
//   error   worker -> rank 0   the what() of the exception the evaluation threw
//   stop    rank 0 -> worker   empty: serve() returns
// Every message is probed first and its size and kind checked before it is received.

#include <mpi.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace EA::mpi {

namespace detail {

// Tags of the four kinds of message, away from the small tags that programs tend to use.
enum Tag : int { task_tag = 17729, result_tag, error_tag, stop_tag };

// The pool's communication thread calls MPI from a thread that is not the main one.
constexpr int required_thread_level = MPI_THREAD_SERIALIZED;

inline const char* thread_level_name(int level) {
    switch (level) {
        case MPI_THREAD_SINGLE: return "MPI_THREAD_SINGLE";
        case MPI_THREAD_FUNNELED: return "MPI_THREAD_FUNNELED";
        case MPI_THREAD_SERIALIZED: return "MPI_THREAD_SERIALIZED";
        case MPI_THREAD_MULTIPLE: return "MPI_THREAD_MULTIPLE";
        default: return "an unknown thread level";
    }
}

inline const char* kind_name(int tag) {
    switch (tag) {
        case task_tag: return "task";
        case result_tag: return "result";
        case error_tag: return "error";
        case stop_tag: return "stop";
        default: return "unknown";
    }
}

inline std::string thread_level_complaint(const char* who, int provided) {
    return std::string(who) + ": the MPI library provides " + thread_level_name(provided) +
           ", but the evaluation pool needs " + thread_level_name(required_thread_level) +
           " (its communication thread calls MPI on rank 0); initialise MPI with MPI_Init_thread asking for "
           "MPI_THREAD_SERIALIZED or more, or use an MPI built with thread support";
}

inline void require_thread_level(const char* who) {
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (!initialised)
        throw std::runtime_error(std::string(who) +
                                 ": MPI is not initialised; make an EA::mpi::session at the start of main (or call "
                                 "MPI_Init_thread) on every rank first");
    int provided = MPI_THREAD_SINGLE;
    MPI_Query_thread(&provided);
    if (provided < required_thread_level) throw std::runtime_error(thread_level_complaint(who, provided));
}

inline int rank_in(MPI_Comm comm) {
    int rank = 0;
    MPI_Comm_rank(comm, &rank);
    return rank;
}

inline int size_of(MPI_Comm comm) {
    int size = 0;
    MPI_Comm_size(comm, &size);
    return size;
}

// Set when a pool has sent stop to every worker rank, so that a session on rank 0 knows
// whether it must still release them.
inline bool workers_released = false;

// MPI counts a message's characters in an int. A longer text cannot travel as one message, and
// its length cast to int would wrap: a member of 4 GiB and 10 bytes would arrive as 10 bytes.
constexpr std::size_t max_message_bytes = static_cast<std::size_t>(std::numeric_limits<int>::max());

inline void require_sendable(std::size_t bytes, const std::string& what) {
    if (bytes <= max_message_bytes) return;
    throw std::runtime_error("EA::mpi: " + what + " takes " + std::to_string(bytes) + " bytes, more than the " +
                             std::to_string(max_message_bytes) +
                             " that one MPI message can carry; make write_member write less (the genes and middle "
                             "costs of one member travel as one message)");
}

inline void send(MPI_Comm comm, int rank, Tag tag, const std::string& bytes) {
    require_sendable(bytes.size(), std::string("a message of kind ") + kind_name(tag));
    MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_CHAR, rank, tag, comm);
}

// An error's text is cut to a length that always travels.
inline std::string sendable_error(std::string what) {
    constexpr std::size_t most = 1 << 16;
    if (what.size() > most) what = what.substr(0, most) + "...";
    return what;
}

inline void send_stop_to_all(MPI_Comm comm) {
    const int size = size_of(comm);
    for (int rank = 1; rank < size; ++rank) send(comm, rank, stop_tag, std::string());
    workers_released = true;
}

// Waits for messages without holding a core for long: MPI's own blocking calls spin, which
// on a rank that waits for 10 ms evaluations would take a core from the ranks that compute.
// Right after a message it polls with a yield (a quick answer is caught within microseconds);
// after spin_window of silence it sleeps between polls, which adds at most one sleep (about
// 0.1 ms on a busy machine) to the answer of a long evaluation.
class QuietWait {
public:
    static constexpr std::chrono::microseconds spin_window{200};
    static constexpr std::chrono::microseconds pause{50};

    bool poll(MPI_Comm comm, int source, MPI_Status& status) {
        int arrived = 0;
        MPI_Iprobe(source, MPI_ANY_TAG, comm, &arrived, &status);
        const auto now = std::chrono::steady_clock::now();
        if (arrived) {
            last_activity = now;
            return true;
        }
        if (now - last_activity < spin_window)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(pause);
        return false;
    }

    void note_activity() { last_activity = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
};

struct Message {
    int source = -1;
    int tag = -1;
    std::string bytes;
};

// Receives the message that MPI_Probe or MPI_Iprobe announced in `status`, sized by
// MPI_Get_count, so that no message is ever truncated or overruns its buffer.
inline Message receive_announced(MPI_Comm comm, const MPI_Status& status) {
    Message message;
    message.source = status.MPI_SOURCE;
    message.tag = status.MPI_TAG;
    int count = 0;
    MPI_Status probed = status;
    MPI_Get_count(&probed, MPI_CHAR, &count);
    if (count == MPI_UNDEFINED || count < 0)
        throw std::runtime_error("EA::mpi: rank " + std::to_string(message.source) +
                                 " sent a message whose size is not a whole number of characters or does not fit an "
                                 "int (2 GiB or more)");
    message.bytes.resize(static_cast<std::size_t>(count));
    MPI_Recv(message.bytes.data(), count, MPI_CHAR, message.source, message.tag, comm, MPI_STATUS_IGNORE);
    return message;
}

// The whole text must be read: anything left over means that write_member and read_member
// disagree (or that the message was not meant for them).
template <class Read, class GeneType, class MiddleCostType>
void read_whole(const Read& read_member, const std::string& text, GeneType& genes, MiddleCostType& costs,
                const std::string& what) {
    std::istringstream in(text);
    try {
        read_member(in, genes, costs);
    } catch (const std::exception& e) {
        throw std::runtime_error(what + ": " + e.what());
    }
    if (in.fail()) throw std::runtime_error(what + ": read_member failed on a text of " + std::to_string(text.size()) +
                                            " characters");
    in >> std::ws;
    if (!in.eof())
        throw std::runtime_error(what + ": read_member left " + std::to_string(text.size() - std::size_t(in.tellg())) +
                                 " of " + std::to_string(text.size()) +
                                 " characters unread; write_member and read_member must read exactly what they write");
}

template <class Write, class GeneType, class MiddleCostType>
std::string write_text(const Write& write_member, const GeneType& genes, const MiddleCostType& costs) {
    std::ostringstream out;
    write_member(out, genes, costs);
    return out.str();
}

inline std::string what_of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

}  // namespace detail

// Initialises MPI for the component (at least MPI_THREAD_SERIALIZED, checked) and finalises it
// at the end of its scope. Make one at the start of main on every rank. On rank 0 it also
// releases worker ranks that no pool released (an exception before the pool was made), so
// that they leave serve() and the job ends instead of hanging in MPI_Finalize.
class session {
public:
    session(int& argc, char**& argv) {
        int initialised = 0;
        MPI_Initialized(&initialised);
        if (initialised)
            throw std::runtime_error("EA::mpi::session: MPI is initialised already; make one session at the start of "
                                     "main, or initialise and finalise MPI yourself and make no session");
        int provided = MPI_THREAD_SINGLE;
        MPI_Init_thread(&argc, &argv, detail::required_thread_level, &provided);
        if (provided < detail::required_thread_level) {
            MPI_Finalize();
            throw std::runtime_error(detail::thread_level_complaint("EA::mpi::session", provided));
        }
    }

    ~session() {
        if (rank() == 0 && !detail::workers_released) detail::send_stop_to_all(MPI_COMM_WORLD);
        MPI_Finalize();
    }

    session(const session&) = delete;
    session& operator=(const session&) = delete;

    int rank() const { return detail::rank_in(MPI_COMM_WORLD); }
    int size() const { return detail::size_of(MPI_COMM_WORLD); }
};

// The worker ranks' loop: receives candidates from rank 0, evaluates them with `evaluate`
// (a bool(const GeneType&, MiddleCostType&) callable, the real eval_solution) and sends back
// the answer, until rank 0 sends stop. The genes and middle costs travel through the solver's
// write_member and read_member, the same pair that the checkpoints use; `ga` is only read for
// them. An exception of `evaluate` is sent to rank 0 and the loop goes on; rank 0 decides.
template <class Solver, class Evaluation>
void serve(const Solver& ga, Evaluation&& evaluate, MPI_Comm comm = MPI_COMM_WORLD) {
    using Chromosome = typename Solver::thisChromosomeType;
    using GeneType = decltype(Chromosome::genes);
    using MiddleCostType = decltype(Chromosome::middle_costs);
    detail::require_thread_level("EA::mpi::serve");
    const int rank = detail::rank_in(comm);
    if (rank == 0)
        throw std::runtime_error("EA::mpi::serve: called on rank 0, which runs the solver; call serve on the other "
                                 "ranks and make a remote_evaluation pool on rank 0");
    if (!ga.write_member || !ga.read_member)
        throw std::runtime_error("EA::mpi::serve: the solver's write_member or read_member is empty; set both on every "
                                 "rank (they carry the candidates between the ranks)");
    detail::QuietWait wait;
    for (;;) {
        MPI_Status status;
        while (!wait.poll(comm, 0, status)) {
        }
        const detail::Message message = detail::receive_announced(comm, status);
        if (message.tag == detail::stop_tag && message.bytes.empty()) return;
        try {
            if (message.tag != detail::task_tag)
                throw std::runtime_error("received a message of kind " + std::string(detail::kind_name(message.tag)) +
                                         " (tag " + std::to_string(message.tag) + ", " +
                                         std::to_string(message.bytes.size()) +
                                         " bytes) where a task or an empty stop was expected");
            GeneType genes{};
            MiddleCostType costs{};
            detail::read_whole(ga.read_member, message.bytes, genes, costs, "reading the candidate");
            const bool accepted = evaluate(std::as_const(genes), costs);
            const std::string result = (accepted ? "1" : "0") + detail::write_text(ga.write_member, genes, costs);
            detail::require_sendable(result.size(), "the answer (the evaluated member's text)");
            detail::send(comm, 0, detail::result_tag, result);
            wait.note_activity();
        } catch (...) {
            detail::send(comm, 0, detail::error_tag, detail::sendable_error(detail::what_of(std::current_exception())));
            wait.note_activity();
        }
    }
}

// Rank 0's side: evaluates candidates on the worker ranks 1 .. size - 1 of `comm`, one
// candidate per rank at a time. Put evaluator() into eval_solution and apply_thread_settings
// to the solver, so that every worker rank has a candidate while the generation is made.
// The destructor (or shutdown()) sends stop to every worker rank.
template <class Solver>
class remote_evaluation {
public:
    using Chromosome = typename Solver::thisChromosomeType;
    using GeneType = decltype(Chromosome::genes);
    using MiddleCostType = decltype(Chromosome::middle_costs);
    using Evaluator = std::function<bool(const GeneType&, MiddleCostType&)>;

    explicit remote_evaluation(const Solver& ga, MPI_Comm communicator = MPI_COMM_WORLD)
        : write_member(ga.write_member), read_member(ga.read_member), comm(communicator) {
        detail::require_thread_level("EA::mpi::remote_evaluation");
        if (detail::rank_in(comm) != 0)
            throw std::runtime_error("EA::mpi::remote_evaluation: made on rank " +
                                     std::to_string(detail::rank_in(comm)) +
                                     "; make the pool on rank 0 only and call EA::mpi::serve on the others");
        if (!write_member || !read_member)
            throw std::runtime_error("EA::mpi::remote_evaluation: the solver's write_member or read_member is empty; "
                                     "set both before making the pool (they carry the genes to the worker ranks and "
                                     "the middle costs back)");
        const int size = detail::size_of(comm);
        if (size < 2)
            throw std::runtime_error("EA::mpi::remote_evaluation: the communicator has no worker rank (size 1); run "
                                     "the program with mpirun -np 2 or more");
        for (int rank = 1; rank < size; ++rank) free_ranks.push_back(rank);
        worker_ranks = size - 1;
        courier = std::thread([this] { run_courier(); });
    }

    ~remote_evaluation() {
        try {
            shutdown();
        } catch (...) {
            // A destructor must not throw; the workers have been told to stop where possible.
        }
        *alive = false;
    }

    remote_evaluation(const remote_evaluation&) = delete;
    remote_evaluation& operator=(const remote_evaluation&) = delete;

    int worker_count() const { return worker_ranks; }

    // The callable for eval_solution. It refers to this pool, which must outlive the run;
    // called after the pool has gone (a second solve, say), it throws instead.
    Evaluator evaluator() {
        return [this, alive = alive](const GeneType& genes, MiddleCostType& costs) {
            if (!*alive)
                throw std::runtime_error("EA::mpi::remote_evaluation: the pool of this evaluator has been destroyed; "
                                         "keep the pool alive while the solver evaluates");
            return evaluate(genes, costs);
        };
    }

    // The dynamic form with one evaluation thread per worker rank: each thread waits for one
    // remote evaluation at a time, so every rank has a candidate whenever one is left to make.
    // The threads are reusable workers, which take the next place as soon as their answer is
    // in, instead of a new thread per candidate started after the solver's idle pause.
    // threads_per_rank 2 keeps a candidate waiting in the queue for every rank: a rank that
    // answers gets the next one from the communication thread at once, without waiting for
    // an evaluation thread to wake up and make it.
    void apply_thread_settings(Solver& ga, int threads_per_rank = 1) const {
        if (threads_per_rank < 1)
            throw std::runtime_error("EA::mpi::remote_evaluation::apply_thread_settings: threads_per_rank is " +
                                     std::to_string(threads_per_rank) + "; use 1 or more");
        ga.multi_threading = true;
        ga.dynamic_threading = true;
        ga.reusable_workers = true;
        ga.N_threads = worker_ranks * threads_per_rank;
    }

    // Sends the candidate to a free worker rank and waits for its answer. Safe from any
    // number of threads at once. Rethrows a worker's exception as std::runtime_error
    // "rank N: <what>".
    bool evaluate(const GeneType& genes, MiddleCostType& costs) {
        auto job = std::make_shared<Job>();
        job->task = detail::write_text(write_member, genes, MiddleCostType{});
        detail::require_sendable(job->task.size(), "the candidate's text");
        std::future<void> answered = job->done.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure.empty()) throw std::runtime_error(failure);
            if (closing) throw std::runtime_error("EA::mpi::remote_evaluation: the pool has been shut down");
            queue.push_back(job);
        }
        wake.notify_one();
        answered.wait();
        if (!job->error.empty()) throw std::runtime_error(job->error);
        GeneType echoed{};
        MiddleCostType answered_costs{};
        detail::read_whole(read_member, job->reply, echoed, answered_costs,
                           "EA::mpi: the reply of rank " + std::to_string(job->rank));
        costs = std::move(answered_costs);
        return job->accepted;
    }

    // Waits for the answers still outstanding, sends stop to every worker rank and ends the
    // communication thread. Further evaluations throw. Called again, it does nothing.
    void shutdown() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (closing && !courier.joinable()) return;
            closing = true;
        }
        wake.notify_one();
        if (courier.joinable()) courier.join();
    }

private:
    struct Job {
        std::string task;
        std::promise<void> done;
        int rank = -1;
        bool accepted = false;
        std::string reply;
        std::string error;
    };
    using JobPtr = std::shared_ptr<Job>;

    void run_courier() noexcept {
        try {
            serve_queue();
        } catch (...) {
            fail_everything(detail::what_of(std::current_exception()));
        }
        try {
            drain_outstanding();
            detail::send_stop_to_all(comm);
        } catch (...) {
            // Only MPI itself can fail here, and its default handler ends the job.
        }
    }

    // Hands queued candidates to free ranks and takes the answers in, until the pool closes
    // with nothing outstanding. It waits on the condition variable while nothing is out and
    // polls MPI while something is.
    void serve_queue() {
        for (;;) {
            std::vector<std::pair<int, JobPtr>> to_send;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (in_flight.empty())
                    wake.wait(lock, [this] { return closing || !queue.empty(); });
                while (!queue.empty() && !free_ranks.empty()) {
                    JobPtr job = std::move(queue.front());
                    queue.pop_front();
                    job->rank = free_ranks.front();
                    free_ranks.pop_front();
                    in_flight[job->rank] = job;
                    to_send.emplace_back(job->rank, job);
                }
                if (closing && in_flight.empty() && to_send.empty()) {
                    fail_queued_locked("EA::mpi::remote_evaluation: the pool has been shut down");
                    return;
                }
            }
            for (auto& [rank, job] : to_send) detail::send(comm, rank, detail::task_tag, job->task);
            take_one_answer();
        }
    }

    void take_one_answer() {
        int arrived = 0;
        MPI_Status status;
        MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &arrived, &status);
        if (!arrived) {
            std::this_thread::yield();
            return;
        }
        const detail::Message message = detail::receive_announced(comm, status);
        JobPtr job;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto found = in_flight.find(message.source);
            if (found == in_flight.end())
                throw std::runtime_error("EA::mpi: rank " + std::to_string(message.source) + " sent a message of kind " +
                                         detail::kind_name(message.tag) + " (tag " + std::to_string(message.tag) +
                                         ", " + std::to_string(message.bytes.size()) +
                                         " bytes) but had no candidate to evaluate");
            job = found->second;
            in_flight.erase(found);
            free_ranks.push_back(message.source);
        }
        settle(*job, message);
    }

    // Reads an answer into its job and wakes the evaluation thread that waits for it. A
    // message that is no answer fails the whole pool: the worker and rank 0 no longer agree.
    void settle(Job& job, const detail::Message& message) {
        const std::string from = "rank " + std::to_string(message.source);
        if (message.tag == detail::error_tag) {
            job.error = from + ": " + message.bytes;
        } else if (message.tag == detail::result_tag && !message.bytes.empty() &&
                   (message.bytes[0] == '0' || message.bytes[0] == '1')) {
            job.accepted = message.bytes[0] == '1';
            job.reply = message.bytes.substr(1);
        } else {
            const std::string complaint =
                "EA::mpi: " + from + " answered with a message of kind " + detail::kind_name(message.tag) + " (tag " +
                std::to_string(message.tag) + ", " + std::to_string(message.bytes.size()) +
                " bytes); an answer is a result that begins with '0' or '1', or an error";
            job.error = complaint;
            job.done.set_value();
            throw std::runtime_error(complaint);
        }
        job.done.set_value();
    }

    void fail_everything(const std::string& complaint) noexcept {
        std::lock_guard<std::mutex> lock(mutex);
        failure = complaint;
        closing = true;
        fail_queued_locked(complaint);
        for (auto& [rank, job] : in_flight) {
            job->error = complaint;
            job->done.set_value();
            job.reset();
        }
    }

    void fail_queued_locked(const std::string& complaint) noexcept {
        for (auto& job : queue) {
            job->error = complaint;
            job->done.set_value();
        }
        queue.clear();
    }

    // Ranks that still compute a candidate (after a fault) are waited for, so that each has
    // sent its answer before it is told to stop; their answers are dropped.
    void drain_outstanding() {
        std::vector<int> busy;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& entry : in_flight) busy.push_back(entry.first);
            in_flight.clear();
        }
        for (int rank : busy) {
            MPI_Status status;
            MPI_Probe(rank, MPI_ANY_TAG, comm, &status);
            detail::receive_announced(comm, status);
        }
    }

    std::function<void(std::ostream&, const GeneType&, const MiddleCostType&)> write_member;
    std::function<void(std::istream&, GeneType&, MiddleCostType&)> read_member;
    MPI_Comm comm;
    // Shared with the evaluators, which may outlive the pool inside the solver.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    int worker_ranks = 0;

    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::deque<JobPtr> queue;
    std::deque<int> free_ranks;
    std::map<int, JobPtr> in_flight;  // by rank; the job's evaluation thread waits on its promise
    bool closing = false;
    std::string failure;

    std::thread courier;
};

}  // namespace EA::mpi

#endif
