#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <ea/niching.hpp>
#include <ea/reference_directions.hpp>

namespace {

using Rows = std::vector<std::vector<double>>;
using Fronts = std::vector<std::vector<unsigned int>>;
using Members = std::vector<unsigned int>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

EA::Matrix matrix(const Rows& rows) {
    EA::Matrix m;
    m = rows;
    return m;
}

// Hands out the listed draws in order; a draw beyond the list fails the test.
struct ScriptedRandom01 {
    std::vector<double> draws;
    std::size_t used = 0;

    double operator()() {
        if (used == draws.size()) {
            ADD_FAILURE() << "more draws than the " << draws.size() << " scripted";
            return 0.0;
        }
        return draws[used++];
    }
};

ScriptedRandom01 no_draws() { return ScriptedRandom01{}; }

TEST(DrawPosition, FloorOfTheScaledDraw) {
    EXPECT_EQ(EA::draw_position(0.0, 5), 0u);
    EXPECT_EQ(EA::draw_position(0.2, 5), 1u);
    EXPECT_EQ(EA::draw_position(0.99, 5), 4u);
    EXPECT_EQ(EA::draw_position(0.5, 1), 0u);
    // A position that is not below the size becomes 0.
    EXPECT_EQ(EA::draw_position(1.0, 5), 0u);
    EXPECT_EQ(EA::draw_position(0.5, 0), 0u);
    EXPECT_EQ(EA::draw_position(-0.5, 5), 0u);
    EXPECT_EQ(EA::draw_position(nan, 5), 0u);
}

struct Association {
    Members associated_ref_vector{9, 9, 9, 9};
    std::vector<double> distance_ref_vector{9, 9};
    Members niche_count{9, 9, 9, 9, 9};
    EA::Matrix distances{1, 1};

    Association(const Rows& norm_objectives, const Rows& reference_vectors) {
        EA::associate_to_references(matrix(norm_objectives), matrix(reference_vectors), associated_ref_vector,
                                    distance_ref_vector, niche_count, distances);
    }
};

TEST(AssociateToReferences, PerpendicularDistanceToEveryRay) {
    const Rows directions{{0, 1}, {0.5, 0.5}, {1, 0}};
    const Association a({{1, 0}, {0, 2}, {1, 1}, {2, 0.5}}, directions);

    EXPECT_EQ(a.associated_ref_vector, (Members{2, 0, 1, 2}));
    EXPECT_EQ(a.niche_count, (Members{1, 1, 2}));
    ASSERT_EQ(a.distances.get_n_rows(), 4u);
    ASSERT_EQ(a.distances.get_n_cols(), 3u);
    EXPECT_DOUBLE_EQ(a.distances(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(a.distances(0, 1), std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(a.distances(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(a.distances(3, 0), 2.0);
    EXPECT_DOUBLE_EQ(a.distances(3, 1), 1.5 / std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(a.distances(3, 2), 0.5);
    ASSERT_EQ(a.distance_ref_vector.size(), 4u);
    EXPECT_DOUBLE_EQ(a.distance_ref_vector[1], 0.0);
    EXPECT_DOUBLE_EQ(a.distance_ref_vector[3], 0.5);
}

struct AssociationCase {
    const char* name;
    Rows norm_objectives;
    Rows reference_vectors;
    unsigned int direction;
    double distance;  // NaN when the nearest distance is NaN
};

class AssociateToReferencesCases : public ::testing::TestWithParam<AssociationCase> {};

TEST_P(AssociateToReferencesCases, NearestDirection) {
    const AssociationCase& c = GetParam();
    const Association a(c.norm_objectives, c.reference_vectors);
    EXPECT_EQ(a.associated_ref_vector[0], c.direction);
    if (std::isnan(c.distance)) {
        EXPECT_TRUE(std::isnan(a.distance_ref_vector[0]));
    } else {
        EXPECT_DOUBLE_EQ(a.distance_ref_vector[0], c.distance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssociateToReferencesCases,
    ::testing::Values(AssociationCase{"TieGoesToTheLowerRow", {{1, 1}}, {{1, 0}, {0, 1}}, 0, 1.0},
                      AssociationCase{"LaterNaNDoesNotReplace", {{1, 0.5}}, {{1, 0}, {0, 0}, {0, 1}}, 0, 0.5},
                      AssociationCase{"FirstNaNIsNeverReplaced", {{1, 0.5}}, {{0, 0}, {1, 0}, {0, 1}}, 0, nan},
                      AssociationCase{"UnnormalisedDirections", {{3, 0.5}}, {{0, 4}, {2, 0}}, 1, 0.5},
                      // Only the two leading objectives are compared with two-wide directions.
                      AssociationCase{"WiderObjectives", {{1, 2, 7}, {5, 5, 5}}, {{1, 0}, {0, 1}}, 1, 1.0},
                      // Unit vectors of the full rows, compared over the two objectives.
                      AssociationCase{"WiderDirections", {{1, 2}, {0.1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, 1.0}),
    [](const ::testing::TestParamInfo<AssociationCase>& info) { return std::string(info.param.name); });

TEST(AssociateToReferences, NoDirectionsIsAnError) {
    EA::Matrix none;
    Members assoc, niche_count;
    std::vector<double> dist;
    EA::Matrix distances;
    EXPECT_THROW(EA::associate_to_references(matrix({{1, 2}}), none, assoc, dist, niche_count, distances),
                 std::runtime_error);
}

TEST(CountWholeFronts, LeadingFrontsThatFit) {
    const Fronts fronts{{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10, 11}};
    EXPECT_EQ(EA::count_whole_fronts(fronts, 9), 2u);
    EXPECT_EQ(EA::count_whole_fronts(fronts, 7), 2u);
    EXPECT_EQ(EA::count_whole_fronts(fronts, 12), 3u);
    EXPECT_EQ(EA::count_whole_fronts(fronts, 100), 3u);
    EXPECT_EQ(EA::count_whole_fronts(fronts, 2), 0u);
    EXPECT_EQ(EA::count_whole_fronts(Fronts{{}}, 0), 1u);
    EXPECT_EQ(EA::count_whole_fronts(Fronts{}, 5), 0u);
}

TEST(SurvivorNicheCounts, CountOnlyTheWholeFronts) {
    const Fronts fronts{{0, 1}, {2}, {3, 4}};
    const Members assoc{0, 1, 1, 0, 2};
    EXPECT_EQ(EA::survivor_niche_counts(fronts, 2, assoc, 3), (Members{1, 2, 0}));
    EXPECT_EQ(EA::survivor_niche_counts(fronts, 0, assoc, 3), (Members{0, 0, 0}));
}

// Distances of members 0..7 to directions 0 and 1.
EA::Matrix two_direction_distances() {
    return matrix({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.9, 0.5}, {0.9, 0.1}, {0.9, 0.3}, {0.2, 0.9}});
}

// Direction 1 has no survivor: it gets its nearest candidate (5) without a draw. Both
// directions then have one survivor and the lower, 0, is served by a draw among [7]; direction 1
// is served next by a draw among its remaining candidates [4, 6].
TEST(NicheFill, NearestFirstThenDrawn) {
    const Members assoc{0, 0, 0, 0, 1, 1, 1, 0};
    Members niche_count{1, 0};
    ScriptedRandom01 random01{{0.7, 0.6}};
    const Members to_add =
        EA::niche_fill(3, {4, 5, 6, 7}, assoc, niche_count, two_direction_distances(), 8, random01);
    EXPECT_EQ(to_add, (Members{5, 7, 6}));
    EXPECT_EQ(random01.used, 2u);
    EXPECT_EQ(niche_count, (Members{2, 2}));
}

TEST(NicheFill, NearestTieGoesToTheEarlierCandidate) {
    const Members assoc{0, 0, 0, 0, 1, 1, 1, 1};
    Members niche_count{3, 0};
    const EA::Matrix distances = matrix({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0.4}, {0, 0.2}, {0, 0.2}, {0, 0.2}});
    auto random01 = no_draws();
    EXPECT_EQ(EA::niche_fill(1, {4, 6, 5, 7}, assoc, niche_count, distances, 8, random01), (Members{6}));
}

// Directions 0 and 1 have no candidate: each is retired with 10 * 5 in a pass of its own. Then
// direction 2 draws twice; taking out 4 leaves [3, 2] in order, so the second draw 0 takes 3.
TEST(NicheFill, DirectionsWithoutCandidatesAreRetired) {
    const Members assoc{0, 1, 2, 2, 2};
    Members niche_count{0, 0, 1};
    const EA::Matrix distances(5, 3);
    ScriptedRandom01 random01{{0.0, 0.0}};
    EXPECT_EQ(EA::niche_fill(2, {4, 3, 2}, assoc, niche_count, distances, 5, random01), (Members{4, 3}));
    EXPECT_EQ(niche_count, (Members{50, 50, 3}));
}

TEST(NicheFill, NothingToAddDrawsNothing) {
    Members niche_count{0};
    auto random01 = no_draws();
    EXPECT_TRUE(EA::niche_fill(0, {1, 2}, Members{0, 0, 0}, niche_count, EA::Matrix(3, 1), 3, random01).empty());
    EXPECT_EQ(niche_count, (Members{0}));
}

TEST(NicheFill, RunningOutOfCandidatesIsAnError) {
    const Members assoc{0, 1};
    const EA::Matrix distances(2, 2);
    Members niche_count{1, 1};
    ScriptedRandom01 random01{{0.0, 0.0}};
    EXPECT_THROW(EA::niche_fill(3, {0, 1}, assoc, niche_count, distances, 2, random01), std::runtime_error);

    // With no chromosomes the retired count is 0, so retiring would never end.
    Members stuck{0, 0};
    EXPECT_THROW(EA::niche_fill(1, {1}, assoc, stuck, distances, 0, random01), std::runtime_error);
}

// Population 9 from fronts of 3, 4 and 5: two whole fronts, then two members of the third.
// Among the survivors direction 2 (along the first axis) has nobody, so it first takes its
// nearest candidate 8, then a draw among its other candidates [7, 11].
TEST(NichingSelection, FrontsOfThreeFourAndFiveWithPopulationNine) {
    const Rows norm_objectives{{0.1, 2}, {0.2, 3},   {1, 1},   {2, 2.1}, {0, 1},   {1.5, 1.4},
                               {0.3, 4}, {2, 0.3},   {1, 0.1}, {0.1, 1}, {1, 1.1}, {3, 0.2}};
    const Fronts fronts{{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10, 11}};
    const EA::Matrix directions = EA::generate_referenceVectors(2, 2);  // (0, 1), (0.5, 0.5), (1, 0)
    const unsigned int population = 9;

    Members assoc, niche_count;
    std::vector<double> distance_ref_vector;
    EA::Matrix distances;
    EA::associate_to_references(matrix(norm_objectives), directions, assoc, distance_ref_vector, niche_count,
                                distances);
    ASSERT_EQ(assoc, (Members{0, 0, 1, 1, 0, 1, 0, 2, 2, 0, 1, 2}));
    EXPECT_EQ(niche_count, (Members{5, 4, 3}));

    const unsigned int n_whole = EA::count_whole_fronts(fronts, population);
    ASSERT_EQ(n_whole, 2u);
    niche_count = EA::survivor_niche_counts(fronts, n_whole, assoc, directions.get_n_rows());
    EXPECT_EQ(niche_count, (Members{4, 3, 0}));

    ScriptedRandom01 random01{{0.9}};
    const Members to_add = EA::niche_fill(2, fronts[n_whole], assoc, niche_count, distances, 12, random01);
    EXPECT_EQ(to_add, (Members{8, 11}));
    EXPECT_EQ(random01.used, 1u);
    EXPECT_EQ(niche_count, (Members{4, 3, 2}));
}

TEST(RandomFill, RemovesEachDrawnPosition) {
    ScriptedRandom01 random01{{0.5, 0.0, 0.99}};
    EXPECT_EQ(EA::random_fill(3, {10, 11, 12, 13}, random01), (Members{12, 10, 13}));
    EXPECT_EQ(random01.used, 3u);
}

TEST(RandomFill, DrawsASequenceWithoutRepetition) {
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const Members last_front{20, 3, 17, 8, 11, 5, 14, 2};
    for (unsigned int n = 0; n <= last_front.size(); ++n) {
        Members to_add = EA::random_fill(n, last_front, [&] { return uniform(engine); });
        ASSERT_EQ(to_add.size(), n);
        std::sort(to_add.begin(), to_add.end());
        EXPECT_EQ(std::adjacent_find(to_add.begin(), to_add.end()), to_add.end());
        for (unsigned int m : to_add) EXPECT_NE(std::find(last_front.begin(), last_front.end(), m), last_front.end());
    }
}

TEST(RandomFill, RunningOutOfCandidatesIsAnError) {
    ScriptedRandom01 random01{{0.0, 0.0}};
    EXPECT_THROW(EA::random_fill(3, {4, 5}, random01), std::runtime_error);
}

}  // namespace
