// The hypervolume and the contributions against pagmo 2.18's exact ones
// (pagmo::hypervolume(points).compute(reference) and .contributions(reference)) on random
// fronts of 2, 3, 5 and 8 objectives, to 1e-10 relative.
#include <ea/indicators.hpp>

#include <gtest/gtest.h>

#include <pagmo/utils/hypervolume.hpp>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using EA::indicators::Front;
using EA::indicators::Point;

// Mutually non-dominated points on the positive part of the unit sphere (a concave front) or
// of the simplex (a linear one), or points spread over the unit cube, many of them dominated.
enum class Shape { sphere, simplex, cube };

Front random_front(Shape shape, std::size_t count, std::size_t M, std::mt19937_64& rng) {
    std::exponential_distribution<double> exponential;
    std::uniform_real_distribution<double> unit;
    Front points(count, Point(M));
    for (Point& p : points) {
        double norm = 0.0;
        for (double& v : p) {
            v = shape == Shape::cube ? unit(rng) : exponential(rng);
            norm += shape == Shape::sphere ? v * v : v;
        }
        if (shape == Shape::sphere) norm = std::sqrt(norm);
        if (shape != Shape::cube)
            for (double& v : p) v /= norm;
    }
    return points;
}

const char* name_of(Shape shape) {
    return shape == Shape::sphere ? "sphere" : shape == Shape::simplex ? "simplex" : "cube";
}

struct Sizes {
    std::size_t M;
    std::size_t points;
    std::size_t contribution_points;  // contributions cost a hypervolume per point
};

// Sized for the Debug build of the test command: the 8-objective fronts take the longest.
const std::vector<Sizes> kSizes = {{2, 1000, 200}, {3, 1000, 100}, {5, 200, 40}, {8, 50, 15}};

TEST(HypervolumeAgainstPagmo, EqualsPagmosExactHypervolume) {
    std::mt19937_64 rng(31);
    for (const Sizes& s : kSizes)
        for (Shape shape : {Shape::sphere, Shape::simplex, Shape::cube})
            for (int trial = 0; trial < 3; ++trial) {
                SCOPED_TRACE(std::to_string(s.M) + " objectives, " + name_of(shape) + ", trial " +
                             std::to_string(trial));
                const Front points = random_front(shape, s.points, s.M, rng);
                const Point reference(s.M, 1.1);
                const double theirs = pagmo::hypervolume(points).compute(reference);
                EXPECT_NEAR(EA::indicators::hypervolume(points, reference), theirs, 1e-10 * theirs);
            }
}

// pagmo's contributions of non-dominated points; a contribution is a difference of volumes,
// so it is compared to 1e-10 of the whole front's volume.
TEST(HypervolumeAgainstPagmo, ContributionsEqualPagmos) {
    std::mt19937_64 rng(32);
    for (const Sizes& s : kSizes)
        for (Shape shape : {Shape::sphere, Shape::simplex}) {
            SCOPED_TRACE(std::to_string(s.M) + " objectives, " + name_of(shape));
            const Front points = random_front(shape, s.contribution_points, s.M, rng);
            const Point reference(s.M, 1.1);
            const pagmo::hypervolume theirs(points);
            const std::vector<double> expected = theirs.contributions(reference);
            const std::vector<double> actual = EA::indicators::hypervolume_contributions(points, reference);
            const double whole = theirs.compute(reference);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < actual.size(); ++i)
                EXPECT_NEAR(actual[i], expected[i], 1e-10 * whole) << "point " << i;
        }
}

}  // namespace
