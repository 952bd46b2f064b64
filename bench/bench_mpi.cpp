// Evaluating on MPI ranks, timed by hand (Google Benchmark's loop does not fit a program that
// runs on several ranks at once).
//   mpirun -np 1 bench_mpi speedup [ms] [generations] [busy|sleep]   the run on one local thread
//   mpirun -np N bench_mpi speedup [ms] [generations] [busy|sleep] [threads per rank]
//                                                                    the same run on N - 1 worker ranks
//   mpirun -np 2 bench_mpi roundtrip [count]                          one remote evaluation that costs nothing
// The run: population 64, generation 0 and `generations` more (45 children each), every
// evaluation a busy loop of `ms` milliseconds (10 by default) on the steady clock. With
// "sleep" the evaluation sleeps instead: the worker ranks then need no core, which tells the
// component's own cost apart from the ranks' competition for cores on a loaded machine.
#include <ea/genetic.hpp>
#include <ea/mpi.hpp>
#include <ea/serialization.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Genes = std::array<double, 10>;
using Solver = EA::Genetic<Genes, double>;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void busy_wait(int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
    }
}

void configure(Solver& ga, int generations) {
    ga.population = 64;
    ga.elite_count = 6;
    ga.generation_max = generations;
    ga.best_stall_max = ga.average_stall_max = generations + 1;
    ga.multi_threading = false;
    ga.reseed(1);
    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) {
        for (double& xi : x) xi = rnd01();
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        Genes child;
        for (std::size_t i = 0; i < a.size(); ++i) child[i] = rnd01() < 0.5 ? a[i] : b[i];
        return child;
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double scale) {
        Genes y = x;
        for (double& yi : y) yi += (rnd01() - 0.5) * scale;
        return y;
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int, const Solver::thisGenerationType&, const Genes&) {};
    ga.write_member = [](std::ostream& out, const Genes& x, const double& value) {
        EA::serial::write(out, x);
        EA::serial::write(out, value);
    };
    ga.read_member = [](std::istream& in, Genes& x, double& value) {
        EA::serial::read(in, x);
        EA::serial::read(in, value);
    };
}

int speedup(const EA::mpi::session& mpi, int milliseconds, int generations, bool sleep, int threads_per_rank) {
    Solver ga;
    configure(ga, generations);
    const auto evaluate = [milliseconds, sleep](const Genes& x, double& value) {
        if (sleep)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        else
            busy_wait(milliseconds);
        value = 0.0;
        for (double xi : x) value += xi * xi;
        return true;
    };
    if (mpi.rank() != 0) {
        EA::mpi::serve(ga, evaluate);
        return 0;
    }
    const auto start = Clock::now();
    if (mpi.size() == 1) {
        ga.eval_solution = evaluate;
        ga.solve();
    } else {
        EA::mpi::remote_evaluation pool(ga);
        ga.eval_solution = pool.evaluator();
        pool.apply_thread_settings(ga, threads_per_rank);
        ga.solve();
    }
    std::cout << "worker ranks " << mpi.size() - 1 << ": " << seconds_since(start) << " s\n";
    return 0;
}

int roundtrip(const EA::mpi::session& mpi, int count) {
    Solver ga;
    configure(ga, 1);
    const auto evaluate = [](const Genes& x, double& value) {
        value = x[0];
        return true;
    };
    if (mpi.rank() != 0) {
        EA::mpi::serve(ga, evaluate);
        return 0;
    }
    EA::mpi::remote_evaluation pool(ga);
    Genes x;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * static_cast<double>(i);
    double value = 0.0;
    std::vector<double> micros;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        pool.evaluate(x, value);
        micros.push_back(seconds_since(start) * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    std::cout << "round trip of a 10-double candidate over " << count << " calls: median "
              << micros[micros.size() / 2] << " us, 10th percentile " << micros[micros.size() / 10]
              << " us, 90th percentile " << micros[micros.size() * 9 / 10] << " us\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    EA::mpi::session mpi(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "speedup";
    if (mode == "speedup")
        return speedup(mpi, argc > 2 ? std::atoi(argv[2]) : 10, argc > 3 ? std::atoi(argv[3]) : 3,
                       argc > 4 && std::string(argv[4]) == "sleep", argc > 5 ? std::atoi(argv[5]) : 1);
    if (mode == "roundtrip") return roundtrip(mpi, argc > 2 ? std::atoi(argv[2]) : 10000);
    if (mpi.rank() == 0) std::cerr << "usage: bench_mpi speedup [ms] [generations] [busy|sleep] [threads per rank] | roundtrip [count]\n";
    return 2;
}
