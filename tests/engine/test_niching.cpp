#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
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

// Distances of members 0..7 to their own directions (4, 5, 6 to direction 1, 7 to direction 0).
std::vector<double> own_direction_distances() { return {0, 0, 0, 0, 0.5, 0.1, 0.3, 0.2}; }

// Direction 1 has no survivor: it gets its nearest candidate (5) without a draw. Both
// directions then have one survivor and the lower, 0, is served by a draw among [7]; direction 1
// is served next by a draw among its remaining candidates [4, 6].
TEST(NicheFill, NearestFirstThenDrawn) {
    const Members assoc{0, 0, 0, 0, 1, 1, 1, 0};
    Members niche_count{1, 0};
    ScriptedRandom01 random01{{0.7, 0.6}};
    const Members to_add =
        EA::niche_fill(3, {4, 5, 6, 7}, assoc, niche_count, own_direction_distances(), 8, random01);
    EXPECT_EQ(to_add, (Members{5, 7, 6}));
    EXPECT_EQ(random01.used, 2u);
    EXPECT_EQ(niche_count, (Members{2, 2}));
}

TEST(NicheFill, NearestTieGoesToTheEarlierCandidate) {
    const Members assoc{0, 0, 0, 0, 1, 1, 1, 1};
    Members niche_count{3, 0};
    const std::vector<double> distances{0, 0, 0, 0, 0.4, 0.2, 0.2, 0.2};
    auto random01 = no_draws();
    EXPECT_EQ(EA::niche_fill(1, {4, 6, 5, 7}, assoc, niche_count, distances, 8, random01), (Members{6}));
}

// Directions 0 and 1 have no candidate: they take no part, however few survivors they have,
// and keep their counts. Direction 2 draws twice; taking out 4 leaves [3, 2] in order, so the
// second draw 0 takes 3.
TEST(NicheFill, DirectionsWithoutCandidatesNeitherDrawNorChange) {
    const Members assoc{0, 1, 2, 2, 2};
    Members niche_count{0, 0, 1};
    const std::vector<double> distances(5, 0.0);
    ScriptedRandom01 random01{{0.0, 0.0}};
    EXPECT_EQ(EA::niche_fill(2, {4, 3, 2}, assoc, niche_count, distances, 5, random01), (Members{4, 3}));
    EXPECT_EQ(niche_count, (Members{0, 0, 3}));
}

// With NicheTieBreak::random one draw chooses among the directions of equal smallest count
// that still have candidates (direction 3 has none), in ascending order of direction; then the
// chosen direction takes its nearest candidate (count 0, no draw) or draws one.
struct TieCase {
    const char* name;
    Members niche_count;
    std::vector<double> draws;
    Members to_add;
};

class NicheFillRandomTies : public ::testing::TestWithParam<TieCase> {};

TEST_P(NicheFillRandomTies, DrawTheDirectionAmongThoseOfTheSmallestCount) {
    const TieCase& c = GetParam();
    // Direction 0: member 0; direction 1: members 1 and 2 (2 nearer); direction 2: member 3.
    const Members assoc{0, 1, 1, 2};
    const std::vector<double> distances{0.0, 0.5, 0.1, 0.0};
    Members niche_count = c.niche_count;
    ScriptedRandom01 random01{c.draws};
    EXPECT_EQ(EA::niche_fill(1, {0, 1, 2, 3}, assoc, niche_count, distances, 4, random01, EA::NicheTieBreak::random),
              c.to_add);
    EXPECT_EQ(random01.used, c.draws.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NicheFillRandomTies,
    ::testing::Values(TieCase{"FirstOfTwo", {2, 1, 1, 1}, {0.4, 0.9}, {2}},
                      TieCase{"SecondOfTwo", {2, 1, 1, 1}, {0.6, 0.0}, {3}},
                      TieCase{"NoSurvivorTakesTheNearest", {0, 0, 0, 0}, {0.5}, {2}},
                      TieCase{"LastOfThree", {0, 0, 0, 0}, {0.99}, {3}},
                      TieCase{"AloneStillDraws", {5, 5, 1, 0}, {0.7, 0.0}, {3}}),
    [](const ::testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

TEST(NicheFill, NothingToAddDrawsNothing) {
    Members niche_count{0};
    auto random01 = no_draws();
    EXPECT_TRUE(EA::niche_fill(0, {1, 2}, Members{0, 0, 0}, niche_count, std::vector<double>(3, 0.0), 3, random01).empty());
    EXPECT_EQ(niche_count, (Members{0}));
}

TEST(NicheFill, RunningOutOfCandidatesIsAnError) {
    const Members assoc{0, 1};
    const std::vector<double> distances(2, 0.0);
    Members niche_count{1, 1};
    ScriptedRandom01 random01{{0.0, 0.0}};
    EXPECT_THROW(EA::niche_fill(3, {0, 1}, assoc, niche_count, distances, 2, random01), std::runtime_error);

    // A member associated with no direction that exists can never be served.
    Members two{0, 0};
    try {
        EA::niche_fill(1, {1}, Members{0, 7}, two, distances, 2, random01);
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "niche_fill: no reference direction has a candidate left in the last front");
    }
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
    const Members to_add =
        EA::niche_fill(2, fronts[n_whole], assoc, niche_count, distance_ref_vector, 12, random01);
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

// The niching as it was written when it kept the whole table of distances and searched the
// last front anew in every pass; the selections must not change.
namespace reference_copy {

std::vector<unsigned int> niche_fill(unsigned int n_to_add, std::vector<unsigned int> last_front,
                                     const std::vector<unsigned int>& associated_ref_vector,
                                     std::vector<unsigned int>& niche_count, const EA::Matrix& distances,
                                     unsigned int N_chromosomes, const std::function<double()>& random01) {
    const unsigned int retired_count = 10u * N_chromosomes;
    std::vector<unsigned int> to_add;
    std::vector<unsigned int> min_vec_neighbors;
    while (to_add.size() < n_to_add) {
        if (last_front.empty()) throw std::runtime_error("ran out");
        const unsigned int min_niche_index = EA::index_of_min(niche_count);
        min_vec_neighbors.clear();
        for (unsigned int member : last_front)
            if (associated_ref_vector[member] == min_niche_index) min_vec_neighbors.push_back(member);
        if (min_vec_neighbors.empty()) {
            if (niche_count[min_niche_index] == retired_count) throw std::runtime_error("stuck");
            niche_count[min_niche_index] = retired_count;
            continue;
        }
        unsigned int to_add_index = min_vec_neighbors[0];
        if (niche_count[min_niche_index] == 0) {
            for (unsigned int member : min_vec_neighbors)
                if (distances(member, min_niche_index) < distances(to_add_index, min_niche_index))
                    to_add_index = member;
        } else {
            to_add_index = min_vec_neighbors[EA::draw_position(
                random01(), static_cast<unsigned int>(min_vec_neighbors.size()))];
        }
        to_add.push_back(to_add_index);
        last_front.erase(std::find(last_front.begin(), last_front.end(), to_add_index));
        niche_count[min_niche_index] += 1;
    }
    return to_add;
}

}  // namespace reference_copy

// Random generations whose objectives sit on a coarse grid (so that ties, duplicates, zeros and
// members on the rays are common), random fronts and survivor counts: the association without
// the table and the niching over per-direction candidate lists choose the same members with
// the same draws as the reference copy.
TEST(NichingSelection, SameChoicesAsTheTableAndTheLinearSearch) {
    std::mt19937 engine(7);
    const auto uniform = [&engine](unsigned int n) { return static_cast<unsigned int>(engine() % n); };
    for (int trial = 0; trial < 300; ++trial) {
        const unsigned int M = 2 + uniform(3);
        const unsigned int N = 1 + uniform(60);
        const EA::Matrix directions =
            EA::generate_referenceVectors(static_cast<int>(M), 1 + static_cast<int>(uniform(5)));
        EA::Matrix norm(N, M);
        for (unsigned int i = 0; i < N; ++i)
            for (unsigned int k = 0; k < M; ++k) norm(i, k) = uniform(4) == 0 ? 0.0 : 0.25 * uniform(6);
        if (N > 1) norm.set_row(N - 1, [&] { std::vector<double> r; norm.get_row(0, r); return r; }());

        Members assoc, counts, assoc_table, counts_table;
        std::vector<double> own, own_table;
        EA::Matrix distances;
        EA::associate_to_references(norm, directions, assoc, own, counts);
        EA::associate_to_references(norm, directions, assoc_table, own_table, counts_table, distances);
        ASSERT_EQ(assoc, assoc_table);
        ASSERT_EQ(counts, counts_table);
        for (unsigned int i = 0; i < N; ++i) ASSERT_EQ(own[i], distances(i, assoc[i]));

        Members last_front(N);
        for (unsigned int i = 0; i < N; ++i) last_front[i] = i;
        std::shuffle(last_front.begin(), last_front.end(), engine);
        last_front.resize(1 + uniform(N));
        Members survivors(directions.get_n_rows());
        for (unsigned int& c : survivors) c = uniform(3) == 0 ? 0 : uniform(4);
        const unsigned int n_to_add = uniform(static_cast<unsigned int>(last_front.size()) + 1);

        std::vector<double> draws(4 * N + 8);
        for (double& d : draws) d = std::uniform_real_distribution<double>(0.0, 1.0)(engine);
        std::size_t used = 0, used_reference = 0;
        Members niche_count = survivors, niche_count_reference = survivors;
        const Members chosen = EA::niche_fill(n_to_add, last_front, assoc, niche_count, own, N,
                                              [&] { return draws[used++]; });
        const Members chosen_reference =
            reference_copy::niche_fill(n_to_add, last_front, assoc, niche_count_reference, distances, N,
                                       [&] { return draws[used_reference++]; });
        ASSERT_EQ(chosen, chosen_reference) << "trial " << trial;
        ASSERT_EQ(used, used_reference) << "trial " << trial;
        // The copy retired the directions without candidates with the count 10 * N; they now
        // keep theirs.
        for (std::size_t d = 0; d < niche_count.size(); ++d)
            if (niche_count_reference[d] != 10 * N) {
                ASSERT_EQ(niche_count[d], niche_count_reference[d]) << d;
            }
    }
}
