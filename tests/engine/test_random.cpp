#include <gtest/gtest.h>

#include <ea/random.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Hands out chosen 64-bit outputs, so that the edges of the conversion can be reached.
struct ScriptedEngine {
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type{0}; }
    result_type operator()() { return next; }
    result_type next = 0;
};

// The distribution's value after the engine's fold of 1.0, as the solver used to draw.
template <class Engine>
double through_distribution(Engine& engine) {
    std::uniform_real_distribution<double> distribution(0.0, 1.0);
    const double value = distribution(engine);
    return value < 1.0 ? value : std::nextafter(1.0, 0.0);
}

TEST(Canonical01, EqualsTheStandardDistributionBitForBit) {
    for (std::uint64_t seed : {1ull, 20261221ull, 0xfedcba9876543210ull}) {
        std::mt19937_64 ours(seed), theirs(seed);
        for (int i = 0; i < 200000; ++i) {
            const double expected = through_distribution(theirs);
            double actual = EA::canonical01(ours);
            if (!(actual < 1.0)) actual = std::nextafter(1.0, 0.0);
            ASSERT_EQ(bits_of(actual), bits_of(expected)) << "draw " << i << " of seed " << seed;
        }
    }
}

TEST(Canonical01, EqualsTheStandardDistributionAtTheEdges) {
    const std::uint64_t top = ~std::uint64_t{0};
    std::vector<std::uint64_t> outputs = {
        0, 1, 2, (1ull << 53) - 1, 1ull << 53, (1ull << 53) + 1, 1ull << 63, (1ull << 63) + 1,
        top - 2048, top - 1025, top - 1024, top - 1023, top - 1, top};
    // Halfway cases of the rounding at every magnitude that rounds, with an even and an odd
    // mantissa below them, and their neighbours; and values around the 32-bit halves.
    for (int k = 53; k < 64; ++k) {
        const std::uint64_t half_step = 1ull << (k - 53);
        for (std::uint64_t base : {1ull << k, (1ull << k) + 2 * half_step, (1ull << k) | 0x5555555555555555ull})
            for (std::uint64_t tie : {base - base % (2 * half_step) + half_step})
                for (std::uint64_t output : {tie - 1, tie, tie + 1}) outputs.push_back(output);
    }
    for (std::uint64_t output : {0xffffffffull, 0x100000000ull, 0x1ffffffffull, 0xffffffff00000000ull,
                                 0xfffffffe80000000ull, 0x8000000080000000ull})
        outputs.push_back(output);
    for (std::uint64_t output : outputs) {
        ScriptedEngine engine;
        engine.next = output;
        const double expected = through_distribution(engine);
        double actual = EA::canonical01(engine);
        if (!(actual < 1.0)) actual = std::nextafter(1.0, 0.0);
        EXPECT_EQ(bits_of(actual), bits_of(expected)) << "engine output " << output;
        EXPECT_LT(actual, 1.0);
    }
}

TEST(LockedUniform01, StaysBelowOneAndFollowsTheEngine) {
    std::mt19937_64 a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        const double value = EA::locked_uniform01(a);
        EXPECT_EQ(bits_of(value), bits_of(through_distribution(b)));
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
    }
}

}  // namespace
