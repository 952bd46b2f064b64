// The many-objective selection when the reference directions far outnumber the members: 12
// members, 3 objectives, and 10,011 to 300,700 directions (reference_vector_divisions set by
// hand). One benchmark iteration is one generation step after the first, whose selection
// built the directions: the breeding of 8 children, the sorting, the normalisation, the
// association of 20 members with every direction and the niching of the last front.
//
//   bench_niching [Google Benchmark options]
//   bench_niching --one-generation DIVISIONS
//
// The second form makes generation 0 and one step with the given divisions and prints the
// directions, the seconds of the step and a digest of the survivors, for /usr/bin/time -v at
// the largest set that the engine accepts (and for comparing two builds of the engine: the
// digest does not change when only the speed does).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ea/genetic.hpp>

namespace {

using Genes = std::vector<double>;
using Objectives = std::vector<double>;
using Solver = EA::Genetic<Genes, Objectives>;
using Random01 = std::function<double(void)>;

// DTLZ2 with three objectives and four variables: the first front is the positive eighth of the
// unit sphere, so the members spread over many directions.
Objectives sphere_objectives(const Genes& x) {
    double g = 0.0;
    for (std::size_t i = 2; i < x.size(); ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
    const double half_pi = 2.0 * std::atan(1.0);
    const double a = x[0] * half_pi;
    const double b = x[1] * half_pi;
    return {(1 + g) * std::cos(a) * std::cos(b), (1 + g) * std::cos(a) * std::sin(b), (1 + g) * std::sin(a)};
}

void configure(Solver& ga, int divisions) {
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.population = 12;
    ga.reference_vector_divisions = static_cast<unsigned int>(divisions);
    ga.generation_max = 1 << 30;
    ga.multi_threading = false;
    ga.mutation_rate = 0.5;
    ga.reseed(1);
    ga.init_genes = [](Genes& x, const Random01& rnd01) {
        x.resize(4);
        for (double& v : x) v = rnd01();
    };
    ga.eval_solution = [](const Genes& x, Objectives& objectives) {
        objectives = sphere_objectives(x);
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        Genes child(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double w = rnd01();
            child[i] = w * a[i] + (1 - w) * b[i];
        }
        return child;
    };
    ga.mutate = [](const Genes& x, const Random01& rnd01, double shrink_scale) {
        Genes y = x;
        for (double& v : y) v = std::fmin(1.0, std::fmax(0.0, v + 0.2 * (rnd01() - 0.5) * shrink_scale));
        return y;
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.MO_report_generation = [](int, const Solver::thisGenerationType&, const std::vector<unsigned int>&) {};
}

// Arguments: divisions (140, 446 and 774 give 10,011, 100,128 and 300,700 directions).
void BM_SelectionOverManyDirections(benchmark::State& state) {
    const int divisions = static_cast<int>(state.range(0));
    Solver ga;
    configure(ga, divisions);
    ga.solve_init();
    ga.solve_next_generation();  // builds the directions
    for (auto _ : state) benchmark::DoNotOptimize(ga.solve_next_generation());
    state.counters["directions"] = EA::get_number_reference_vectors(3, divisions);
}

BENCHMARK(BM_SelectionOverManyDirections)
    ->ArgName("divisions")
    ->Arg(140)
    ->Arg(446)
    ->Arg(774)
    ->Unit(benchmark::kMillisecond);

// FNV-1a over the survivors' genes, so that two builds can be seen to choose the same members.
std::uint64_t digest_of(const Solver::thisGenerationType& g) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto& X : g.chromosomes)
        for (double v : X.genes) {
            unsigned char bytes[sizeof v];
            std::memcpy(bytes, &v, sizeof v);
            for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
        }
    return hash;
}

int one_generation(int divisions) {
    Solver ga;
    configure(ga, divisions);
    ga.solve_init();
    const auto start = std::chrono::steady_clock::now();
    ga.solve_next_generation();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("directions: %d\nseconds: %.3f\ndigest: %016llx\n", EA::get_number_reference_vectors(3, divisions),
                seconds.count(), static_cast<unsigned long long>(digest_of(ga.last_generation)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--one-generation") == 0) return one_generation(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
