#include <ea/random.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

}  // namespace
