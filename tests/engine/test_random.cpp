#include <ea/random.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// Known answers of the published generators: a wrong constant or shift shows here.
TEST(PlaceStreams, SplitMix64AndXoshiro256StarStarGiveThePublishedSequences) {
    std::uint64_t state = 0;
    EXPECT_EQ(EA::splitmix64_next(state), 0xe220a8397b1dcdafull);
    EXPECT_EQ(EA::splitmix64_next(state), 0x6e789e6aa1b965f4ull);
    EXPECT_EQ(EA::splitmix64_next(state), 0x06c45d188009454full);

    EA::Xoshiro256StarStar stream(1, 2, 3, 4);
    const std::vector<std::uint64_t> expected{11520u, 0u, 1509978240u, 1215971899390074240u};
    std::vector<std::uint64_t> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i) drawn.push_back(stream.next());
    EXPECT_EQ(drawn, expected);
}

TEST(PlaceStreams, UniformDrawsStayBelowOneAndCoverTheInterval) {
    EA::Xoshiro256StarStar stream = EA::place_stream(7, 3);
    double lowest = 1.0, highest = 0.0, sum = 0.0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const double u = stream.uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
        sum += u;
    }
    EXPECT_LT(lowest, 0.001);
    EXPECT_GT(highest, 0.999);
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    // The largest possible draw is the largest double below 1.
    EXPECT_LT(static_cast<double>(~std::uint64_t{0} >> 11) * 0x1.0p-53, 1.0);
}

// The same stage value and place always give the same stream; another place or another
// stage a different one, neighbours included.
TEST(PlaceStreams, DependOnTheStageValueAndThePlaceOnly) {
    const auto first_draws = [](std::uint64_t stage, std::uint64_t place) {
        EA::Xoshiro256StarStar stream = EA::place_stream(stage, place);
        return std::vector<std::uint64_t>{stream.next(), stream.next(), stream.next()};
    };
    EXPECT_EQ(first_draws(42, 5), first_draws(42, 5));
    std::set<std::uint64_t> firsts;
    for (std::uint64_t stage : {0ull, 1ull, 42ull})
        for (std::uint64_t place = 0; place < 200; ++place) firsts.insert(first_draws(stage, place)[0]);
    EXPECT_EQ(firsts.size(), 600u);
    // A place's stream does not run on into its neighbour's.
    EXPECT_NE(first_draws(42, 5)[1], first_draws(42, 6)[0]);
}

TEST(PlaceStreams, TheStageValueKeepsAllBitsOfTheDraw) {
    EXPECT_EQ(EA::stage_value_from(0.0), 0u);
    EXPECT_EQ(EA::stage_value_from(0.5), std::uint64_t{1} << 52);
    EXPECT_EQ(EA::stage_value_from(0x1.0p-53), 1u);
    EXPECT_EQ(EA::stage_value_from(1.0 - 0x1.0p-53), (std::uint64_t{1} << 53) - 1);
}

// Without a stage value the place takes the shared draw, with one its own stream.
TEST(PlaceStreams, APlaceRandomUsesItsStreamOnlyWhenTheStageHasOne) {
    int shared_calls = 0;
    const auto shared = [&shared_calls] {
        ++shared_calls;
        return 0.25;
    };
    EA::PlaceRandom<decltype(shared)> without(shared);
    EXPECT_EQ(without(), 0.25);
    EXPECT_EQ(shared_calls, 1);

    EA::PlaceRandom<decltype(shared)> with(shared, 42, 5);
    EA::Xoshiro256StarStar stream = EA::place_stream(42, 5);
    EXPECT_EQ(with(), stream.uniform01());
    EXPECT_EQ(with(), stream.uniform01());
    EXPECT_EQ(shared_calls, 1);
}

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
