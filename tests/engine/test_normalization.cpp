#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <ea/normalization.hpp>

namespace {

using Rows = std::vector<std::vector<double>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

EA::Matrix matrix(const Rows& rows) {
    EA::Matrix m;
    m = rows;
    return m;
}

std::vector<double> row_of(const EA::Matrix& m, unsigned int r) {
    std::vector<double> row;
    m.get_row(r, row);
    return row;
}

TEST(IndexOfMin, LowestPositionOfTheSmallest) {
    EXPECT_EQ(EA::index_of_min(std::vector<double>{}), 0u);
    EXPECT_EQ(EA::index_of_min(std::vector<double>{2}), 0u);
    EXPECT_EQ(EA::index_of_min(std::vector<double>{3, 1, 1}), 1u);
    EXPECT_EQ(EA::index_of_min(std::vector<double>{5, 4, 4, 3, 3}), 3u);
    EXPECT_EQ(EA::index_of_min(std::vector<unsigned int>{2, 0, 7, 0}), 1u);
    // Nothing is smaller than NaN, and NaN is never smaller than anything.
    EXPECT_EQ(EA::index_of_min(std::vector<double>{nan, 1}), 0u);
    EXPECT_EQ(EA::index_of_min(std::vector<double>{1, nan, 0}), 2u);
}

class Scalarize : public ::testing::Test {
protected:
    EA::Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;

    void scalarize(const Rows& reduced, const std::vector<double>& ideal) {
        EA::scalarize_objectives(matrix(reduced), ideal, extreme_objectives, scalarized_objectives_min);
    }

    std::vector<double> intercepts(const std::vector<double>& ideal) const {
        std::vector<double> xinv;
        EA::build_hyperplane_intercepts(
            EA::translated_extreme_points(extreme_objectives, scalarized_objectives_min, ideal), xinv);
        return xinv;
    }
};

// Axis 0 scores 4e10, 2, 1e10 and takes (2, 0); axis 1 scores 4, 2e10, 1e10 and takes (0, 4).
TEST_F(Scalarize, FreshMemoryTakesTheBestRowPerAxis) {
    extreme_objectives = matrix({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    scalarize({{0, 4}, {2, 0}, {1, 1}}, {0, 0});
    ASSERT_EQ(extreme_objectives.get_n_rows(), 2u);
    ASSERT_EQ(extreme_objectives.get_n_cols(), 2u);
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{2, 0}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{0, 4}));
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{2, 4}));
    EXPECT_EQ(intercepts({0, 0}), (std::vector<double>{2, 4}));
}

// The same rows shifted by the ideal point (10, 20): the values are taken in its frame and the
// rows are kept as they were given.
TEST_F(Scalarize, StoresThePointsUntranslated) {
    scalarize({{10, 24}, {12, 20}, {11, 21}}, {10, 20});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{12, 20}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{10, 24}));
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{2, 4}));
    EXPECT_EQ(intercepts({10, 20}), (std::vector<double>{2, 4}));
}

TEST_F(Scalarize, MemoryChangesOnlyOnStrictImprovement) {
    scalarize({{0, 4}, {2, 0}, {1, 1}}, {0, 0});
    // Axis 0 improves to 1 with (1, 0); axis 1's best is (1e-10, 4), exactly as good as the stored 4.
    scalarize({{1e-10, 4}, {1, 0}}, {0, 0});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{1, 0}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{0, 4}));
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{1, 4}));
}

// When the ideal point moves from (1, 1) to (0, 1), the stored (3, 1) scores 3 in the new frame,
// not the 2 it had when chosen, so (2.5, 1) replaces it; and (0, 6) scores 5 against the
// 1e10 of the stored (1, 5), now off the axis. Values kept from the old frame would keep both
// old points and give the intercepts (2, 4) measured from an ideal point that no longer holds.
TEST_F(Scalarize, StoredPointsAreScoredInTheCurrentFrame) {
    scalarize({{3, 1}, {1, 5}}, {1, 1});
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{2, 4}));
    scalarize({{2.5, 1}, {0, 6}}, {0, 1});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{2.5, 1}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{0, 6}));
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{2.5, 5}));
    EXPECT_EQ(intercepts({0, 1}), (std::vector<double>{2.5, 5}));
}

// A stored point rescored in a moved frame keeps its place against an equal candidate.
TEST_F(Scalarize, RescoredPointWinsTies) {
    scalarize({{3, 2}, {1, 5}}, {1, 2});
    EXPECT_EQ(scalarized_objectives_min[0], 2.0);
    // Axis 0: the stored (3, 2) now scores 3, and so does (3, 2.0000000001).
    scalarize({{3, 2.0000000001}, {0, 9}}, {0, 2});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{3, 2}));
    EXPECT_EQ(scalarized_objectives_min[0], 3.0);
}

// (3, 1e-15) sits exactly on axis 0 but far out; (1, 1e-9) is next to the axis and much
// nearer. The weights prefer the first (3 against 10); with values below 1e-3 counted as 0 the
// lower one on the axis wins, also against a stored point rescored with the same rule.
TEST_F(Scalarize, ToleranceLetsTheLowestPointNextToTheAxisWin) {
    EA::scalarize_objectives(matrix({{3, 1e-15}, {1, 1e-9}}), {0, 0}, extreme_objectives, scalarized_objectives_min);
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{3, 1e-15}));

    extreme_objectives = EA::Matrix();
    scalarized_objectives_min.clear();
    EA::scalarize_objectives(matrix({{3, 1e-15}, {1, 1e-9}}), {0, 0}, extreme_objectives, scalarized_objectives_min,
                             1e-3);
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{1, 1e-9}));
    EXPECT_EQ(scalarized_objectives_min[0], 1.0);

    EA::scalarize_objectives(matrix({{1, 2e-3}}), {0, 0}, extreme_objectives, scalarized_objectives_min, 1e-3);
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{1, 1e-9}));
}

TEST_F(Scalarize, MemoryOfAnotherWidthStartsAfresh) {
    scalarize({{2, 0}, {0, 4}}, {0, 0});
    scalarize({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0});
    ASSERT_EQ(extreme_objectives.get_n_rows(), 3u);
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{1, 1, 1}));
}

TEST_F(Scalarize, NaNQuotientIsIgnored) {
    scalarize({{0, nan}, {3, 0}}, {0, 0});
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{0, 0}));
    EXPECT_EQ(extreme_objectives(0, 0), 0.0);
    EXPECT_TRUE(std::isnan(extreme_objectives(0, 1)));
    EXPECT_EQ(extreme_objectives(1, 0), 0.0);
}

TEST_F(Scalarize, AxisWithoutFiniteValueKeepsTheZeroRow) {
    scalarize({{inf, inf}}, {1, 1});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{0, 0}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{0, 0}));
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{inf, inf}));
    // Without points the hyperplane stays degenerate instead of passing through -ideal.
    EXPECT_FALSE(EA::intercepts_are_usable(intercepts({1, 1})));
}

// An ideal point that has fallen to -infinity leaves the stored point no finite value; it
// then gives way to the next candidate that has one.
TEST_F(Scalarize, PointWithoutFiniteValueGivesWay) {
    scalarize({{2, 0}, {0, 4}}, {0, 0});
    scalarize({{inf, inf}}, {-inf, 0});
    EXPECT_EQ(scalarized_objectives_min, (std::vector<double>{inf, inf}));
    scalarize({{1, 1}}, {0, 0});
    EXPECT_EQ(row_of(extreme_objectives, 0), (std::vector<double>{1, 1}));
    EXPECT_EQ(row_of(extreme_objectives, 1), (std::vector<double>{1, 1}));
}

TEST(HyperplaneIntercepts, BuiltOnTheTransposeOfTheExtremePoints) {
    std::vector<double> xinv(5, 7.0);
    EA::build_hyperplane_intercepts(matrix({{1, 0.5}, {0, 2}}), xinv);
    EXPECT_EQ(xinv, (std::vector<double>{1, 4}));  // (4/3, 2) on the rows themselves

    EA::build_hyperplane_intercepts(matrix({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}), xinv);
    EXPECT_EQ(xinv, (std::vector<double>{1, 2, 3}));
}

// Column c of the transpose is extreme point c, so sum over c of E(c, r) / xinv[c] is 1 for every r.
TEST(HyperplaneIntercepts, SolveTheTransposedSystem) {
    const EA::Matrix extremes = matrix({{4, 1, 0.5}, {1, 3, 1}, {0.5, 0.25, 2}});
    std::vector<double> xinv;
    EA::build_hyperplane_intercepts(extremes, xinv);
    ASSERT_EQ(xinv.size(), 3u);
    for (unsigned int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (unsigned int c = 0; c < 3; ++c) sum += extremes(c, r) / xinv[c];
        EXPECT_NEAR(sum, 1.0, 1e-12) << "row " << r;
    }
}

TEST(HyperplaneIntercepts, ZeroPivotRaisesNoError) {
    std::vector<double> xinv;
    EA::build_hyperplane_intercepts(matrix({{1, 2}, {1, 2}}), xinv);
    ASSERT_EQ(xinv.size(), 2u);
    EXPECT_EQ(xinv[0], 0.0);
    EXPECT_FALSE(std::signbit(xinv[0]));
    EXPECT_EQ(xinv[1], 0.0);
    EXPECT_TRUE(std::signbit(xinv[1]));
}

TEST(InterceptsAreUsable, FiniteAndAboveTheThreshold) {
    EXPECT_TRUE(EA::intercepts_are_usable({1, 2}));
    EXPECT_TRUE(EA::intercepts_are_usable({2e-6}));
    EXPECT_FALSE(EA::intercepts_are_usable({}));
    EXPECT_FALSE(EA::intercepts_are_usable({1, 1e-6}));
    EXPECT_FALSE(EA::intercepts_are_usable({0.0, 1}));
    EXPECT_FALSE(EA::intercepts_are_usable({1, -0.0}));
    EXPECT_FALSE(EA::intercepts_are_usable({1, -1}));
    EXPECT_FALSE(EA::intercepts_are_usable({inf, 1}));
    EXPECT_FALSE(EA::intercepts_are_usable({1, nan}));
}

struct NadirCase {
    const char* name;
    Rows zb;
    std::vector<unsigned int> first_front;
    std::vector<double> expected;
};

class NadirIntercepts : public ::testing::TestWithParam<NadirCase> {};

TEST_P(NadirIntercepts, PerAxis) {
    const NadirCase& c = GetParam();
    EXPECT_EQ(EA::nadir_intercepts(matrix(c.zb), c.first_front), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NadirIntercepts,
    ::testing::Values(NadirCase{"FirstFront", {{1, 0}, {0, 3}, {5, 6}}, {0, 1}, {1, 3}},
                      NadirCase{"AllRowsWhereTheFrontIsFlat", {{1, 0}, {0, 1e-6}, {5, 6}}, {0, 1}, {1, 6}},
                      NadirCase{"OneWhereEverythingIsFlat", {{2, 0}, {0, 1e-7}, {5, 0}}, {0, 1}, {2, 1}},
                      NadirCase{"NaNAndInfinityNeverCount", {{nan, inf}, {0.5, nan}, {9, 4}}, {0, 1}, {0.5, 4}},
                      NadirCase{"EmptyFront", {{1, 2}, {3, 0}}, {}, {3, 2}}),
    [](const ::testing::TestParamInfo<NadirCase>& info) { return std::string(info.param.name); });

// Equal extreme rows flatten the hyperplane; the nadir of the first front stands in for it.
TEST(NadirIntercepts, ReplaceADegenerateHyperplane) {
    const EA::Matrix zb = matrix({{1, 2}, {4, 4}});
    EA::Matrix extremes;
    std::vector<double> minima;
    EA::scalarize_objectives(zb, {0, 0}, extremes, minima);
    ASSERT_EQ(row_of(extremes, 0), row_of(extremes, 1));

    std::vector<double> intercepts;
    EA::build_hyperplane_intercepts(extremes, intercepts);
    EXPECT_FALSE(EA::intercepts_are_usable(intercepts));

    const std::vector<double> nadir = EA::nadir_intercepts(zb, {0});
    EXPECT_EQ(nadir, (std::vector<double>{1, 2}));
    EXPECT_TRUE(EA::intercepts_are_usable(nadir));
}

struct NormalizeCase {
    const char* name;
    std::vector<double> intercepts;
    Rows expected;
};

class NormalizeObjectives : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeObjectives, DividesByTheIntercepts) {
    const NormalizeCase& c = GetParam();
    const EA::Matrix norm = EA::normalize_objectives(matrix({{1, 4}, {2, 0}}), c.intercepts);
    ASSERT_EQ(norm.get_n_rows(), 2u);
    ASSERT_EQ(norm.get_n_cols(), c.intercepts.size());
    for (unsigned int r = 0; r < 2; ++r) EXPECT_EQ(row_of(norm, r), c.expected[r]) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeObjectives,
    ::testing::Values(NormalizeCase{"AsManyAsColumns", {2, 4}, {{0.5, 1}, {1, 0}}},
                      NormalizeCase{"MoreInterceptsThanColumns", {2, 4, 8}, {{0.5, 1, 0}, {1, 0, 0}}},
                      NormalizeCase{"FewerInterceptsThanColumns", {0.5}, {{2}, {4}}}),
    [](const ::testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

TEST(NormalizeObjectives, ZeroInterceptPassesInfinityAndNaNThrough) {
    const EA::Matrix norm = EA::normalize_objectives(matrix({{1, 0}}), {0.0, 0.0});
    EXPECT_EQ(norm(0, 0), inf);
    EXPECT_TRUE(std::isnan(norm(0, 1)));
}

}  // namespace
