// Whole fixed-seed runs of the three modes, digested and compared with digests pinned from an
// earlier build of the engine. Work that makes a generation cheaper must leave every draw,
// member, ranking and summary as it was; these digests notice when it does not.
//
// The golden values were produced by the engine as it stood before its per-generation work was
// made cheaper (single thread, the seeds below). To print the digests of the present build, e.g.
// after a deliberate change of behaviour, run
//     EA_PRINT_IDENTITY_DIGESTS=1 build/default/tests/engine_test_identity
// and copy the printed values into the tables below. The many-objective golden stands in a table
// of its own, so that a deliberate change of that mode's selection re-pins it alone.

#include <gtest/gtest.h>

#include <ea/genetic.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr std::size_t kDimensions = 6;
using ArrayGenes = std::array<double, kDimensions>;
using VectorGenes = std::vector<double>;
using Random01 = std::function<double(void)>;

struct Cost {
    double value = 0.0;
    double spread = 0.0;
};

// FNV-1a over the bytes of what is fed in, doubles by their bit patterns.
class Digest {
public:
    void add_bytes(const void* data, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }
    void add(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        add_bytes(&bits, sizeof bits);
    }
    void add(std::int64_t x) { add_bytes(&x, sizeof x); }
    template <class Range>
    void add_all(const Range& values) {
        add(static_cast<std::int64_t>(values.size()));
        for (const auto& v : values) {
            if constexpr (std::is_floating_point<std::decay_t<decltype(v)>>::value)
                add(static_cast<double>(v));
            else
                add(static_cast<std::int64_t>(v));
        }
    }
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

template <class Genes>
Genes sized_genes() {
    Genes genes{};
    if constexpr (std::is_same<Genes, VectorGenes>::value) genes.resize(kDimensions);
    return genes;
}

// Rastrigin-like costs rounded to a coarse grid, so that many members tie and the order of
// equal costs in the ranking shows in the digests.
inline double coarse_cost(double raw) { return std::floor(raw * 4.0) / 4.0; }

template <class Genes>
void set_operators(EA::Genetic<Genes, Cost>& ga) {
    ga.init_genes = [](Genes& genes, const Random01& rnd01) {
        genes = sized_genes<Genes>();
        for (double& x : genes) x = 4.0 * rnd01() - 2.0;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Random01& rnd01) {
        Genes child = sized_genes<Genes>();
        for (std::size_t i = 0; i < kDimensions; ++i) {
            const double w = rnd01();
            child[i] = a[i] + w * (b[i] - a[i]);
        }
        return child;
    };
    ga.mutate = [](const Genes& genes, const Random01& rnd01, double shrink_scale) {
        Genes child = genes;
        const auto k = static_cast<std::size_t>(rnd01() * kDimensions) % kDimensions;
        child[k] += shrink_scale * (rnd01() - 0.5);
        return child;
    };
}

template <class Genes>
bool evaluate(const Genes& genes, Cost& c) {
    double sum = 0.0, spread = 0.0;
    for (double x : genes) {
        sum += x * x - 2.0 * std::cos(6.283185307179586 * x);
        spread += std::abs(x - 1.0);
    }
    c.value = coarse_cost(sum);
    c.spread = coarse_cost(spread);
    // A few candidates are rejected, so that the retry loops draw too.
    return !(genes[0] > 1.9 && genes[1] > 1.9);
}

enum class Mode { SOGA, IGA, NSGA_III };

struct RunCase {
    const char* name;
    Mode mode;
    bool use_quick_sort;
    unsigned int population;
};

template <class Genes>
void configure(EA::Genetic<Genes, Cost>& ga, const RunCase& c) {
    using Solver = EA::Genetic<Genes, Cost>;
    ga.multi_threading = false;
    ga.verbose = false;
    ga.population = c.population;
    ga.generation_max = 30;
    ga.best_stall_max = 1 << 30;
    ga.average_stall_max = 1 << 30;
    ga.use_quick_sort = c.use_quick_sort;
    ga.mutation_rate = 0.4;
    ga.reseed(20261221);
    set_operators(ga);
    switch (c.mode) {
        case Mode::SOGA:
            ga.problem_mode = EA::GA_MODE::SOGA;
            ga.elite_count = static_cast<int>(c.population / 2);
            ga.crossover_fraction = 0.8;
            ga.eval_solution = evaluate<Genes>;
            ga.calculate_SO_total_fitness = [](const typename Solver::thisChromosomeType& X) {
                return X.middle_costs.value;
            };
            ga.SO_report_generation = [](int, const typename Solver::thisGenerationType&, const Genes&) {};
            break;
        case Mode::IGA:
            ga.problem_mode = EA::GA_MODE::IGA;
            ga.elite_count = static_cast<int>(c.population / 4);
            ga.crossover_fraction = 0.75;
            ga.eval_solution_IGA = [](const Genes& genes, Cost& cost, const typename Solver::thisGenerationType&) {
                return evaluate(genes, cost);
            };
            // A deterministic rater: the cost of a member, worsened by its place among the others.
            ga.calculate_IGA_total_fitness = [](typename Solver::thisGenerationType& g) {
                for (std::size_t i = 0; i < g.chromosomes.size(); ++i)
                    g.chromosomes[i].total_cost = g.chromosomes[i].middle_costs.value + 0.25 * double(i % 3);
            };
            ga.SO_report_generation = [](int, const typename Solver::thisGenerationType&, const Genes&) {};
            break;
        case Mode::NSGA_III:
            ga.problem_mode = EA::GA_MODE::NSGA_III;
            ga.crossover_fraction = 1.0;
            ga.eval_solution = evaluate<Genes>;
            ga.calculate_MO_objectives = [](typename Solver::thisChromosomeType& X) {
                return std::vector<double>{X.middle_costs.value, X.middle_costs.spread, X.genes[2] * X.genes[2]};
            };
            ga.MO_report_generation = [](int, const typename Solver::thisGenerationType&,
                                         const std::vector<unsigned int>&) {};
            break;
    }
}

template <class Genes>
std::uint64_t run_digest(const RunCase& c) {
    EA::Genetic<Genes, Cost> ga;
    configure(ga, c);
    Digest d;
    d.add(static_cast<std::int64_t>(ga.solve()));
    d.add(static_cast<std::int64_t>(ga.generations_so_abs.size()));
    for (const auto& summary : ga.generations_so_abs) {
        d.add(summary.best_total_cost);
        d.add(summary.average_cost);
    }
    const auto& last = ga.last_generation;
    d.add(static_cast<std::int64_t>(last.chromosomes.size()));
    for (const auto& X : last.chromosomes) {
        d.add_all(X.genes);
        d.add(X.middle_costs.value);
        d.add(X.middle_costs.spread);
        if (c.mode != Mode::NSGA_III) d.add(X.total_cost);  // unset in the many-objective mode
        d.add_all(X.objectives);
    }
    d.add(last.best_total_cost);
    d.add(last.average_cost);
    d.add(static_cast<std::int64_t>(last.best_chromosome_index));
    d.add_all(last.sorted_indices);
    d.add(static_cast<std::int64_t>(last.fronts.size()));
    for (const auto& front : last.fronts) d.add_all(front);
    d.add_all(last.selection_chance_cumulative);
    return d.value();
}

struct Golden {
    RunCase run;
    std::uint64_t digest;  // the same for std::array and std::vector genes
};

const Golden kSingleObjectiveGoldens[] = {
    {{"SOGA_quicksort_p40", Mode::SOGA, true, 40}, 0xdf15c11546cd9509ull},
    {{"SOGA_quicksort_p300", Mode::SOGA, true, 300}, 0xd12336fee4bdad18ull},
    {{"SOGA_quicksort_p1000", Mode::SOGA, true, 1000}, 0x21e0cde055e6d368ull},
    {{"SOGA_std_sort_p40", Mode::SOGA, false, 40}, 0x41d6cf6cddd44e6bull},
    {{"SOGA_std_sort_p300", Mode::SOGA, false, 300}, 0xa5698d2afcfbef9cull},
    {{"IGA_p40", Mode::IGA, true, 40}, 0x2cc4d5131c0e25caull},
    {{"IGA_p300", Mode::IGA, true, 300}, 0xc0d90cae93bae5e1ull},
};

// Kept apart: a deliberate change of the many-objective selection re-pins these alone.
const Golden kManyObjectiveGoldens[] = {
    {{"NSGA_III_p40", Mode::NSGA_III, true, 40}, 0xe5a5f5c4e99237e2ull},
    {{"NSGA_III_p92", Mode::NSGA_III, true, 92}, 0xc6f2c540b47539caull},
};

bool printing_digests() { return std::getenv("EA_PRINT_IDENTITY_DIGESTS") != nullptr; }

void check_against(const Golden& golden) {
    const std::uint64_t with_array = run_digest<ArrayGenes>(golden.run);
    const std::uint64_t with_vector = run_digest<VectorGenes>(golden.run);
    if (printing_digests())
        std::printf("    {{\"%s\", ...}, 0x%016llxull},  // vector: 0x%016llx\n", golden.run.name,
                    static_cast<unsigned long long>(with_array), static_cast<unsigned long long>(with_vector));
    EXPECT_EQ(with_array, golden.digest) << golden.run.name << " with std::array genes";
    EXPECT_EQ(with_vector, golden.digest) << golden.run.name << " with std::vector genes";
}

TEST(IdentityOfRuns, SingleObjectiveModesMatchTheirPinnedDigests) {
    for (const Golden& golden : kSingleObjectiveGoldens) check_against(golden);
}

TEST(IdentityOfRuns, ManyObjectiveModeMatchesItsPinnedDigests) {
    for (const Golden& golden : kManyObjectiveGoldens) check_against(golden);
}

}  // namespace
