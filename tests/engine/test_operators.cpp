#include <ea/operators.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ea/genetic.hpp>

namespace {

// A seeded source of doubles in [0, 1), exactly: 53 random bits scaled down.
struct Rnd01 {
    std::mt19937_64 engine;
    explicit Rnd01(std::uint64_t seed) : engine(seed) {}
    double operator()() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
};

using Reals = std::vector<double>;

constexpr double inf = std::numeric_limits<double>::infinity();

// The largest distance between the empirical distribution of `samples` and `cdf`
// (the Kolmogorov-Smirnov statistic).
double ks_distance(std::vector<double> samples, const std::function<double(double)>& cdf) {
    std::sort(samples.begin(), samples.end());
    const double n = static_cast<double>(samples.size());
    double distance = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double f = cdf(samples[i]);
        distance = std::max({distance, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
    }
    return distance;
}

// Above this distance a sample of n values is from another distribution with certainty
// far beyond the 0.1 % level (the critical value there is 1.95 / sqrt(n)).
double ks_bound(std::size_t n) { return 2.2 / std::sqrt(static_cast<double>(n)); }

// An observed count of events of probability p in n tries lies within five standard
// deviations of its expectation.
void expect_rate(long long count, long long n, double p) {
    const double expected = p * static_cast<double>(n);
    const double sigma = std::sqrt(static_cast<double>(n) * p * (1.0 - p));
    EXPECT_NEAR(static_cast<double>(count), expected, 5.0 * sigma + 1e-9) << "probability " << p << ", tries " << n;
}

// ---- real vectors ----------------------------------------------------------------------

// Each operator on parents that stand on their bounds, next to them, on bounds that touch
// (lower == upper) and in the middle; every result must stay inside.
struct BoundsCase {
    const char* name;
    Reals lower;
    Reals upper;
    Reals parent1;
    Reals parent2;
};

std::vector<BoundsCase> bounds_cases() {
    return {
        {"parents on opposite bounds", {0, -5, 2}, {1, 5, 3}, {0, -5, 3}, {1, 5, 2}},
        {"parents on one bound", {0, -5, 2}, {1, 5, 3}, {0, 5, 3}, {0, 5, 3}},
        {"parents next to the bounds", {0, -5, 2}, {1, 5, 3}, {1e-12, 5 - 1e-9, 2.5}, {1e-3, 4.999, 3}},
        {"touching bounds", {0.5, -1, 7}, {0.5, 1, 7}, {0.5, -1, 7}, {0.5, 0.3, 7}},
        {"wide and narrow", {-1e6, 0, -1e-9}, {1e6, 1e-12, 1e-9}, {-1e6, 0, 1e-9}, {3, 1e-12, -1e-9}},
    };
}

void expect_within(const Reals& genes, const BoundsCase& c, const char* op) {
    ASSERT_EQ(genes.size(), c.lower.size()) << op;
    for (std::size_t i = 0; i < genes.size(); ++i) {
        ASSERT_GE(genes[i], c.lower[i]) << op << " gene " << i;
        ASSERT_LE(genes[i], c.upper[i]) << op << " gene " << i;
    }
}

TEST(RealOperators, KeepEveryResultWithinItsBounds) {
    Rnd01 rnd01(1);
    for (const BoundsCase& c : bounds_cases()) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 4000; ++trial) {
            // A small distribution index spreads widest, where the bounds matter most.
            const auto [child1, child2] = EA::sbx_crossover_pair(c.parent1, c.parent2, rnd01, c.lower, c.upper, 0.0, 1.0);
            expect_within(child1, c, "sbx child 1");
            expect_within(child2, c, "sbx child 2");
            expect_within(EA::sbx_crossover(c.parent1, c.parent2, rnd01, c.lower, c.upper, 2.0, 0.5), c, "sbx");
            expect_within(EA::polynomial_mutation(c.parent1, rnd01, c.lower, c.upper, 0.0, 1.0), c, "polynomial");
            expect_within(EA::polynomial_mutation(c.parent2, rnd01, c.lower, c.upper, 20.0, 1.0), c, "polynomial");
            expect_within(EA::blend_crossover(c.parent1, c.parent2, rnd01, c.lower, c.upper, 2.0), c, "blend");
            expect_within(EA::gaussian_mutation(c.parent1, rnd01, c.lower, c.upper, 10.0, 1.0), c, "gaussian");
            Reals fresh(c.lower.size());
            EA::init_uniform_reals(fresh, rnd01, c.lower, c.upper);
            expect_within(fresh, c, "init");
        }
    }
}

// One number stands for every gene; std::array works as well as std::vector.
TEST(RealOperators, TakeScalarBoundsAndFixedSizeGenes) {
    Rnd01 rnd01(2);
    using Genes = std::array<double, 4>;
    Genes a{};
    Genes b{};
    EA::init_uniform_reals(a, rnd01, -2.0, 2.0);
    EA::init_uniform_reals(b, rnd01, -2.0, 2.0);
    for (int trial = 0; trial < 2000; ++trial) {
        for (const Genes& g : {EA::sbx_crossover(a, b, rnd01, -2.0, 2.0, 1.0, 1.0),
                               EA::polynomial_mutation(a, rnd01, -2.0, 2.0, 1.0, 1.0),
                               EA::blend_crossover(a, b, rnd01, -2.0, 2.0, 1.0),
                               EA::gaussian_mutation(b, rnd01, -2.0, 2.0, 3.0, 1.0)})
            for (double x : g) {
                ASSERT_GE(x, -2.0);
                ASSERT_LE(x, 2.0);
            }
    }
}

// Far from the bounds, the spread factor beta = |c2 - c1| / |p2 - p1| of a crossed pair
// follows the distribution that defines SBX: density 0.5 (eta + 1) beta^eta below 1 and
// 0.5 (eta + 1) beta^-(eta + 2) above, and the children stand symmetrically about the
// parents' mean.
TEST(SbxCrossover, SpreadFactorFollowsItsDistributionIndex) {
    Rnd01 rnd01(3);
    const Reals p1 = {0.4};
    const Reals p2 = {0.6};
    for (const double eta : {0.0, 2.0, 15.0}) {
        SCOPED_TRACE("eta " + std::to_string(eta));
        std::vector<double> betas;
        for (int trial = 0; trial < 20000; ++trial) {
            // Bounds as far on either side: the spread is the same towards both.
            const auto [c1, c2] = EA::sbx_crossover_pair(p1, p2, rnd01, -999.5, 1000.5, eta, 1.0);
            ASSERT_NEAR(c1[0] + c2[0], 1.0, 1e-12 * (1.0 + std::fabs(c2[0] - c1[0])));
            betas.push_back(std::fabs(c2[0] - c1[0]) / 0.2);
        }
        const auto cdf = [eta](double beta) {
            return beta <= 1.0 ? 0.5 * std::pow(beta, eta + 1.0) : 1.0 - 0.5 * std::pow(beta, -(eta + 1.0));
        };
        EXPECT_LT(ks_distance(betas, cdf), ks_bound(betas.size()));
    }
}

// Near a bound the bounded form narrows the spread instead of clipping: the children reach
// the bound only in the limit. (An unbounded SBX clipped at the bound puts about half of the
// low children on it with these parents.) A few still land beyond the lower parent.
TEST(SbxCrossover, NarrowsTheSpreadNearABoundInsteadOfPilingChildrenOnIt) {
    Rnd01 rnd01(4);
    int on_bound = 0;
    int below_parent = 0;
    const int trials = 20000;
    for (int trial = 0; trial < trials; ++trial) {
        const auto [c1, c2] = EA::sbx_crossover_pair(Reals{0.001}, Reals{0.5}, rnd01, 0.0, 1.0, 0.5, 1.0);
        for (double c : {c1[0], c2[0]}) {
            if (c == 0.0) ++on_bound;
            if (c < 0.001) ++below_parent;
        }
    }
    EXPECT_LE(on_bound, 2);
    EXPECT_GT(below_parent, 0);
}

TEST(SbxCrossover, CrossesEachGeneWithItsProbabilityAndPassesEqualGenesOn) {
    Rnd01 rnd01(5);
    const Reals p1 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    Reals p2 = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};
    long long crossed = 0;
    long long genes = 0;
    const int trials = 5000;
    for (int trial = 0; trial < trials; ++trial) {
        const auto [c1, c2] = EA::sbx_crossover_pair(p1, p2, rnd01, 0.0, 1.0, 10.0, 0.3);
        for (std::size_t i = 0; i < p1.size(); ++i) {
            if (p1[i] == p2[i]) {
                ASSERT_EQ(c1[i], p1[i]);
                ASSERT_EQ(c2[i], p1[i]);
                continue;
            }
            ++genes;
            // An uncrossed pair is passed on in place; a crossed one lands anywhere.
            if (!(c1[i] == p1[i] && c2[i] == p2[i])) ++crossed;
        }
    }
    expect_rate(crossed, genes, 0.3);
    for (int trial = 0; trial < 100; ++trial)
        EXPECT_EQ(EA::sbx_crossover_pair(p1, p2, rnd01, 0.0, 1.0, 10.0, 0.0), std::make_pair(p1, p2));
}

// The perturbation delta = (mutant - y) / (upper - lower) of the bounded polynomial mutation
// has the polynomial density 0.5 (eta + 1) (1 - |delta|)^eta cut at the bounds, each side
// keeping half of the mass: below y it lies in [-delta1, 0], above y in [0, delta2], with
// delta1 and delta2 the distances to the bounds in units of the range.
TEST(PolynomialMutation, PerturbationFollowsItsDistributionIndex) {
    Rnd01 rnd01(6);
    for (const double eta : {1.0, 20.0}) {
        for (const double y : {0.5, 0.1}) {
            SCOPED_TRACE("eta " + std::to_string(eta) + ", y " + std::to_string(y));
            const double lower = -1.0;
            const double upper = 3.0;
            const double range = upper - lower;
            const double x = lower + y * range;
            const double c1 = std::pow(1.0 - y, eta + 1.0);
            const double c2 = std::pow(y, eta + 1.0);
            std::vector<double> deltas;
            for (int trial = 0; trial < 20000; ++trial)
                deltas.push_back((EA::polynomial_mutation(Reals{x}, rnd01, lower, upper, eta, 1.0)[0] - x) / range);
            const auto cdf = [eta, c1, c2](double delta) {
                if (delta <= 0.0) return 0.5 * (std::pow(1.0 + delta, eta + 1.0) - c1) / (1.0 - c1);
                return 0.5 + 0.5 * (1.0 - std::pow(1.0 - delta, eta + 1.0)) / (1.0 - c2);
            };
            EXPECT_LT(ks_distance(deltas, cdf), ks_bound(deltas.size()));
        }
    }
}

// The per-gene probabilities of the mutations and of the uniform initialisation's spread.
TEST(RealOperators, ChangeGenesAtTheirRate) {
    Rnd01 rnd01(7);
    const Reals genes(10, 0.5);
    long long polynomial = 0;
    long long gaussian = 0;
    const int trials = 4000;
    for (int trial = 0; trial < trials; ++trial) {
        const Reals a = EA::polynomial_mutation(genes, rnd01, 0.0, 1.0, 20.0, 0.1);
        const Reals b = EA::gaussian_mutation(genes, rnd01, 0.0, 1.0, 0.1, 0.25);
        for (std::size_t i = 0; i < genes.size(); ++i) {
            polynomial += a[i] != genes[i];
            gaussian += b[i] != genes[i];
        }
    }
    expect_rate(polynomial, trials * 10LL, 0.1);
    expect_rate(gaussian, trials * 10LL, 0.25);
    EXPECT_EQ(EA::polynomial_mutation(genes, rnd01, 0.0, 1.0, 20.0, 0.0), genes);
    EXPECT_EQ(EA::gaussian_mutation(genes, rnd01, 0.0, 1.0, 0.1, 0.0), genes);
}

// With the bounds out of reach the steps are normal: mean 0 and variance sigma^2, each
// within five of its standard errors. One sigma per gene scales each gene on its own.
TEST(GaussianMutation, StepsHaveMeanZeroAndVarianceSigmaSquared) {
    const Reals sigma = {0.5, 3.0};
    const Reals genes = {1.0, -2.0};
    const int n = 40000;
    for (std::size_t g = 0; g < genes.size(); ++g) {
        double sum = 0.0;
        double squares = 0.0;
        Rnd01 draws(100 + g);
        for (int trial = 0; trial < n; ++trial) {
            const double step = EA::gaussian_mutation(genes, draws, -inf, inf, sigma, 1.0)[g] - genes[g];
            sum += step;
            squares += step * step;
        }
        const double s2 = sigma[g] * sigma[g];
        EXPECT_NEAR(sum / n, 0.0, 5.0 * sigma[g] / std::sqrt(n));
        EXPECT_NEAR(squares / n, s2, 5.0 * s2 * std::sqrt(2.0 / n));
    }
}

// Between the parents widened by alpha times their distance on either side, uniformly.
TEST(BlendCrossover, DrawsUniformlyFromTheWidenedInterval) {
    Rnd01 rnd01(9);
    for (const double alpha : {0.0, 0.5}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha));
        std::vector<double> children;
        for (int trial = 0; trial < 20000; ++trial)
            children.push_back(EA::blend_crossover(Reals{2.0}, Reals{1.0}, rnd01, -100.0, 100.0, alpha)[0]);
        const double from = 1.0 - alpha;
        const double to = 2.0 + alpha;
        EXPECT_GE(*std::min_element(children.begin(), children.end()), from);
        EXPECT_LE(*std::max_element(children.begin(), children.end()), to);
        EXPECT_LT(ks_distance(children, [from, to](double c) { return (c - from) / (to - from); }),
                  ks_bound(children.size()));
    }
}

TEST(InitUniformReals, SpreadsUniformlyOverEachGenesBounds) {
    Rnd01 rnd01(10);
    const Reals lower = {-3.0, 10.0};
    const Reals upper = {1.0, 10.5};
    std::vector<std::vector<double>> values(2);
    for (int trial = 0; trial < 20000; ++trial) {
        Reals genes(2);
        EA::init_uniform_reals(genes, rnd01, lower, upper);
        for (std::size_t i = 0; i < 2; ++i) values[i].push_back(genes[i]);
    }
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_LT(ks_distance(values[i],
                              [&, i](double x) { return (x - lower[i]) / (upper[i] - lower[i]); }),
                  ks_bound(values[i].size()));
}

// The engine hands over rnd01 as a const std::function; every draw comes from it, so the
// same seed gives the same results whichever way the source is passed.
TEST(Operators, DrawOnlyFromTheGivenSource) {
    using Solver = EA::Genetic<Reals, double>;
    Rnd01 direct(11);
    Rnd01 wrapped_engine(11);
    const Solver::Random01 wrapped = [&wrapped_engine] { return wrapped_engine(); };
    const Reals a = {0.1, 0.9, 0.5};
    const Reals b = {0.8, 0.2, 0.5};
    for (int trial = 0; trial < 50; ++trial) {
        EXPECT_EQ(EA::sbx_crossover(a, b, direct, 0.0, 1.0, 5.0, 0.5), EA::sbx_crossover(a, b, wrapped, 0.0, 1.0, 5.0, 0.5));
        EXPECT_EQ(EA::gaussian_mutation(a, direct, 0.0, 1.0, 0.2, 0.5),
                  EA::gaussian_mutation(a, wrapped, 0.0, 1.0, 0.2, 0.5));
        EXPECT_EQ(EA::order_crossover(std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 1, 0, 2}, direct),
                  EA::order_crossover(std::vector<int>{0, 1, 2, 3}, std::vector<int>{3, 1, 0, 2}, wrapped));
    }
}

// ---- bit strings -----------------------------------------------------------------------

template <class Bits>
class BitOperators : public ::testing::Test {};

using BitTypes = ::testing::Types<std::vector<bool>, std::vector<char>, std::vector<int>>;

struct BitTypeNames {
    template <class Bits>
    static std::string GetName(int) {
        if (std::is_same_v<Bits, std::vector<bool>>) return "VectorBool";
        return std::is_same_v<Bits, std::vector<char>> ? "VectorChar" : "VectorInt";
    }
};
TYPED_TEST_SUITE(BitOperators, BitTypes, BitTypeNames);

template <class Bits>
Bits bits_of(std::size_t n, int value) {
    return Bits(n, static_cast<typename Bits::value_type>(value));
}

// Where the child takes parent2's gene, with parents that differ everywhere.
template <class Bits>
std::vector<bool> from_parent2(const Bits& child) {
    std::vector<bool> mask;
    for (std::size_t i = 0; i < child.size(); ++i) mask.push_back(child[i] == typename Bits::value_type(1));
    return mask;
}

TYPED_TEST(BitOperators, UniformCrossoverTakesEachGeneFromAParentAtItsRate) {
    Rnd01 rnd01(12);
    const auto zeros = bits_of<TypeParam>(16, 0);
    const auto ones = bits_of<TypeParam>(16, 1);
    long long taken = 0;
    const int trials = 3000;
    for (int trial = 0; trial < trials; ++trial) {
        const TypeParam child = EA::uniform_crossover(zeros, ones, rnd01, 0.3);
        ASSERT_EQ(child.size(), zeros.size());
        for (bool b : from_parent2(child)) taken += b;
    }
    expect_rate(taken, trials * 16LL, 0.3);
}

// parent1 up to a cut, parent2 after it; the cut lies after one of the first n - 1 genes,
// each as often.
TYPED_TEST(BitOperators, OnePointCrossoverJoinsAPrefixAndASuffix) {
    Rnd01 rnd01(13);
    const std::size_t n = 6;
    std::map<std::size_t, long long> cuts;
    const int trials = 10000;
    for (int trial = 0; trial < trials; ++trial) {
        const std::vector<bool> mask =
            from_parent2(EA::one_point_crossover(bits_of<TypeParam>(n, 0), bits_of<TypeParam>(n, 1), rnd01));
        const std::size_t cut = static_cast<std::size_t>(std::find(mask.begin(), mask.end(), true) - mask.begin());
        ASSERT_TRUE(std::all_of(mask.begin() + static_cast<std::ptrdiff_t>(cut), mask.end(), [](bool b) { return b; }));
        ++cuts[cut];
    }
    ASSERT_EQ(cuts.size(), n - 1);
    EXPECT_EQ(cuts.begin()->first, 1u);
    for (const auto& [cut, count] : cuts) expect_rate(count, trials, 1.0 / static_cast<double>(n - 1));
}

// parent1 with one contiguous stretch [first, second) of parent2, 1 <= first < second <= n,
// every pair as often.
TYPED_TEST(BitOperators, TwoPointCrossoverInsertsOneStretch) {
    Rnd01 rnd01(14);
    const std::size_t n = 5;
    std::map<std::pair<std::size_t, std::size_t>, long long> stretches;
    const int trials = 10000;
    for (int trial = 0; trial < trials; ++trial) {
        const std::vector<bool> mask =
            from_parent2(EA::two_point_crossover(bits_of<TypeParam>(n, 0), bits_of<TypeParam>(n, 1), rnd01));
        const auto first = static_cast<std::size_t>(std::find(mask.begin(), mask.end(), true) - mask.begin());
        const auto second = static_cast<std::size_t>(
            std::find(mask.begin() + static_cast<std::ptrdiff_t>(first), mask.end(), false) - mask.begin());
        ASSERT_GE(first, 1u);
        ASSERT_LT(first, second);
        ASSERT_TRUE(std::none_of(mask.begin() + static_cast<std::ptrdiff_t>(second), mask.end(), [](bool b) { return b; }));
        ++stretches[{first, second}];
    }
    ASSERT_EQ(stretches.size(), n * (n - 1) / 2);
    for (const auto& [stretch, count] : stretches) expect_rate(count, trials, 2.0 / static_cast<double>(n * (n - 1)));
}

// With parents that agree somewhere, every crossover keeps the agreement there.
TYPED_TEST(BitOperators, CrossoversTakeEveryGeneFromAParentAtItsPosition) {
    Rnd01 rnd01(15);
    for (int trial = 0; trial < 2000; ++trial) {
        TypeParam a(9);
        TypeParam b(9);
        EA::init_random_bits(a, rnd01, 0.5);
        EA::init_random_bits(b, rnd01, 0.5);
        for (const TypeParam& child : {EA::uniform_crossover(a, b, rnd01, 0.5), EA::one_point_crossover(a, b, rnd01),
                                       EA::two_point_crossover(a, b, rnd01)}) {
            ASSERT_EQ(child.size(), a.size());
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(child[i] == a[i] || child[i] == b[i]);
        }
    }
    // Too short to cut: a copy of parent1.
    const TypeParam one = bits_of<TypeParam>(1, 0);
    EXPECT_EQ(EA::one_point_crossover(one, bits_of<TypeParam>(1, 1), rnd01), one);
    EXPECT_EQ(EA::two_point_crossover(one, bits_of<TypeParam>(1, 1), rnd01), one);
    EXPECT_TRUE(EA::two_point_crossover(TypeParam{}, TypeParam{}, rnd01).empty());
}

TYPED_TEST(BitOperators, BitFlipObservedRateLiesWithinItsConfidenceInterval) {
    Rnd01 rnd01(16);
    for (const double rate : {0.02, 0.5}) {
        TypeParam genes(64);
        EA::init_random_bits(genes, rnd01, 0.5);
        long long flips = 0;
        const int trials = 2000;
        for (int trial = 0; trial < trials; ++trial) {
            const TypeParam mutant = EA::bit_flip_mutation(genes, rnd01, rate);
            for (std::size_t i = 0; i < genes.size(); ++i) {
                ASSERT_TRUE(mutant[i] == typename TypeParam::value_type(0) ||
                            mutant[i] == typename TypeParam::value_type(1));
                flips += mutant[i] != genes[i];
            }
        }
        expect_rate(flips, trials * 64LL, rate);
    }
    const TypeParam genes = bits_of<TypeParam>(8, 1);
    EXPECT_EQ(EA::bit_flip_mutation(genes, rnd01, 0.0), genes);
    EXPECT_EQ(EA::bit_flip_mutation(genes, rnd01, 1.0), bits_of<TypeParam>(8, 0));
}

TYPED_TEST(BitOperators, InitRandomBitsSetsOnesWithProbabilityP) {
    Rnd01 rnd01(17);
    long long ones = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        TypeParam genes(50);
        EA::init_random_bits(genes, rnd01, 0.2);
        for (bool b : from_parent2(genes)) ones += b;
    }
    expect_rate(ones, 50000, 0.2);
}

// ---- permutations ----------------------------------------------------------------------

using Permutation = std::vector<int>;

bool same_values(Permutation a, Permutation b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b && std::adjacent_find(a.begin(), a.end()) == a.end();
}

// Permutations of assorted sizes, of 0..n-1 and of other values.
std::vector<std::pair<Permutation, Permutation>> random_parents(Rnd01& rnd01, int count) {
    std::vector<std::pair<Permutation, Permutation>> parents;
    for (int k = 0; k < count; ++k) {
        const std::size_t n = static_cast<std::size_t>(k % 12);
        Permutation a(n);
        Permutation b(n);
        EA::init_random_permutation(a, rnd01);
        EA::init_random_permutation(b, rnd01);
        if (k % 3 == 0)
            for (std::size_t i = 0; i < n; ++i) {
                a[i] = 7 * a[i] - 20;
                b[i] = 7 * b[i] - 20;
            }
        parents.emplace_back(a, b);
    }
    return parents;
}

bool has_in_place(const Permutation& child, const Permutation& parent, std::size_t i, std::size_t j) {
    return std::equal(child.begin() + static_cast<std::ptrdiff_t>(i), child.begin() + static_cast<std::ptrdiff_t>(j + 1),
                      parent.begin() + static_cast<std::ptrdiff_t>(i));
}

bool in_stretch(const Permutation& parent, std::size_t i, std::size_t j, int value) {
    return std::find(parent.begin() + static_cast<std::ptrdiff_t>(i), parent.begin() + static_cast<std::ptrdiff_t>(j + 1),
                     value) != parent.begin() + static_cast<std::ptrdiff_t>(j + 1);
}

// OX1: some stretch i..j of parent1 in place, and from j + 1 on, wrapping round, the other
// values in the order in which they follow j in parent2.
bool is_order_child(const Permutation& child, const Permutation& p1, const Permutation& p2) {
    const std::size_t n = p1.size();
    if (n < 2) return child == p1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!has_in_place(child, p1, i, j)) continue;
            Permutation rest_of_child;
            Permutation rest_of_p2;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t at = (j + 1 + k) % n;
                if (at < i || at > j) rest_of_child.push_back(child[at]);
                if (!in_stretch(p1, i, j, p2[at])) rest_of_p2.push_back(p2[at]);
            }
            if (rest_of_child == rest_of_p2) return true;
        }
    return false;
}

// PMX: some stretch i..j of parent1 in place, and every other position whose parent2 value
// is not in that stretch keeps parent2's value.
bool is_pmx_child(const Permutation& child, const Permutation& p1, const Permutation& p2) {
    const std::size_t n = p1.size();
    if (n < 2) return child == p1;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!has_in_place(child, p1, i, j)) continue;
            bool keeps = true;
            for (std::size_t k = 0; k < n && keeps; ++k)
                if ((k < i || k > j) && !in_stretch(p1, i, j, p2[k])) keeps = child[k] == p2[k];
            if (keeps) return true;
        }
    return false;
}

// The parent with exactly one stretch of at least two values reversed.
bool is_one_inversion(const Permutation& mutant, const Permutation& p) {
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            Permutation reversed = p;
            std::reverse(reversed.begin() + static_cast<std::ptrdiff_t>(i), reversed.begin() + static_cast<std::ptrdiff_t>(j + 1));
            if (reversed == mutant) return true;
        }
    return p.size() < 2 && mutant == p;
}

TEST(PermutationOperators, ResultsStayPermutationsOfTheParentsValues) {
    Rnd01 rnd01(18);
    for (const auto& [p1, p2] : random_parents(rnd01, 3000)) {
        const Permutation ox = EA::order_crossover(p1, p2, rnd01);
        const Permutation pmx = EA::pmx_crossover(p1, p2, rnd01);
        const Permutation swapped = EA::swap_mutation(p1, rnd01);
        const Permutation inverted = EA::inversion_mutation(p1, rnd01);
        for (const Permutation* result : {&ox, &pmx, &swapped, &inverted}) ASSERT_TRUE(same_values(*result, p1));
        ASSERT_TRUE(is_order_child(ox, p1, p2));
        ASSERT_TRUE(is_pmx_child(pmx, p1, p2));
        ASSERT_TRUE(is_one_inversion(inverted, p1));
        std::size_t moved = 0;
        for (std::size_t i = 0; i < p1.size(); ++i) moved += swapped[i] != p1[i];
        ASSERT_EQ(moved, p1.size() < 2 ? 0u : 2u);
    }
}

// Every order of four values as often, within five standard deviations.
TEST(InitRandomPermutation, DrawsEveryOrderEquallyOften) {
    Rnd01 rnd01(19);
    std::map<Permutation, long long> orders;
    const int trials = 24000;
    for (int trial = 0; trial < trials; ++trial) {
        Permutation p(4);
        EA::init_random_permutation(p, rnd01);
        ++orders[p];
    }
    ASSERT_EQ(orders.size(), 24u);
    for (const auto& [order, count] : orders) {
        ASSERT_TRUE(same_values(order, {0, 1, 2, 3}));
        expect_rate(count, trials, 1.0 / 24.0);
    }
}

// ---- the arguments a caller can get wrong ------------------------------------------------

TEST(Operators, RejectWrongArgumentsNamingTheOperator) {
    Rnd01 r(20);
    const Reals a = {0.2, 0.4};
    const Reals b = {0.6, 0.8};
    const Reals three = {0.1, 0.2, 0.3};
    const Reals nan_gene = {0.2, std::nan("")};
    const std::vector<int> bits = {0, 1, 2};
    struct Case {
        const char* name;
        const char* op;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"sbx lengths", "sbx_crossover", [&] { EA::sbx_crossover(a, three, r, 0.0, 1.0, 2.0, 0.5); }},
        {"sbx lower above upper", "sbx_crossover", [&] { EA::sbx_crossover(a, b, r, 1.0, 0.0, 2.0, 0.5); }},
        {"sbx bounds length", "sbx_crossover", [&] { EA::sbx_crossover(a, b, r, three, three, 2.0, 0.5); }},
        {"sbx parent outside", "sbx_crossover", [&] { EA::sbx_crossover(a, b, r, 0.0, 0.7, 2.0, 0.5); }},
        {"sbx NaN gene", "sbx_crossover", [&] { EA::sbx_crossover(a, nan_gene, r, 0.0, 1.0, 2.0, 0.5); }},
        {"sbx eta negative", "sbx_crossover", [&] { EA::sbx_crossover(a, b, r, 0.0, 1.0, -1.0, 0.5); }},
        {"sbx probability", "sbx_crossover", [&] { EA::sbx_crossover(a, b, r, 0.0, 1.0, 2.0, 1.5); }},
        {"polynomial NaN bound", "polynomial_mutation",
         [&] { EA::polynomial_mutation(a, r, std::nan(""), 1.0, 2.0, 0.5); }},
        {"polynomial infinite range", "polynomial_mutation", [&] { EA::polynomial_mutation(a, r, 0.0, inf, 2.0, 0.5); }},
        {"polynomial eta NaN", "polynomial_mutation", [&] { EA::polynomial_mutation(a, r, 0.0, 1.0, std::nan(""), 0.5); }},
        {"polynomial probability", "polynomial_mutation", [&] { EA::polynomial_mutation(a, r, 0.0, 1.0, 2.0, -0.1); }},
        {"blend alpha", "blend_crossover", [&] { EA::blend_crossover(a, b, r, 0.0, 1.0, -0.5); }},
        {"blend lengths", "blend_crossover", [&] { EA::blend_crossover(a, three, r, 0.0, 1.0, 0.5); }},
        {"gaussian sigma", "gaussian_mutation", [&] { EA::gaussian_mutation(a, r, 0.0, 1.0, -1.0, 0.5); }},
        {"gaussian sigma length", "gaussian_mutation", [&] { EA::gaussian_mutation(a, r, 0.0, 1.0, three, 0.5); }},
        {"gaussian gene outside", "gaussian_mutation", [&] { EA::gaussian_mutation(three, r, 0.15, 1.0, 0.1, 0.5); }},
        {"init infinite range", "init_uniform_reals",
         [&] {
             Reals g(2);
             EA::init_uniform_reals(g, r, -inf, 0.0);
         }},
        {"init bounds length", "init_uniform_reals",
         [&] {
             Reals g(3);
             EA::init_uniform_reals(g, r, a, b);
         }},
        {"init bits p", "init_random_bits",
         [&] {
             std::vector<int> g(3);
             EA::init_random_bits(g, r, 2.0);
         }},
        {"uniform lengths", "uniform_crossover", [&] { EA::uniform_crossover(bits, std::vector<int>{0}, r, 0.5); }},
        {"uniform probability", "uniform_crossover", [&] { EA::uniform_crossover(bits, bits, r, -1.0); }},
        {"one point lengths", "one_point_crossover", [&] { EA::one_point_crossover(bits, std::vector<int>{0}, r); }},
        {"two point lengths", "two_point_crossover", [&] { EA::two_point_crossover(bits, std::vector<int>{0}, r); }},
        {"bit flip not a bit", "bit_flip_mutation", [&] { EA::bit_flip_mutation(bits, r, 0.5); }},
        {"bit flip rate", "bit_flip_mutation", [&] { EA::bit_flip_mutation(std::vector<int>{0, 1}, r, 1.01); }},
        {"ox repeated value", "order_crossover",
         [&] { EA::order_crossover(std::vector<int>{0, 1, 1}, std::vector<int>{0, 1, 2}, r); }},
        {"ox different values", "order_crossover",
         [&] { EA::order_crossover(std::vector<int>{0, 1, 3}, std::vector<int>{0, 1, 2}, r); }},
        {"pmx lengths", "pmx_crossover", [&] { EA::pmx_crossover(std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}, r); }},
        {"pmx repeated value", "pmx_crossover",
         [&] { EA::pmx_crossover(std::vector<int>{2, 0, 1}, std::vector<int>{2, 2, 0}, r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(std::string("EA::") + c.op + ": ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
