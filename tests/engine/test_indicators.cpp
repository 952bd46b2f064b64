#include <ea/indicators.hpp>
#include <ea/problems.hpp>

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

namespace {

using EA::indicators::Front;
using EA::indicators::Point;

// ---- hypervolume --------------------------------------------------------------------------

// Random points with whole coordinates in [0, side): repeats and dominated points are common.
Front grid_points(std::size_t count, std::size_t M, int side, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> coordinate(0, side - 1);
    Front points(count, Point(M));
    for (Point& p : points)
        for (double& v : p) v = coordinate(rng);
    return points;
}

// The unit cells of [0, side)^M that some point dominates, counted one by one.
double counted_cells(const Front& points, std::size_t M, int side) {
    std::size_t cells = 1;
    for (std::size_t k = 0; k < M; ++k) cells *= static_cast<std::size_t>(side);
    double count = 0.0;
    std::vector<int> corner(M);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        std::size_t rest = cell;
        for (std::size_t k = 0; k < M; ++k) {
            corner[k] = static_cast<int>(rest % static_cast<std::size_t>(side));
            rest /= static_cast<std::size_t>(side);
        }
        const bool dominated = std::any_of(points.begin(), points.end(), [&](const Point& p) {
            for (std::size_t k = 0; k < M; ++k)
                if (p[k] > corner[k]) return false;
            return true;
        });
        count += dominated;
    }
    return count;
}

// On whole numbers every volume is exact, so the result must equal the count of cells, for
// each code path: the sweep (2), the tree sweep (3), the recursion down to it (4 to 6).
TEST(Hypervolume, EqualsTheCountOfDominatedCellsOnSmallGrids) {
    std::mt19937_64 rng(21);
    struct Case {
        std::size_t M;
        int side;
        std::size_t points;
    };
    for (const Case c : {Case{1, 20, 5}, Case{2, 30, 40}, Case{3, 12, 60}, Case{4, 7, 60}, Case{5, 5, 50},
                         Case{6, 4, 40}}) {
        for (int trial = 0; trial < 10; ++trial) {
            const Front points = grid_points(c.points, c.M, c.side, rng);
            const Point reference(c.M, static_cast<double>(c.side));
            ASSERT_EQ(EA::indicators::hypervolume(points, reference), counted_cells(points, c.M, c.side))
                << c.M << " objectives, trial " << trial;
        }
    }
}

TEST(Hypervolume, ContributionsAreWhatEachPointAloneAdds) {
    std::mt19937_64 rng(22);
    struct Case {
        std::size_t M;
        int side;
        std::size_t points;
    };
    for (const Case c : {Case{2, 12, 15}, Case{3, 8, 20}, Case{4, 6, 20}, Case{5, 4, 15}}) {
        for (int trial = 0; trial < 5; ++trial) {
            const Front points = grid_points(c.points, c.M, c.side, rng);
            const Point reference(c.M, static_cast<double>(c.side));
            const double whole = counted_cells(points, c.M, c.side);
            const std::vector<double> contributions = EA::indicators::hypervolume_contributions(points, reference);
            ASSERT_EQ(contributions.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                Front without = points;
                without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
                EXPECT_EQ(contributions[i], whole - counted_cells(without, c.M, c.side))
                    << c.M << " objectives, trial " << trial << ", point " << i;
            }
        }
    }
}

// Points and references whose volumes are known by heart.
TEST(Hypervolume, HandComputedCases) {
    struct Case {
        const char* name;
        Front points;
        Point reference;
        double volume;
        std::vector<double> contributions;
    };
    const std::vector<Case> cases = {
        {"one objective", {{3}, {1}, {2}}, {5}, 4, {0, 1, 0}},
        {"one box", {{1, 2, 3}}, {2, 4, 7}, 8, {8}},
        // Two boxes of 2 overlapping in 1.
        {"staircase of two", {{1, 2}, {2, 1}}, {3, 3}, 3, {1, 1}},
        // The dominated (2, 2) adds nothing; removing (1, 1) leaves 1 of its 4.
        {"a dominated point", {{1, 1}, {2, 2}}, {3, 3}, 4, {3, 0}},
        // A repeated point: either copy alone adds nothing.
        {"a repeated point", {{1, 2}, {2, 1}, {1, 2}}, {3, 3}, 3, {0, 1, 0}},
        // Boxes of 2 x 1 x 1 (and 2 x 1 x 1 x 1) that all meet in the unit cube at (1, 1, 1).
        {"three axes", {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}, {2, 2, 2}, 4, {1, 1, 1}},
        {"four objectives", {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}}, {2, 2, 2, 2}, 5,
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(EA::indicators::hypervolume(c.points, c.reference), c.volume);
        const std::vector<double> contributions = EA::indicators::hypervolume_contributions(c.points, c.reference);
        ASSERT_EQ(contributions.size(), c.contributions.size());
        for (std::size_t i = 0; i < contributions.size(); ++i) EXPECT_DOUBLE_EQ(contributions[i], c.contributions[i]);
    }
}

// A run's front against a fixed reference point: the points beyond it (or on it, of another
// size, with a NaN) dominate nothing of its box and are passed over; none left gives 0.
TEST(Hypervolume, BelowTheReferencePointPassesOverThePointsBeyondIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Point reference = {3, 3};
    EXPECT_DOUBLE_EQ(EA::indicators::hypervolume_below({{1, 2}, {4, 0}, {2, 3}, {0, nan}, {0, 0, 0}, {2, 1}}, reference),
                     3.0);
    EXPECT_EQ(EA::indicators::hypervolume_below({{4, 0}, {0, 3}}, reference), 0.0);
    EXPECT_EQ(EA::indicators::hypervolume_below({}, reference), 0.0);
    EXPECT_THROW(EA::indicators::hypervolume_below({{0, 0}}, {1, nan}), std::invalid_argument);
}

// On real-valued fronts the paths must agree with each other: the order of points and of
// objectives does not matter, and an objective that every point shares at 0, with the
// reference at 1, leaves the volume as it was (so the recursion over 4 and 5 objectives is
// checked against the tree sweep of 3). The fronts: 120 points of DTLZ2's, on the sphere, many
// of them on its edges (with zeros) and sharing values.
TEST(Hypervolume, AgreesAcrossOrdersAndObjectiveCounts) {
    std::mt19937_64 rng(23);
    struct Case {
        std::size_t M, divisions;
    };
    for (const Case c : {Case{2, 119}, Case{3, 14}, Case{4, 7}}) {
        const std::size_t M = c.M;
        const Front points = EA::problems::Dtlz(2, M).reference_front(c.divisions);
        ASSERT_EQ(points.size(), 120u);
        const Point reference(M, 1.1);
        const double volume = EA::indicators::hypervolume(points, reference);
        EXPECT_GT(volume, 0.0);

        Front shuffled = points;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (Point& p : shuffled) std::reverse(p.begin(), p.end());
        EXPECT_NEAR(EA::indicators::hypervolume(shuffled, reference), volume, 1e-12 * volume) << M << " objectives";

        Front padded = points;
        Point padded_reference = reference;
        for (int extra = 0; extra < 2; ++extra) {
            for (Point& p : padded) p.insert(p.begin() + extra, 0.0);
            padded_reference.insert(padded_reference.begin() + extra, 1.0);
            EXPECT_NEAR(EA::indicators::hypervolume(padded, padded_reference), volume, 1e-12 * volume)
                << M << " objectives and " << extra + 1 << " shared";
        }
    }
}

// ---- IGD and friends ----------------------------------------------------------------------

struct DistanceCase {
    const char* name;
    Front front;
    Front reference;
    double igd, igd_plus, gd, gd_plus;
};

TEST(DistanceIndicators, HandComputedCases) {
    const double h = std::sqrt(0.5);
    const std::vector<DistanceCase> cases = {
        // IGD measures from the reference set: the far (1, 1) adds nothing, the two uncovered
        // reference points 1 each. IGD+ counts only how much worse a front point is: (0, 0)
        // is worse than none of them. GD and GD+ measure from the front.
        {"a corner and a far point", {{0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}}, 2.0 / 3.0, 0.0, 0.5, 0.5},
        {"the reference itself", {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}, 0, 0, 0, 0},
        // (0.5, 0.5) is h from both reference points, but only 0.5 worse than either.
        {"the middle of a concave pair", {{0.5, 0.5}}, {{0, 1}, {1, 0}}, h, 0.5, h, 0.5},
        // A front better than the reference set: plain distances see a gap, the plus ones none.
        {"beyond the reference", {{0, 0}}, {{1, 0}, {0, 1}}, 1, 0, 1, 0},
        {"three objectives", {{1, 1, 1}}, {{1, 1, 0}, {0, 0, 0}}, (1 + std::sqrt(3.0)) / 2, (1 + std::sqrt(3.0)) / 2,
         1, 1},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(EA::indicators::igd(c.front, c.reference), c.igd, 1e-15);
        EXPECT_NEAR(EA::indicators::igd_plus(c.front, c.reference), c.igd_plus, 1e-15);
        EXPECT_NEAR(EA::indicators::gd(c.front, c.reference), c.gd, 1e-15);
        EXPECT_NEAR(EA::indicators::gd_plus(c.front, c.reference), c.gd_plus, 1e-15);
    }
}

// ---- spread -------------------------------------------------------------------------------

TEST(Spread, HandComputedCases) {
    const Front line = {{0, 1}, {1, 0}};
    const Front axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Delta* of the three axes and (0.9, 0.1, 0): nearest distances a, b, c, a.
    const double a = std::sqrt(0.02), b = std::sqrt(1.62), c = std::sqrt(1.82);
    const double mean = (2 * a + b + c) / 4;
    const double with_cluster =
        (2 * std::fabs(a - mean) + std::fabs(b - mean) + std::fabs(c - mean)) / (4 * mean);
    struct Case {
        const char* name;
        std::function<double()> value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"even and reaching both ends", [&] { return EA::indicators::spread({{0, 1}, {0.5, 0.5}, {1, 0}}, line); }, 0},
        // Gaps of 1/4 and 3/4 of the diagonal: they deviate from their mean by half of it.
        {"uneven", [&] { return EA::indicators::spread({{0, 1}, {0.25, 0.75}, {1, 0}}, line); }, 0.5},
        // Even, but each end a quarter of the diagonal short of its extreme.
        {"short of both ends", [&] { return EA::indicators::spread({{0.75, 0.25}, {0.25, 0.75}}, line); }, 0.5},
        {"the order of the points does not matter",
         [&] { return EA::indicators::spread({{1, 0}, {0.25, 0.75}, {0, 1}}, line); }, 0.5},
        {"all in one point at both extremes", [&] { return EA::indicators::spread({{0, 1}, {0, 1}}, {{0, 1}}); }, 1},
        {"generalised, the extremes themselves", [&] { return EA::indicators::spread(axes, axes); }, 0},
        {"generalised, a cluster", [&] {
             Front front = axes;
             front.push_back({0.9, 0.1, 0});
             return EA::indicators::generalized_spread(front, axes);
         },
         with_cluster},
    };
    for (const Case& k : cases) EXPECT_NEAR(k.value(), k.expected, 1e-15) << k.name;
}

// ---- arguments ----------------------------------------------------------------------------

TEST(IndicatorArguments, AreCheckedWithMessagesThatSayWhatIsWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Front two = {{0, 1}, {1, 0}};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[] { EA::indicators::hypervolume({}, {1, 1}); }, "EA::indicators::hypervolume: the point set is empty"},
        {[] { EA::indicators::hypervolume({{0, 0}}, {}); },
         "EA::indicators::hypervolume: the reference point has no objectives"},
        {[&] { EA::indicators::hypervolume({{0, 0}}, {1, nan}); },
         "EA::indicators::hypervolume: the reference point has the value nan at objective 1; every value must be "
         "finite"},
        {[&] { EA::indicators::hypervolume({{0, 0}, {0, 0, 0}}, {1, 1}); },
         "EA::indicators::hypervolume: point 1 of the point set has 3 objectives, expected 2"},
        {[&] { EA::indicators::hypervolume({{0, 0}, {0.5, nan}}, {1, 1}); },
         "EA::indicators::hypervolume: point 1 of the point set has the value nan at objective 1; every value must "
         "be finite"},
        {[] { EA::indicators::hypervolume({{0, 0}, {0.5, 1}}, {1, 1}); },
         "EA::indicators::hypervolume: point 1 does not dominate the reference point: its objective 1 is 1, the "
         "reference point's 1; every point must lie below the reference point in every objective"},
        {[] { EA::indicators::hypervolume_contributions({{2, 0}}, {1, 1}); },
         "EA::indicators::hypervolume_contributions: point 0 does not dominate the reference point: its objective 0 "
         "is 2"},
        {[&] { EA::indicators::igd({}, two); }, "EA::indicators::igd: the front is empty"},
        {[&] { EA::indicators::igd(two, {}); }, "EA::indicators::igd: the reference set is empty"},
        {[&] { EA::indicators::igd_plus({{0, 0, 0}}, two); },
         "EA::indicators::igd_plus: point 0 of the front has 3 objectives, expected 2"},
        {[&] { EA::indicators::gd(two, {{0, 1}, {1}}); },
         "EA::indicators::gd: point 1 of the reference set has 1 objectives, expected 2"},
        {[&] { EA::indicators::gd_plus({{0, inf}}, two); },
         "EA::indicators::gd_plus: point 0 of the front has the value inf at objective 1"},
        {[&] { EA::indicators::spread({{0, 1}}, two); },
         "EA::indicators::spread: the front has 1 point; a spread needs at least 2"},
        {[&] { EA::indicators::generalized_spread({{0, 1}, {1, nan}}, two); },
         "EA::indicators::generalized_spread: point 1 of the front has the value nan at objective 1"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception, expected: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
