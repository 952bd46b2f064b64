#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <ea/genetic.hpp>
#include <ea/normalization.hpp>
#include <ea/pareto.hpp>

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

// ---- the unit-free normalisation -----------------------------------------------------

// A generation's reduced objectives and its first front, as the selection hands them over.
struct Generation {
    Rows rows;
    std::vector<unsigned int> first_front;
};

Generation generation_of(const Rows& rows) {
    const auto fronts = EA::non_dominated_fronts(static_cast<unsigned int>(rows.size()),
                                                 [&rows](unsigned int i) -> const std::vector<double>& { return rows[i]; });
    return {rows, fronts[0]};
}

// The memory of one run of the selection.
struct UnitFreeRun {
    EA::ObjectiveRange range;
    EA::Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;

    EA::Matrix normalize(const Generation& g, double relative_tolerance = 0.03) {
        return EA::unit_free_normalized_objectives(matrix(g.rows), g.first_front, range, extreme_objectives,
                                                   scalarized_objectives_min, relative_tolerance);
    }
};

constexpr double pi = 3.14159265358979323846;

// A front of unequal scales (a plane through (1, 0, 0), (0, 1000, 0), (0, 0, 1e-3)) with
// dominated members behind it.
Rows unequal_scales(double shift) {
    Rows rows;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; i + j <= 4; ++j) {
            const double a = i / 4.0, b = j / 4.0, c = 1.0 - a - b;
            rows.push_back({a + shift, 1000.0 * b + shift, 1e-3 * c + shift});
            rows.push_back({1.3 * a + 0.2, 1300.0 * b + 150.0, 1.3e-3 * c + 2e-4});
        }
    return rows;
}

// A curve as front, as in DTLZ5: (cos t / sqrt 2, cos t / sqrt 2, sin t) times 1 + g.
Rows curve(double g) {
    Rows rows;
    for (int i = 0; i <= 12; ++i) {
        const double t = pi / 2.0 * i / 12.0;
        rows.push_back({(1 + g) * std::cos(t) / std::sqrt(2.0), (1 + g) * std::cos(t) / std::sqrt(2.0),
                        (1 + g) * std::sin(t)});
        rows.push_back({1.2 * std::cos(t), 1.1 * std::cos(t), 1.3 * std::sin(t) + 0.1});
    }
    return rows;
}

// A front in four patches, as in DTLZ7: f1 and f2 free, f3 = (1 + g) (3 - sum f (1 + sin 3 pi f) / (1 + g)).
Rows patches(double g) {
    const double cuts[] = {0.0, 0.1, 0.2, 0.24, 0.63, 0.7, 0.78, 0.859};
    Rows rows;
    for (double a : cuts)
        for (double b : cuts) {
            const double h = 3.0 - (a * (1 + std::sin(3 * pi * a)) + b * (1 + std::sin(3 * pi * b))) / (1 + g);
            rows.push_back({a, b, (1 + g) * h});
        }
    return rows;
}

struct Transform {
    const char* name;
    std::vector<double> factors;  // objective m is multiplied by factors[m] ...
    std::vector<int> order;       // ... and handed over at the position where order lists it
};

Rows transformed(const Rows& rows, const Transform& t) {
    Rows out;
    for (const auto& row : rows) {
        std::vector<double> r(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto m = static_cast<std::size_t>(t.order[i]);
            r[i] = row[m] * t.factors[m];
        }
        out.push_back(r);
    }
    return out;
}

// Three selections of a run (the front moves closer between them), untransformed and
// transformed: the normalised values must be the same, position by position, and the same
// members must be extreme points.
TEST(UnitFreeNormalization, IndependentOfTheUnitsAndOrderOfTheObjectives) {
    const std::vector<Transform> transforms = {
        {"factors 1e-4, 1, 1e4", {1e-4, 1, 1e4}, {0, 1, 2}},
        {"factors 1e4, 3e-4, 0.25", {1e4, 3e-4, 0.25}, {0, 1, 2}},
        {"f1 and f2 swapped", {1, 1, 1}, {1, 0, 2}},
        {"reversed and scaled", {1e-4, 7, 1e4}, {2, 1, 0}},
        {"rotated", {1, 1, 1}, {1, 2, 0}},
    };
    const std::vector<std::pair<const char*, std::vector<Rows>>> runs = {
        {"unequal scales", {unequal_scales(0.3), unequal_scales(0.1), unequal_scales(0.0)}},
        {"curve", {curve(0.5), curve(0.2), curve(0.0)}},
        {"patches", {patches(2.0), patches(1.5), patches(1.0)}},
    };
    for (const auto& [run_name, selections] : runs)
        for (const Transform& t : transforms) {
            SCOPED_TRACE(std::string(run_name) + ", " + t.name);
            UnitFreeRun plain, other;
            for (const Rows& rows : selections) {
                const EA::Matrix expected = plain.normalize(generation_of(rows));
                const EA::Matrix got = other.normalize(generation_of(transformed(rows, t)));
                for (unsigned int r = 0; r < expected.get_n_rows(); ++r)
                    for (unsigned int i = 0; i < 3; ++i) {
                        const double want = expected(r, static_cast<unsigned int>(t.order[i]));
                        EXPECT_NEAR(got(r, i), want, 1e-9 * (1.0 + std::fabs(want))) << "row " << r << " column " << i;
                    }
            }
        }
}

struct InterceptCase {
    const char* name;
    Rows extreme_points;
    std::vector<double> worst;
    Rows zb;
    std::vector<unsigned int> first_front;
    std::vector<double> expected;
};

class BoundedIntercepts : public ::testing::TestWithParam<InterceptCase> {};

TEST_P(BoundedIntercepts, PerAxis) {
    const InterceptCase& c = GetParam();
    const std::vector<double> got = EA::bounded_intercepts(matrix(c.extreme_points), c.worst, matrix(c.zb), c.first_front);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-12) << "axis " << k;
}

const Rows kFront = {{1, 0, 0.5}, {0, 3, 0.5}, {0.5, 0.5, 2}, {4, 5, 6}};

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedIntercepts,
    ::testing::Values(
        InterceptCase{"PlaneWithinTheWorstPoint", {{2, 0, 0}, {0, 4, 0}, {0, 0, 1}}, {5, 5, 5}, kFront, {0, 1, 2},
                      {2, 4, 1}},
        // The plane through the rows themselves, not through the columns: (4/3, 2), not (1, 4).
        InterceptCase{"PlaneThroughTheRows", {{1, 0.5}, {0, 2}}, {5, 5}, {{1, 2}}, {0}, {4.0 / 3.0, 2}},
        // Points that are extreme on no front stretch the plane (its f1 intercept is 9.5):
        // the nadir may not lie beyond the worst point seen.
        InterceptCase{"StretchedPlaneIsBounded", {{0.95, 0.9, 0}, {0, 1, 0}, {0, 0, 1}}, {1.5, 5, 5}, kFront,
                      {0, 1, 2}, {1.5, 1, 1}},
        // A curve as front: two axes share their extreme point, the points span no plane.
        InterceptCase{"NoPlaneTakesTheFirstFrontsNadir", {{0.7, 0.7, 0}, {0.7, 0.7, 0}, {0, 0, 1}}, {5, 5, 5}, kFront,
                      {0, 1, 2}, {1, 3, 2}},
        InterceptCase{"AxisWithoutPoint", {{2, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {5, 5, 5}, kFront, {0, 1, 2}, {1, 3, 2}},
        // A zero leading pivot: the factorisation does not pivot, and the first front stands in.
        InterceptCase{"ZeroPivot", {{0, 1}, {1, 0}}, {5, 5}, {{0.5, 0.25}, {0.25, 0.5}}, {0, 1}, {0.5, 0.5}},
        // The worst point flattens an axis to nothing: the worst of all rows, then 1.
        InterceptCase{"FlatAxisTakesTheWorstOfAllRows", {{2, 0, 0}, {0, 4, 0}, {0, 0, 1}}, {5, 5, 0}, kFront,
                      {0, 1, 2}, {2, 4, 6}},
        InterceptCase{"FlatEverywhereTakesOne", {{2, 0}, {0, 4}}, {5, 0}, {{1, 0}, {0, 0}}, {0, 1}, {2, 1}}),
    [](const ::testing::TestParamInfo<InterceptCase>& info) { return std::string(info.param.name); });

// On the front in patches the extreme points do not span the front: the classic plane cuts the
// f1 and f2 axes far beyond its extent (0.859). Bounded by the worst point seen, the f1 and f2
// intercepts lie at the front's extent, so the largest normalised f1 is 1.
TEST(UnitFreeNormalization, PatchesKeepTheirExtent) {
    UnitFreeRun run;
    const EA::Matrix norm = run.normalize(generation_of(patches(1.0)));
    double largest_f1 = 0.0, largest_f2 = 0.0;
    for (unsigned int r = 0; r < norm.get_n_rows(); ++r) {
        largest_f1 = std::max(largest_f1, norm(r, 0));
        largest_f2 = std::max(largest_f2, norm(r, 1));
    }
    EXPECT_NEAR(largest_f1, 1.0, 1e-12);
    EXPECT_NEAR(largest_f2, 1.0, 1e-12);
}

// The range seen bounds the frame: a later generation nearer the front keeps the worst point
// of the first one, and a memory of another width starts afresh, without a nadir estimate.
TEST(UnitFreeNormalization, RememberTheFiniteRangeSeen) {
    EA::ObjectiveRange range;
    EA::widen_objective_range(matrix({{1, 5}, {3, 2}}), range);
    range.nadir = {3, 5};
    EA::widen_objective_range(matrix({{2, 1}}), range);
    EXPECT_EQ(range.best, (std::vector<double>{1, 1}));
    EXPECT_EQ(range.worst, (std::vector<double>{3, 5}));
    EXPECT_EQ(range.nadir, (std::vector<double>{3, 5}));
    EA::widen_objective_range(matrix({{1, 2, 3}}), range);
    EXPECT_EQ(range.best, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(range.worst, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(range.nadir.empty());
}

// The tolerance keeps the scale of the last selection's nadir estimate. First selection: a
// stray member (0, 3), exactly on the f2 axis, widens the first front to f2 = 3, so that
// (0.5, 0.024) lies within 3 % of the f1 axis and becomes its extreme point; the plane through
// it and (0.012, 1) puts the nadir near (0.51, 1.02). Second selection: the front reaches
// f2 = 0.6 only. Scaled by that extent, 0.024 would lie outside the tolerance and (1.6, 0),
// exactly on the axis but three times as far out, would replace the remembered point.
TEST(UnitFreeNormalization, RememberedExtremePointOutlivesANarrowerFront) {
    UnitFreeRun run;
    run.normalize(generation_of({{0.5, 0.024}, {1.6, 0}, {0.012, 1}, {0, 3}}));
    ASSERT_EQ(row_of(run.extreme_objectives, 0), (std::vector<double>{0.5, 0.024}));
    ASSERT_EQ(run.range.nadir.size(), 2u);
    EXPECT_NEAR(run.range.nadir[0], 0.512, 1e-3);
    EXPECT_NEAR(run.range.nadir[1], 1.024, 1e-3);

    const EA::Matrix norm = run.normalize(generation_of({{1.6, 0}, {0.3, 0.5}, {0.1, 0.6}}));
    EXPECT_EQ(row_of(run.extreme_objectives, 0), (std::vector<double>{0.5, 0.024}));
    EXPECT_NEAR(norm(0, 0), 1.6 / 0.512, 1e-2);
}

// Where the extreme points span no plane the first front's nadir stands in, measured against
// the first front's own extent: after a selection that put the nadir at (1, 1), a front that
// has shrunk to f2 of 2e-9 gets the nadir (1, 2e-9), so that the niching still tells its
// members apart on f2 (DTLZ4 crowds its members onto the axes like this, and collapses onto
// one in far more runs otherwise). Against the last nadir estimate 2e-9 would count as a flat
// axis and f2 would keep the scale 1.
TEST(UnitFreeNormalization, FallbacksFollowAFrontThatShrankOnAnAxis) {
    UnitFreeRun run;
    run.range = {{0, 0}, {1, 1}, {1, 1}};
    const EA::Matrix norm = run.normalize(generation_of({{1, 1e-9}, {0.5, 2e-9}}));
    ASSERT_EQ(row_of(run.extreme_objectives, 0), row_of(run.extreme_objectives, 1));
    ASSERT_EQ(run.range.nadir.size(), 2u);
    EXPECT_DOUBLE_EQ(run.range.nadir[0], 1.0);
    EXPECT_DOUBLE_EQ(run.range.nadir[1], 2e-9);
    EXPECT_DOUBLE_EQ(norm(1, 1), 1.0);
}

// Among the members within the tolerance of an axis the one with the smallest sum of its
// values stands for the axis, so the plane through the extreme points lies as low as they
// allow. On the quarter circle (0.9998, 0.02) is lower on f1 than (1, 0) but brings 0.02 of
// f2: taken, it would put both intercepts near 1.02 instead of 1. On the line f1 + f2 = 1 the
// members (1.2, 0) and (0, 1.2) exactly on the axes lie farther from the front than
// (0.98, 0.02) and (0.02, 0.98).
TEST(UnitFreeNormalization, ExtremePointsGiveTheLowestPlane) {
    struct Case {
        const char* name;
        Rows rows;
        std::vector<double> extreme_of_f1;
        std::vector<double> nadir;
    };
    const double c = std::sqrt(1.0 - 0.02 * 0.02);
    const Case cases[] = {
        {"curve", {{1, 0}, {c, 0.02}, {0.02, c}, {0, 1}, {0.8, 0.6}}, {1, 0}, {1, 1}},
        {"line", {{1.2, 0}, {0.98, 0.02}, {0.02, 0.98}, {0, 1.2}, {0.5, 0.5}}, {0.98, 0.02}, {1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UnitFreeRun run;
        run.normalize(generation_of(k.rows));
        EXPECT_EQ(row_of(run.extreme_objectives, 0), k.extreme_of_f1);
        ASSERT_EQ(run.range.nadir.size(), 2u);
        EXPECT_NEAR(run.range.nadir[0], k.nadir[0], 1e-9);
        EXPECT_NEAR(run.range.nadir[1], k.nadir[1], 1e-9);
    }
}

// Members with NaN or infinite objectives (penalties, failed evaluations), in the first front
// or behind it, change neither the frame nor the memory: the other members are normalised
// exactly as without them.
TEST(UnitFreeNormalization, NonFiniteObjectivesNeverDecideTheFrame) {
    const Generation clean = generation_of(curve(0.1));
    const Rows faults = {{nan, 0.0, 0.0}, {-inf, 0.1, 0.1}, {inf, inf, inf}, {0.0, 1e300 * 1e300, 0.0}, {0.0, 0.0, -inf}};
    // The faulty members stand first, all of them in the first front.
    Generation spoiled;
    for (unsigned int f = 0; f < faults.size(); ++f) {
        spoiled.rows.push_back(faults[f]);
        spoiled.first_front.push_back(f);
    }
    for (unsigned int r = 0; r < clean.rows.size(); ++r) spoiled.rows.push_back(clean.rows[r]);
    for (unsigned int member : clean.first_front) spoiled.first_front.push_back(member + 5);

    UnitFreeRun plain, with_faults;
    for (int selection = 0; selection < 2; ++selection) {
        const EA::Matrix expected = plain.normalize(clean);
        const EA::Matrix got = with_faults.normalize(spoiled);
        ASSERT_EQ(got.get_n_rows(), spoiled.rows.size());
        for (unsigned int r = 0; r < clean.rows.size(); ++r)
            EXPECT_EQ(row_of(got, r + 5), row_of(expected, r)) << "row " << r;
        EXPECT_EQ(with_faults.range.best, plain.range.best);
        EXPECT_EQ(with_faults.range.worst, plain.range.worst);
        EXPECT_EQ(with_faults.scalarized_objectives_min, plain.scalarized_objectives_min);
    }
}

// (3, 1e-15) lies exactly on axis 0 but far out, (1, 1e-9) next to the axis and lower. With
// the tolerance relative to the first front's extent the lower one becomes the extreme point
// in any units, where the absolute extreme_point_tolerance of 1e-3 would fail at 1e-4 times
// the units of f1 and f2 (its f2 of 1e-13 would lie within, but so would everything else).
TEST(UnitFreeNormalization, RelativeToleranceLetsTheLowestPointNextToTheAxisWin) {
    for (double unit : {1e-4, 1.0, 1e4}) {
        SCOPED_TRACE(unit);
        UnitFreeRun run;
        run.normalize(generation_of({{3 * unit, 1e-15 * unit}, {1 * unit, 1e-9 * unit}, {0, 2 * unit}}));
        EXPECT_EQ(row_of(run.extreme_objectives, 0), (std::vector<double>{1 * unit, 1e-9 * unit}));
    }
}

TEST(NormalizationSettings, RefuseWhatIsNotAllowed) {
    EXPECT_NO_THROW(EA::check_normalization_settings(EA::NormalizationMethod::Classic, 0.0));
    EXPECT_NO_THROW(EA::check_normalization_settings(EA::NormalizationMethod::UnitFree, 0.5));
    const auto message = [](EA::NormalizationMethod method, double tolerance) {
        try {
            EA::check_normalization_settings(method, tolerance);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(static_cast<EA::NormalizationMethod>(7), 1e-3),
              "normalization_method is 7, not one of EA::NormalizationMethod::Classic (0) and "
              "EA::NormalizationMethod::UnitFree (1)");
    const std::string allowed =
        "; use a fraction of the front's extent on each axis from 0 (off) up to, but not including, 1 (the default "
        "is 0.03)";
    EXPECT_EQ(message(EA::NormalizationMethod::UnitFree, -0.5), "relative_extreme_point_tolerance is -0.5" + allowed);
    EXPECT_EQ(message(EA::NormalizationMethod::UnitFree, 1.0), "relative_extreme_point_tolerance is 1" + allowed);
    EXPECT_EQ(message(EA::NormalizationMethod::Classic, nan), "relative_extreme_point_tolerance is nan" + allowed);
    EXPECT_EQ(message(EA::NormalizationMethod::UnitFree, inf), "relative_extreme_point_tolerance is inf" + allowed);
}

using Genes = std::vector<double>;
using Solver = EA::Genetic<Genes, std::vector<double>>;

// A small three-objective run (a sphere as front) with UnitFree, its objectives multiplied by
// `factors`.
void configure_unit_free_run(Solver& ga, std::vector<double> factors) {
    ga.problem_mode = EA::GA_MODE::NSGA_III;
    ga.normalization_method = EA::NormalizationMethod::UnitFree;
    ga.population = 24;
    ga.generation_max = 12;
    ga.crossover_fraction = 1.0;
    ga.mutation_rate = 0.5;
    ga.multi_threading = false;
    ga.reseed(5);
    ga.init_genes = [](Genes& x, const Solver::Random01& rnd01) { x = {rnd01(), rnd01(), rnd01(), rnd01()}; };
    ga.eval_solution = [factors](const Genes& x, std::vector<double>& f) {
        const double g = (x[2] - 0.5) * (x[2] - 0.5) + (x[3] - 0.5) * (x[3] - 0.5);
        const double a = x[0] * pi / 2, b = x[1] * pi / 2;
        f = {(1 + g) * std::cos(a) * std::cos(b) * factors[0], (1 + g) * std::cos(a) * std::sin(b) * factors[1],
             (1 + g) * std::sin(a) * factors[2]};
        return true;
    };
    ga.crossover = [](const Genes& a, const Genes& b, const Solver::Random01& rnd01) {
        Genes c(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) c[i] = a[i] + rnd01() * (b[i] - a[i]);
        return c;
    };
    ga.mutate = [](const Genes& x, const Solver::Random01& rnd01, double) {
        Genes y = x;
        y[static_cast<std::size_t>(rnd01() * 4) % 4] = rnd01();
        return y;
    };
    ga.calculate_MO_objectives = [](Solver::thisChromosomeType& X) { return X.middle_costs; };
    ga.MO_report_generation = [](int, const Solver::thisGenerationType&, const std::vector<unsigned int>&) {};
}

std::vector<Genes> last_genes(Solver& ga) {
    ga.solve();
    std::vector<Genes> genes;
    for (const auto& X : ga.last_generation.chromosomes) genes.push_back(X.genes);
    return genes;
}

// The solver with UnitFree: objectives multiplied by powers of two (exact in binary) give the
// same selections, member for member; and a second run of the same solver starts its memory
// afresh, so it repeats the first.
TEST(UnitFreeNormalization, RunsWithObjectivesScaledByPowersOfTwoSelectTheSameMembers) {
    Solver plain, scaled;
    configure_unit_free_run(plain, {1, 1, 1});
    configure_unit_free_run(scaled, {1, std::ldexp(1.0, -20), std::ldexp(1.0, 30)});
    const std::vector<Genes> expected = last_genes(plain);
    EXPECT_EQ(last_genes(scaled), expected);
    plain.reseed(5);
    EXPECT_EQ(last_genes(plain), expected);
}

TEST(UnitFreeNormalization, TheRunRefusesABadToleranceBeforeAnyCallback) {
    Solver ga;
    configure_unit_free_run(ga, {1, 1, 1});
    bool evaluated = false;
    ga.eval_solution = [&evaluated](const Genes&, std::vector<double>&) { return evaluated = true; };
    ga.relative_extreme_point_tolerance = 1.0;
    EXPECT_THROW(ga.solve(), std::runtime_error);
    EXPECT_FALSE(evaluated);
}

}  // namespace
