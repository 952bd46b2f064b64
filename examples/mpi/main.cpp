// Evaluating on MPI ranks: a 10-dimensional sphere whose evaluation takes a set time (a busy
// loop standing in for a simulation). Rank 0 runs the solver; every other rank evaluates.
// Usage: mpirun -np N mpi_sphere [milliseconds per evaluation, default 10] [generations, default 10]
#include <ea/genetic.hpp>
#include <ea/mpi.hpp>
#include <ea/serialization.hpp>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>

constexpr int dims = 10;
using Genes = std::array<double, dims>;
using Solver = EA::Genetic<Genes, double>;  // the middle cost is the function value

double slow_sphere(const Genes& x, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
    double sum = 0.0;
    for (double xi : x) sum += (xi - 0.5) * (xi - 0.5);
    return sum;
}

// Everything but the evaluation's place, the same on every rank.
void configure(Solver& ga, int generations) {
    ga.use_recommended_settings();  // on rank 0 the pool's thread settings come after it and win
    ga.population = 64;
    ga.elite_count = 6;
    ga.generation_max = generations;
    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) {
        for (double& xi : x) xi = rnd01();
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        Genes child;
        for (int i = 0; i < dims; ++i) child[i] = rnd01() < 0.5 ? a[i] : b[i];
        return child;
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double shrink_scale) {
        Genes y = x;
        for (double& yi : y) yi += (rnd01() - 0.5) * shrink_scale;
        return y;
    };
    ga.calculate_SO_total_fitness = [](const Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.SO_report_generation = [](int step, const Solver::thisGenerationType& g, const Genes&) {
        std::cout << "generation " << step << ": best " << g.best_total_cost << std::endl;
    };
    // The genes travel to the worker ranks and the middle cost comes back through this pair.
    ga.write_member = [](std::ostream& out, const Genes& x, const double& value) {
        EA::serial::write(out, x);
        EA::serial::write(out, value);
    };
    ga.read_member = [](std::istream& in, Genes& x, double& value) {
        EA::serial::read(in, x);
        EA::serial::read(in, value);
    };
}

int main(int argc, char** argv) {
    EA::mpi::session mpi(argc, argv);
    const int milliseconds = argc > 1 ? std::atoi(argv[1]) : 10;
    Solver ga;
    configure(ga, argc > 2 ? std::atoi(argv[2]) : 10);
    const auto evaluate = [milliseconds](const Genes& x, double& value) {
        value = slow_sphere(x, milliseconds);
        return true;
    };
    if (mpi.rank() != 0) {
        EA::mpi::serve(ga, evaluate);
        return 0;
    }
    try {
        EA::mpi::remote_evaluation pool(ga);
        ga.eval_solution = pool.evaluator();
        pool.apply_thread_settings(ga);  // one evaluation thread per worker rank
        const auto start = std::chrono::steady_clock::now();
        ga.solve();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::cout << "worker ranks: " << pool.worker_count() << "\n"
                  << "best cost: " << ga.last_generation.best_total_cost << "\n"
                  << "seconds: " << seconds.count() << "\n";
    } catch (const std::exception& e) {  // the pool has told the worker ranks to stop
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
