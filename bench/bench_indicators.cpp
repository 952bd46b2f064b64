// The exact hypervolume of <ea/indicators.hpp> on random fronts, beside pagmo's
// (pagmo::hypervolume(points).compute(reference), its exact algorithms: hv2d, hv3d, hvwfg)
// where pagmo is installed, on the same points in the same program; and the contributions of
// each point and IGD, the indicators a run logs.
//
// The fronts are points spread uniformly over DTLZ2's true front (mutually non-dominated, on the
// positive part of the unit sphere), the reference point 1.1 in every objective. Both sides take
// the points as a std::vector<std::vector<double>> and check them.
//
//   bench_indicators --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true
//                    --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <ea/indicators.hpp>
#include <ea/problems.hpp>

#ifdef EA_BENCH_WITH_PAGMO
#include <pagmo/utils/hypervolume.hpp>
#endif

namespace {

using Front = EA::indicators::Front;

// Points spread uniformly over the positive part of the unit sphere (the true front of DTLZ2,
// mutually non-dominated), as in the studies of exact hypervolume algorithms: normal draws,
// their absolute values scaled to length 1.
Front sphere_front(std::size_t count, std::size_t M, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    Front points(count, std::vector<double>(M));
    for (auto& p : points) {
        double squares = 0.0;
        for (double& v : p) {
            v = std::fabs(normal(rng));
            squares += v * v;
        }
        for (double& v : p) v /= std::sqrt(squares);
    }
    return points;
}

// Arguments: objectives, points.
template <class VolumeOf>
void measure_hypervolume(benchmark::State& state, VolumeOf volume_of) {
    const auto M = static_cast<std::size_t>(state.range(0));
    const Front points = sphere_front(static_cast<std::size_t>(state.range(1)), M, 1);
    const std::vector<double> reference(M, 1.1);
    double volume = 0.0;
    for (auto _ : state) {
        volume = volume_of(points, reference);
        benchmark::DoNotOptimize(volume);
    }
    state.counters["volume"] = volume;
}

// The sizes of the comparison (3 objectives and 1,000 points, 5 and 200), and for the
// picture around them 2 objectives and 8.
#define HYPERVOLUME_SIZES(benchmark_name)                    \
    BENCHMARK(benchmark_name)                                \
        ->ArgNames({"objectives", "points"})                 \
        ->Args({2, 1000})                                    \
        ->Args({3, 1000})                                    \
        ->Args({5, 200})                                     \
        ->Args({8, 50})                                      \
        ->Unit(benchmark::kMicrosecond)

void BM_Hypervolume(benchmark::State& state) {
    measure_hypervolume(state, [](const Front& points, const std::vector<double>& reference) {
        return EA::indicators::hypervolume(points, reference);
    });
}

HYPERVOLUME_SIZES(BM_Hypervolume);

#ifdef EA_BENCH_WITH_PAGMO
void BM_PagmoHypervolume(benchmark::State& state) {
    measure_hypervolume(state, [](const Front& points, const std::vector<double>& reference) {
        return pagmo::hypervolume(points).compute(reference);
    });
}

HYPERVOLUME_SIZES(BM_PagmoHypervolume);
#endif

// The exclusive contribution of every point of a population-sized front, as archive thinning
// asks for it.
void BM_HypervolumeContributions(benchmark::State& state) {
    const auto M = static_cast<std::size_t>(state.range(0));
    const Front points = sphere_front(static_cast<std::size_t>(state.range(1)), M, 2);
    const std::vector<double> reference(M, 1.1);
    for (auto _ : state) benchmark::DoNotOptimize(EA::indicators::hypervolume_contributions(points, reference));
}

BENCHMARK(BM_HypervolumeContributions)
    ->ArgNames({"objectives", "points"})
    ->Args({2, 100})
    ->Args({3, 92})
    ->Args({5, 212})
    ->Unit(benchmark::kMicrosecond);

// IGD of a first front of the NSGA-III study's size against the 91 or 210 points of DTLZ2's
// reference front, what a CSV log with an IGD reference adds to every generation.
void BM_Igd(benchmark::State& state) {
    const auto M = static_cast<std::size_t>(state.range(0));
    const Front front = sphere_front(static_cast<std::size_t>(state.range(1)), M, 3);
    const Front reference = EA::problems::Dtlz(2, M).reference_front(M == 3 ? 12 : 6);
    for (auto _ : state) benchmark::DoNotOptimize(EA::indicators::igd(front, reference));
}

BENCHMARK(BM_Igd)->ArgNames({"objectives", "points"})->Args({3, 92})->Args({5, 212})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
