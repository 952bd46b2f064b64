// The ready problems against pagmo 2.18's definitions of the same problems, at random points
// of the box, to 1e-12 relative.
//
// Where the two conventions differ, the comparison states how it bridges them:
// - pagmo's ZDT and DTLZ take the whole variable count (its defaults, 30 for ZDT and 5 for
//   DTLZ, are not the published k); each problem here is built with its own published count
//   and pagmo is given variable_count().
// - pagmo's WFG takes (problem, k + l, M, k); here (problem, M, k, l).
// - pagmo 2.18's WFG departs from the published toolkit in two places, which the comparison
//   leaves out: its WFG8 biases each distance variable by the mean of the earlier variables
//   after they have been biased themselves (the publication takes them as they come in), so
//   it agrees only with a single distance variable (l = 1); and its r_nonsep divides by the
//   wrong normaliser for odd group sizes of 3 and more (its values leave [0, 1] and objectives
//   can fall below 0), so WFG6 and WFG9 are compared with groups of 1, 2 or 4 only. The
//   published forms are checked by hand-computed values in tests/engine/test_problems.cpp.
// - The single-objective problems that pagmo has are compared over pagmo's boxes (the
//   functions here are defined beyond their own); pagmo's Ackley box is [-15, 30], the usual
//   one, taken here, [-32.768, 32.768].
#include <ea/problems.hpp>

#include <gtest/gtest.h>

#include <pagmo/problem.hpp>
#include <pagmo/problems/ackley.hpp>
#include <pagmo/problems/dtlz.hpp>
#include <pagmo/problems/griewank.hpp>
#include <pagmo/problems/rastrigin.hpp>
#include <pagmo/problems/rosenbrock.hpp>
#include <pagmo/problems/schwefel.hpp>
#include <pagmo/problems/wfg.hpp>
#include <pagmo/problems/zdt.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 300;
constexpr double kTolerance = 1e-12;

// Relative to the larger of the two, but at least to the smallest normal double: DTLZ4's
// powers of 100 reach the subnormal range, where a double holds fewer digits.
double relative_difference(double a, double b) {
    const double scale = std::max({std::fabs(a), std::fabs(b), std::numeric_limits<double>::min()});
    return std::fabs(a - b) / scale;
}

std::vector<double> random_point(const std::vector<double>& lower, const std::vector<double>& upper,
                                 std::mt19937_64& rng) {
    std::vector<double> x(lower.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::uniform_real_distribution<double>(lower[i], upper[i])(rng);
    return x;
}

// Every objective at kPoints random points of the problem's box.
template <class Problem>
void expect_same_objectives(const Problem& ours, const pagmo::problem& theirs, std::mt19937_64& rng) {
    SCOPED_TRACE(ours.name() + " with " + std::to_string(ours.objective_count()) + " objectives, " +
                 std::to_string(ours.variable_count()) + " variables");
    const auto bounds = theirs.get_bounds();
    ASSERT_EQ(bounds.first, ours.lower_bounds());
    ASSERT_EQ(bounds.second, ours.upper_bounds());
    ASSERT_EQ(theirs.get_nobj(), ours.objective_count());
    for (int point = 0; point < kPoints; ++point) {
        const std::vector<double> x = random_point(ours.lower_bounds(), ours.upper_bounds(), rng);
        const std::vector<double> a = ours.objectives(x);
        const std::vector<double> b = theirs.fitness(x);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t m = 0; m < a.size(); ++m)
            ASSERT_LE(relative_difference(a[m], b[m]), kTolerance) << "objective " << m << ": " << a[m] << " against "
                                                                   << b[m] << " at point " << point;
    }
}

TEST(ProblemsAgainstPagmo, Zdt) {
    std::mt19937_64 rng(1);
    for (int problem : {1, 2, 3, 4, 6})
        for (std::size_t n : {2, 10, 30}) {
            const EA::problems::Zdt ours(problem, n);
            const pagmo::zdt theirs(static_cast<unsigned>(problem), static_cast<unsigned>(n));
            expect_same_objectives(ours, pagmo::problem{theirs}, rng);
        }
}

TEST(ProblemsAgainstPagmo, Dtlz) {
    std::mt19937_64 rng(2);
    for (int problem = 1; problem <= 7; ++problem)
        for (std::size_t M : {2, 3, 5, 8})
            for (std::size_t extra : {0, 2, 4}) {
                // 0 takes the published count; 2 leaves two distance variables (the fewest
                // pagmo takes), 4 adds four to the published count.
                const std::size_t published = EA::problems::Dtlz(problem, M).variable_count();
                const std::size_t n = extra == 0 ? 0 : extra == 2 ? M + 1 : published + 4;
                const EA::problems::Dtlz ours(problem, M, n);
                const pagmo::dtlz theirs(static_cast<unsigned>(problem), ours.variable_count(), M);
                expect_same_objectives(ours, pagmo::problem{theirs}, rng);
            }
}

TEST(ProblemsAgainstPagmo, Wfg) {
    std::mt19937_64 rng(3);
    struct Sizes {
        std::size_t M, k, l;
    };
    const std::vector<Sizes> sizes = {{2, 2, 4}, {2, 4, 20}, {3, 4, 20}, {3, 2, 2}, {4, 6, 6}, {5, 8, 10}, {8, 14, 2}};
    const std::vector<Sizes> single_distance = {{2, 2, 1}, {3, 4, 1}, {5, 8, 1}, {3, 6, 1}};
    for (int problem = 1; problem <= 9; ++problem)
        for (const Sizes& s : problem == 8 ? single_distance : sizes) {
            const EA::problems::Wfg ours(problem, s.M, s.k, s.l);
            const pagmo::wfg theirs(static_cast<unsigned>(problem), s.k + s.l, s.M, s.k);
            expect_same_objectives(ours, pagmo::problem{theirs}, rng);
        }
}

TEST(ProblemsAgainstPagmo, SingleObjective) {
    std::mt19937_64 rng(4);
    using Vector = std::vector<double>;
    struct Case {
        const char* name;
        std::function<double(const Vector&)> ours;
        pagmo::problem theirs;
    };
    const std::size_t n = 7;
    const EA::problems::Rastrigin rastrigin(n);
    const EA::problems::Rosenbrock rosenbrock(n);
    const EA::problems::Ackley ackley(n);
    const EA::problems::Griewank griewank(n);
    const EA::problems::Schwefel schwefel(n);
    const std::vector<Case> cases = {
        {"Rastrigin", [&](const Vector& x) { return rastrigin.value(x); }, pagmo::problem{pagmo::rastrigin(n)}},
        {"Rosenbrock", [&](const Vector& x) { return rosenbrock.value(x); }, pagmo::problem{pagmo::rosenbrock(n)}},
        {"Ackley", [&](const Vector& x) { return ackley.value(x); }, pagmo::problem{pagmo::ackley(n)}},
        {"Griewank", [&](const Vector& x) { return griewank.value(x); }, pagmo::problem{pagmo::griewank(n)}},
        {"Schwefel", [&](const Vector& x) { return schwefel.value(x); }, pagmo::problem{pagmo::schwefel(n)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bounds = c.theirs.get_bounds();
        for (int point = 0; point < kPoints; ++point) {
            const std::vector<double> x = random_point(bounds.first, bounds.second, rng);
            ASSERT_LE(relative_difference(c.ours(x), c.theirs.fitness(x)[0]), kTolerance) << "at point " << point;
        }
    }
}

}  // namespace
