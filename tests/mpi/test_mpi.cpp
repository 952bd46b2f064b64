// The MPI component under mpirun (4 ranks). One program, one scenario per run:
//   identity   a threaded run evaluated on the worker ranks ends exactly as the same run
//              evaluated locally on one thread
//   fault      an evaluation that throws on one worker rank reaches the caller of solve on
//              rank 0 with the rank and the message, and every rank ends
//   protocol   answers of the wrong kind or size, and a worker sent a message of an unknown
//              kind, are reported as errors on rank 0, and every rank still ends
// Rank 0 prints what failed and returns 1; the other ranks return 0 once released.
#include <ea/genetic.hpp>
#include <ea/mpi.hpp>
#include <ea/serialization.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Genes = std::vector<double>;

// Two fields, so that a cost that travels back only in part would show.
struct Cost {
    double value = 0.0;
    std::vector<double> terms;
};

using Solver = EA::Genetic<Genes, Cost>;

int failures = 0;

void check(bool holds, const std::string& what) {
    if (holds) return;
    ++failures;
    std::cout << "FAIL: " << what << std::endl;
}

int world_rank() {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

// Deterministic and different on every candidate; rejects about one candidate in eight, so
// that the accept/reject answer matters as much as the costs.
bool evaluate(const Genes& x, Cost& c) {
    c.terms.clear();
    for (double xi : x) c.terms.push_back(std::sin(7.0 * xi) + xi * xi);
    c.value = 0.0;
    for (double t : c.terms) c.value += t;
    return std::fmod(std::fabs(c.value) * 1000.0, 8.0) >= 1.0;
}

void configure(Solver& ga) {
    ga.population = 24;
    ga.elite_count = 3;
    ga.generation_max = 20;
    ga.best_stall_max = ga.average_stall_max = 100;  // exactly 20 generations
    ga.mutation_rate = 0.3;
    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) {
        x.resize(3);
        for (double& xi : x) xi = 2.0 * rnd01() - 1.0;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        Genes child(a.size());
        const double w = rnd01();
        for (std::size_t i = 0; i < a.size(); ++i) child[i] = w * a[i] + (1.0 - w) * b[i];
        return child;
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double scale) {
        Genes y = x;
        for (double& yi : y) yi += (rnd01() - 0.5) * scale;
        return y;
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs.value; };
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const Genes&) {};
    ga.write_member = [](std::ostream& out, const Genes& x, const Cost& c) {
        EA::serial::write(out, x);
        EA::serial::write(out, c.value);
        EA::serial::write(out, c.terms);
    };
    ga.read_member = [](std::istream& in, Genes& x, Cost& c) {
        EA::serial::read(in, x);
        EA::serial::read(in, c.value);
        EA::serial::read(in, c.terms);
    };
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_members(const Solver::thisGenerationType& a, const Solver::thisGenerationType& b) {
    if (a.chromosomes.size() != b.chromosomes.size()) return false;
    for (std::size_t i = 0; i < a.chromosomes.size(); ++i) {
        const auto& x = a.chromosomes[i];
        const auto& y = b.chromosomes[i];
        if (x.genes != y.genes || !same_bits(x.middle_costs.value, y.middle_costs.value) ||
            x.middle_costs.terms != y.middle_costs.terms || !same_bits(x.total_cost, y.total_cost))
            return false;
    }
    return a.sorted_indices == b.sorted_indices && a.best_chromosome_index == b.best_chromosome_index &&
           same_bits(a.best_total_cost, b.best_total_cost) && same_bits(a.average_cost, b.average_cost);
}

bool same_summaries(const Solver& a, const Solver& b) {
    if (a.generations_so_abs.size() != b.generations_so_abs.size()) return false;
    for (std::size_t i = 0; i < a.generations_so_abs.size(); ++i)
        if (!same_bits(a.generations_so_abs[i].best_total_cost, b.generations_so_abs[i].best_total_cost) ||
            !same_bits(a.generations_so_abs[i].average_cost, b.generations_so_abs[i].average_cost))
            return false;
    return true;
}

void identity() {
    if (world_rank() != 0) {
        Solver ga;
        configure(ga);
        for (int pool = 0; pool < 2; ++pool) EA::mpi::serve(ga, evaluate);
        return;
    }
    Solver local;
    configure(local);
    local.multi_threading = false;
    local.repeatable_threading = true;
    local.eval_solution = evaluate;
    local.reseed(2026);
    const EA::StopReason local_stop = local.solve();

    // One evaluation thread per rank, and two, which keeps candidates waiting in the queue.
    for (int threads_per_rank : {1, 2}) {
        const std::string with = " (" + std::to_string(threads_per_rank) + " thread(s) per rank)";
        Solver remote;
        configure(remote);
        EA::mpi::remote_evaluation pool(remote);
        remote.eval_solution = pool.evaluator();
        pool.apply_thread_settings(remote, threads_per_rank);
        remote.repeatable_threading = true;
        remote.reseed(2026);
        const EA::StopReason remote_stop = remote.solve();

        check(pool.worker_count() == 3 && remote.N_threads == 3 * threads_per_rank,
              "the pool uses the three worker ranks" + with);
        check(local_stop == EA::StopReason::MaxGenerations && remote_stop == local_stop,
              "both runs make 20 generations" + with);
        check(remote.generation_step == 20 && local.generation_step == 20, "both end at generation 20" + with);
        check(same_members(remote.last_generation, local.last_generation),
              "the last generation (genes, middle costs, costs, ranking) is the local one" + with);
        check(same_summaries(remote, local), "the summaries of all 21 generations are the local ones" + with);
    }
}

void fault() {
    const int rank = world_rank();
    if (rank != 0) {
        Solver ga;
        configure(ga);
        EA::mpi::serve(ga, [rank](const Genes& x, Cost& c) {
            if (rank == 2) throw std::domain_error("no model for this candidate");
            return evaluate(x, c);
        });
        return;
    }
    Solver ga;
    configure(ga);
    EA::mpi::remote_evaluation pool(ga);
    ga.eval_solution = pool.evaluator();
    pool.apply_thread_settings(ga);
    std::string message;
    try {
        ga.solve();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    check(message == "rank 2: no model for this candidate",
          "the caller of solve gets the worker's exception with its rank, got \"" + message + "\"");
    check(ga.last_generation.chromosomes.empty(), "no generation was finished");
}

// Rank 1 stands in for a broken worker: it answers the first task with `reply` under `tag`,
// then waits for the stop. Ranks 2 and 3 serve as usual.
struct BadAnswer {
    const char* name;
    int tag;
    std::string reply;
    std::string expected;  // part of the message on rank 0
};

std::vector<BadAnswer> bad_answers() {
    Genes x{0.5, 0.25, -1.0};
    Cost c;
    evaluate(x, c);
    std::ostringstream member;
    EA::serial::write(member, x);
    EA::serial::write(member, c.value);
    EA::serial::write(member, c.terms);
    using EA::mpi::detail::result_tag;
    return {
        {"unknown kind", 99, "1" + member.str(),
         "EA::mpi: rank 1 answered with a message of kind unknown (tag 99, "},
        {"empty result", result_tag, "", "rank 1 answered with a message of kind result (tag 17730, 0 bytes)"},
        {"result without a verdict", result_tag, member.str(), "rank 1 answered with a message of kind result"},
        {"result cut short", result_tag, "1" + member.str().substr(0, 20),
         "EA::mpi: the reply of rank 1: EA::serial::read: expected"},
        {"result too long", result_tag, "1" + member.str() + "3 ",
         "EA::mpi: the reply of rank 1: read_member left 2 of"},
    };
}

void answer_badly(const BadAnswer& bad) {
    MPI_Status status;
    MPI_Probe(0, EA::mpi::detail::task_tag, MPI_COMM_WORLD, &status);
    EA::mpi::detail::receive_announced(MPI_COMM_WORLD, status);
    MPI_Send(bad.reply.data(), static_cast<int>(bad.reply.size()), MPI_CHAR, 0, bad.tag, MPI_COMM_WORLD);
    MPI_Probe(0, EA::mpi::detail::stop_tag, MPI_COMM_WORLD, &status);
    EA::mpi::detail::receive_announced(MPI_COMM_WORLD, status);
}

void protocol() {
    const int rank = world_rank();
    Solver ga;
    configure(ga);
    // MPI counts a message's characters in an int; a text beyond it must be refused, not sent
    // with a wrapped length. (Texts of 2 GiB are not made here: the check is on the length.)
    if (rank == 0) {
        std::string message;
        try {
            EA::mpi::detail::require_sendable(std::size_t{1} << 32, "the candidate's text");
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        check(message.rfind("EA::mpi: the candidate's text takes 4294967296 bytes, more than the 2147483647 that one "
                            "MPI message can carry",
                            0) == 0,
              "a text beyond the int range is refused, got \"" + message + "\"");
        check(std::string(EA::mpi::detail::sendable_error(std::string(100000, 'x'))).size() == 65539,
              "an error's text is cut to a length that travels");
    }
    for (const BadAnswer& bad : bad_answers()) {
        if (rank == 1) {
            answer_badly(bad);
        } else if (rank != 0) {
            EA::mpi::serve(ga, evaluate);
        } else {
            std::string message;
            {
                EA::mpi::remote_evaluation pool(ga);
                Genes x{0.5, 0.25, -1.0};
                Cost c;
                try {
                    pool.evaluate(x, c);  // the first free rank is rank 1
                } catch (const std::runtime_error& e) {
                    message = e.what();
                }
            }
            check(message.find(bad.expected) != std::string::npos,
                  std::string(bad.name) + ": expected \"" + bad.expected + "\" in \"" + message + "\"");
        }
    }

    // A worker that receives a message of an unknown kind answers with an error and serves on.
    if (rank != 0) {
        EA::mpi::serve(ga, evaluate);
        return;
    }
    const std::string stray = "hello";
    MPI_Send(stray.data(), static_cast<int>(stray.size()), MPI_CHAR, 3, 5, MPI_COMM_WORLD);
    MPI_Status status;
    MPI_Probe(3, MPI_ANY_TAG, MPI_COMM_WORLD, &status);
    const auto answer = EA::mpi::detail::receive_announced(MPI_COMM_WORLD, status);
    check(answer.tag == EA::mpi::detail::error_tag &&
              answer.bytes == "received a message of kind unknown (tag 5, 5 bytes) where a task or an empty stop "
                              "was expected",
          "a worker names the stray message, got \"" + answer.bytes + "\"");
    {
        EA::mpi::remote_evaluation pool(ga);  // rank 3 still serves: a whole run completes
        ga.eval_solution = pool.evaluator();
        pool.apply_thread_settings(ga);
        ga.generation_max = 3;
        check(ga.solve() == EA::StopReason::MaxGenerations, "a run after the stray message completes");
    }

    // The solver keeps the evaluator after the pool has gone; a second run is refused, not a crash.
    std::string message;
    try {
        ga.solve();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    check(message.find("the pool of this evaluator has been destroyed") != std::string::npos,
          "an evaluator without its pool says so, got \"" + message + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    EA::mpi::session mpi(argc, argv);
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (mpi.size() != 4) {
        if (mpi.rank() == 0) std::cout << "FAIL: run on 4 ranks (mpirun -np 4)" << std::endl;
        return 1;
    }
    if (scenario == "identity")
        identity();
    else if (scenario == "fault")
        fault();
    else if (scenario == "protocol")
        protocol();
    else
        check(false, "unknown scenario \"" + scenario + "\"; use identity, fault or protocol");
    if (mpi.rank() == 0 && failures == 0) std::cout << scenario << ": passed" << std::endl;
    return failures == 0 ? 0 : 1;
}
