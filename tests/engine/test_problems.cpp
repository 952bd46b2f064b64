#include <ea/problems.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using EA::problems::Front;
using EA::problems::Point;

const double pi = 3.14159265358979323846;
const double h = std::sqrt(0.5);

void expect_point_near(const Point& actual, const Point& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t m = 0; m < actual.size(); ++m)
        EXPECT_NEAR(actual[m], expected[m], tolerance * (1.0 + std::fabs(expected[m]))) << "objective " << m;
}

// x made of the given leading values, the rest of the variables at `rest`.
std::vector<double> variables(std::size_t n, const std::vector<double>& leading, double rest) {
    std::vector<double> x(n, rest);
    std::copy(leading.begin(), leading.end(), x.begin());
    return x;
}

// ---- objective values worked out by hand from the published definitions -------------------

struct ObjectiveCase {
    const char* name;
    std::function<Point()> evaluate;
    Point expected;
};

TEST(ProblemObjectives, MatchHandComputedPoints) {
    const EA::problems::Zdt zdt1(1), zdt2(2), zdt3(3), zdt4(4), zdt6(6);
    const EA::problems::Dtlz dtlz1_3(1, 3), dtlz1_5(1, 5), dtlz2_3(2, 3), dtlz2_5(2, 5), dtlz3(3, 3), dtlz4(4, 3),
        dtlz5(5, 3), dtlz6(6, 3), dtlz7(7, 3);
    // WFG4 with M = 2, k = 2, l = 2: s_multi is 1 at y = 0 and y = 1 and 0 at y = 0.35.
    const EA::problems::Wfg wfg4(4, 2, 2, 2);
    // WFG3 with M = 3: at the optimum of the distance variables x_2 = 0.5 whatever its
    // position variables say, and the linear shape gives f_m / 2m summing to 1.
    const EA::problems::Wfg wfg3(3, 3, 2, 2);
    const std::vector<ObjectiveCase> cases = {
        // g = 1 where every x_2..x_n is 0; x_i = 1/9 gives g = 2.
        {"ZDT1 on the front", [&] { return zdt1.objectives(variables(30, {0.25}, 0.0)); }, {0.25, 0.5}},
        {"ZDT1 g=2", [&] { return zdt1.objectives(variables(30, {0.25}, 1.0 / 9)); },
         {0.25, 2.0 * (1.0 - std::sqrt(0.125))}},
        {"ZDT2 on the front", [&] { return zdt2.objectives(variables(30, {0.5}, 0.0)); }, {0.5, 0.75}},
        {"ZDT3 on the front", [&] { return zdt3.objectives(variables(30, {0.25}, 0.0)); }, {0.25, 0.25}},
        // g = 1 + 10 (n - 1) + sum (x^2 - 10 cos(4 pi x)): 1 at x = 0, 3.25 at x = 0.5.
        {"ZDT4 on the front", [&] { return zdt4.objectives(variables(10, {0.25}, 0.0)); }, {0.25, 0.5}},
        {"ZDT4 g=3.25", [&] { return zdt4.objectives(variables(10, {0.25}, 0.5)); },
         {0.25, 3.25 * (1.0 - std::sqrt(0.25 / 3.25))}},
        // sin(6 pi / 12) = 1; g = 1 + 9 (9 / 9)^0.25 = 10 where the others are 1.
        {"ZDT6 on the front", [&] { return zdt6.objectives(variables(10, {1.0 / 12}, 0.0)); },
         {1.0 - std::exp(-1.0 / 3), 1.0 - (1.0 - std::exp(-1.0 / 3)) * (1.0 - std::exp(-1.0 / 3))}},
        {"ZDT6 g=10", [&] { return zdt6.objectives(variables(10, {1.0 / 12}, 1.0)); },
         {1.0 - std::exp(-1.0 / 3), 10.0 * (1.0 - std::pow((1.0 - std::exp(-1.0 / 3)) / 10.0, 2.0))}},
        // The distance part at 0.5 gives g = 0; at 0 it gives 125 for DTLZ1 (k = 5), 2.5 for
        // DTLZ2 (k = 10) and 250 for DTLZ3.
        {"DTLZ1 corner", [&] { return dtlz1_3.objectives(variables(7, {1, 1}, 0.5)); }, {0.5, 0, 0}},
        {"DTLZ1 on the plane", [&] { return dtlz1_3.objectives(variables(7, {0.5, 0.25}, 0.5)); },
         {0.0625, 0.1875, 0.25}},
        {"DTLZ1 g=125", [&] { return dtlz1_3.objectives(variables(7, {0.5, 0.25}, 0.0)); },
         {126 * 0.0625, 126 * 0.1875, 126 * 0.25}},
        {"DTLZ1 five objectives", [&] { return dtlz1_5.objectives(variables(9, {0.5, 0.5, 0.5, 0.5}, 0.5)); },
         {0.03125, 0.03125, 0.0625, 0.125, 0.25}},
        {"DTLZ2 middle", [&] { return dtlz2_3.objectives(variables(12, {0.5, 0.5}, 0.5)); }, {0.5, 0.5, h}},
        {"DTLZ2 g=2.5", [&] { return dtlz2_3.objectives(variables(12, {0.5, 0.5}, 0.0)); },
         {3.5 * 0.5, 3.5 * 0.5, 3.5 * h}},
        {"DTLZ2 five objectives", [&] { return dtlz2_5.objectives(variables(14, {0.5, 0, 0, 1}, 0.5)); },
         {0, h, 0, 0, h}},
        {"DTLZ3 g=250", [&] { return dtlz3.objectives(variables(12, {0.5, 0.5}, 0.0)); },
         {251 * 0.5, 251 * 0.5, 251 * h}},
        // 0.5^100 is about 8e-31: DTLZ4 bends the middle of the box onto the f1 axis.
        {"DTLZ4 middle goes to the f1 axis", [&] { return dtlz4.objectives(variables(12, {0.5, 0.5}, 0.5)); },
         {1, 0, 0}},
        {"DTLZ4 upper corner", [&] { return dtlz4.objectives(variables(12, {1, 1}, 0.5)); }, {0, 0, 1}},
        // g = 0 puts the second angle at pi/4 whatever x_2 is; with g = 2.5 (DTLZ5) or 10
        // (DTLZ6, every distance variable 1) x_2 = 0.5 gives pi/4 again.
        {"DTLZ5 on the front", [&] { return dtlz5.objectives(variables(12, {0.5, 0.9}, 0.5)); }, {0.5, 0.5, h}},
        {"DTLZ5 g=2.5", [&] { return dtlz5.objectives(variables(12, {0.5, 0.5}, 0.0)); },
         {3.5 * 0.5, 3.5 * 0.5, 3.5 * h}},
        {"DTLZ6 on the front", [&] { return dtlz6.objectives(variables(12, {0.5, 0.1}, 0.0)); }, {0.5, 0.5, h}},
        {"DTLZ6 g=10", [&] { return dtlz6.objectives(variables(12, {0.5, 0.5}, 1.0)); },
         {11 * 0.5, 11 * 0.5, 11 * h}},
        // g = 1 + 9 mean(x_M): 1 at 0 and 10 at 1; f3 = (1 + g)(3 - sum f_i / (1 + g) (1 + sin(3 pi f_i))).
        {"DTLZ7 origin", [&] { return dtlz7.objectives(variables(22, {0, 0}, 0.0)); }, {0, 0, 6}},
        {"DTLZ7 on the front", [&] { return dtlz7.objectives(variables(22, {0.5, 1}, 0.0)); }, {0.5, 1, 5}},
        {"DTLZ7 g=10", [&] { return dtlz7.objectives(variables(22, {0.5, 1}, 1.0)); }, {0.5, 1, 32}},
        // z_i in [0, 2i]: y = (0, 1, 0.35, 0.35) gives t1 = 1, t2 = 0, so f = (2 sin(pi/2), 4 cos(pi/2)).
        {"WFG4 at a corner of the front", [&] { return wfg4.objectives({0.0, 4.0, 2.1, 2.8}); }, {2, 0}},
        // Every y at 1, where s_multi is 1 too: t = (1, 1), so f = (1 + 2, 1 + 0).
        {"WFG4 off the front", [&] { return wfg4.objectives({2.0, 4.0, 6.0, 8.0}); }, {3, 1}},
        {"WFG3 on its line", [&] { return wfg3.objectives({2 * 0.25, 4 * 0.25, 6 * 0.35, 8 * 0.35}); },
         {2 * 0.25 * 0.5, 4 * 0.25 * 0.5, 6 * 0.75}},
    };
    for (const ObjectiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_point_near(c.evaluate(), c.expected, 1e-12);
    }
}

// r_nonsep of the published WFG6 and WFG9 is a mean in [0, 1] for any group size A: with A = 3
// and the group (1, 0, 0) it is (1 + 4) / 6. (pagmo 2.18 divides by 3 for A = 3, and its
// objectives can then fall below 0.) WFG6 with M = 2 and k = 1 shows it directly: a first
// variable of 0 makes f1 equal to t_M, the group of the three distance variables.
TEST(ProblemObjectives, Wfg6AveragesOddGroupsAsPublished) {
    const EA::problems::Wfg wfg6(6, 2, 1, 3);
    // y = (0, 1, 0.35, 0.35) before s_linear, which maps 1 to 1 and 0.35 to 0.
    const Point f = wfg6.objectives({0.0, 4.0, 6 * 0.35, 8 * 0.35});
    EXPECT_NEAR(f[0], 5.0 / 6.0, 1e-15);
}

// Each distance variable at its optimum must land the point on the true front whatever the
// position variables are. WFG7 to WFG9 bias variables by the mean of others; the optimum of the
// biased ones follows from the published formula applied to the variables as they come in.
double wfg_bias_exponent(double u) {
    const double A = 0.98 / 49.98;
    return 0.02 + 49.98 * (A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A));
}

std::vector<double> wfg_optimal_variables(int problem, std::size_t k, std::size_t n, std::mt19937_64& rng) {
    std::vector<double> y(n, 0.35);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t i = 0; i < k; ++i) y[i] = unit(rng);
    const auto mean = [&y](std::size_t first, std::size_t last) {
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i) sum += y[i];
        return sum / static_cast<double>(last - first);
    };
    if (problem == 8)
        for (std::size_t i = k; i < n; ++i) y[i] = std::pow(0.35, 1.0 / wfg_bias_exponent(mean(0, i)));
    if (problem == 9)
        for (std::size_t i = n - 1; i-- > k;) y[i] = std::pow(0.35, 1.0 / wfg_bias_exponent(mean(i + 1, n)));
    std::vector<double> z(n);
    for (std::size_t i = 0; i < n; ++i) z[i] = y[i] * 2.0 * static_cast<double>(i + 1);
    return z;
}

TEST(ProblemObjectives, WfgOptimaOfTheDistanceVariablesLieOnTheFront) {
    std::mt19937_64 rng(11);
    struct Case {
        std::size_t M, k, l;
    };
    for (int problem = 3; problem <= 9; ++problem)
        for (const Case c : {Case{2, 2, 4}, Case{3, 4, 6}, Case{5, 8, 4}}) {
            const EA::problems::Wfg wfg(problem, c.M, c.k, c.l);
            SCOPED_TRACE(wfg.name() + ", M = " + std::to_string(c.M));
            for (int trial = 0; trial < 20; ++trial) {
                const Point f = wfg.objectives(wfg_optimal_variables(problem, c.k, c.k + c.l, rng));
                // WFG3's front is linear, sum f_m / 2m = 1; the others lie on sum (f_m / 2m)^2 = 1.
                double sum = 0.0;
                for (std::size_t m = 0; m < c.M; ++m) {
                    const double scaled = f[m] / (2.0 * static_cast<double>(m + 1));
                    sum += problem == 3 ? scaled : scaled * scaled;
                }
                EXPECT_NEAR(sum, 1.0, 1e-9);
            }
        }
}

// ---- reference fronts ---------------------------------------------------------------------

struct FrontCase {
    const char* name;
    std::function<Front()> make;
    std::size_t points;                        // 0: only at least one
    std::function<double(const Point&)> off;   // how far a point lies off the true front
};

double sum_of(const Point& f) {
    double s = 0.0;
    for (double v : f) s += v;
    return s;
}

double squares_of(const Point& f) {
    double s = 0.0;
    for (double v : f) s += v * v;
    return s;
}

double scaled_squares(const Point& f) {
    double s = 0.0;
    for (std::size_t m = 0; m < f.size(); ++m) s += std::pow(f[m] / (2.0 * static_cast<double>(m + 1)), 2.0);
    return s;
}

bool dominates(const Point& a, const Point& b) {
    bool better = false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] > b[k]) return false;
        better = better || a[k] < b[k];
    }
    return better;
}

TEST(ReferenceFront, HasTheDocumentedSizeAndLiesOnTheTrueFront) {
    const EA::problems::ConstrainedDtlz c2(2, 3), c3(3, 3);
    const std::vector<FrontCase> cases = {
        {"ZDT1", [] { return EA::problems::Zdt(1).reference_front(100); }, 101,
         [](const Point& f) { return f[1] - (1.0 - std::sqrt(f[0])); }},
        {"ZDT2", [] { return EA::problems::Zdt(2).reference_front(10); }, 11,
         [](const Point& f) { return f[1] - (1.0 - f[0] * f[0]); }},
        {"ZDT3", [] { return EA::problems::Zdt(3).reference_front(1000); }, 0,
         [](const Point& f) { return f[1] - (1.0 - std::sqrt(f[0]) - f[0] * std::sin(10.0 * pi * f[0])); }},
        {"ZDT6", [] { return EA::problems::Zdt(6).reference_front(10); }, 11,
         [](const Point& f) { return f[1] - (1.0 - f[0] * f[0]); }},
        {"DTLZ1 M=3", [] { return EA::problems::Dtlz(1, 3).reference_front(12); }, 91,
         [](const Point& f) { return sum_of(f) - 0.5; }},
        {"DTLZ2 M=5", [] { return EA::problems::Dtlz(2, 5).reference_front(6); }, 210,
         [](const Point& f) { return squares_of(f) - 1.0; }},
        {"DTLZ5 M=4", [] { return EA::problems::Dtlz(5, 4).reference_front(20); }, 21,
         [](const Point& f) { return squares_of(f) - 1.0; }},
        {"DTLZ7 M=3", [] { return EA::problems::Dtlz(7, 3).reference_front(20); }, 0,
         [](const Point& f) {
             return f[2] - 2.0 * (3.0 - f[0] / 2.0 * (1.0 + std::sin(3.0 * pi * f[0])) -
                                  f[1] / 2.0 * (1.0 + std::sin(3.0 * pi * f[1])));
         }},
        {"WFG4 M=3", [] { return EA::problems::Wfg(4, 3).reference_front(12); }, 91,
         [](const Point& f) { return scaled_squares(f) - 1.0; }},
        {"WFG3 M=3", [] { return EA::problems::Wfg(3, 3).reference_front(10); }, 11,
         [](const Point& f) { return f[0] / 2.0 + f[1] / 4.0 + f[2] / 6.0 - 1.0; }},
        // f1 = 2 (1 - cos(x pi/2)) and f2 = 4 (1 - x cos^2(5 pi x)) for the same x.
        {"WFG2 M=2", [] { return EA::problems::Wfg(2, 2).reference_front(200); }, 0,
         [](const Point& f) {
             // 1 - cos(t) = 2 sin^2(t / 2) finds x without the loss of acos near 1.
             const double x = 4.0 / pi * std::asin(std::sqrt(f[0] / 4.0));
             return f[1] - 4.0 * (1.0 - x * std::pow(std::cos(5.0 * pi * x), 2.0));
         }},
        {"C2-DTLZ2 M=3", [&] { return c2.reference_front(30); }, 0,
         [&](const Point& f) {
             return std::fabs(squares_of(f) - 1.0) + std::max(0.0, c2.constraints_of_objectives(f)[0]);
         }},
        // On C3-DTLZ4's front the tightest constraint holds with equality and none is broken.
        {"C3-DTLZ4 M=3", [&] { return c3.reference_front(12); }, 91,
         [&](const Point& f) {
             const std::vector<double> g = c3.constraints_of_objectives(f);
             return *std::max_element(g.begin(), g.end());
         }},
    };
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Front front = c.make();
        if (c.points > 0)
            EXPECT_EQ(front.size(), c.points);
        else
            EXPECT_GT(front.size(), 10u);
        for (const Point& f : front) ASSERT_NEAR(c.off(f), 0.0, 1e-12) << f[0] << ", " << f[1];
        for (const Point& a : front)
            for (const Point& b : front) ASSERT_FALSE(dominates(a, b));
    }
}

// The pieces of the disconnected fronts: ZDT3's five, DTLZ7's 2^(M-1) patches, C2-DTLZ2's caps.
TEST(ReferenceFront, KeepsOnlyTheNonDominatedPiecesOfDisconnectedFronts) {
    const auto pieces = [](const Front& front, std::size_t axis, double gap) {
        std::vector<double> values;
        for (const Point& f : front) values.push_back(f[axis]);
        std::sort(values.begin(), values.end());
        std::size_t count = values.empty() ? 0 : 1;
        for (std::size_t i = 1; i < values.size(); ++i) count += values[i] - values[i - 1] > gap;
        return count;
    };
    EXPECT_EQ(pieces(EA::problems::Zdt(3).reference_front(2000), 0, 0.01), 5u);
    // f1 of DTLZ7 with two objectives: two pieces, [0, 0.2514] and [0.6316, 0.8594].
    EXPECT_EQ(pieces(EA::problems::Dtlz(7, 2).reference_front(1000), 0, 0.01), 2u);
    const Front zdt6 = EA::problems::Zdt(6).reference_front(4);
    // The smallest f1 of ZDT6, 1 - exp(-4 x) sin^6(6 pi x) where tan(6 pi x) = 9 pi.
    EXPECT_NEAR(zdt6.front()[0], 0.28077531881537, 1e-14);
    EXPECT_EQ(zdt6.back()[0], 1.0);
    // C2-DTLZ2 with three objectives: caps at the three axes and around (1, 1, 1) / sqrt(3).
    std::size_t near_axes = 0;
    std::size_t middle = 0;
    for (const Point& f : EA::problems::ConstrainedDtlz(2, 3).reference_front(40)) {
        const double largest = *std::max_element(f.begin(), f.end());
        near_axes += largest > 0.9;
        middle += largest < 0.8;
    }
    EXPECT_GT(near_axes, 3u);
    EXPECT_GT(middle, 3u);
}

// ---- constraints --------------------------------------------------------------------------

TEST(Constraints, ConstrainedDtlzValuesAndViolationMatchHandComputedPoints) {
    // C1-DTLZ1, M = 3: on the front (g = 0) f = (0.0625, 0.1875, 0.25) gives
    // 0.25 / 0.6 + 0.25 / 0.5 - 1 < 0; with g = 125 the point is 126 times as far out.
    const EA::problems::ConstrainedDtlz c1(1, 3);
    EXPECT_EQ(c1.variable_count(), 7u);
    EXPECT_NEAR(c1.constraints(variables(7, {0.5, 0.25}, 0.5))[0], 0.25 / 0.6 + 0.5 - 1.0, 1e-15);
    EXPECT_EQ(c1.violation(variables(7, {0.5, 0.25}, 0.5)), 0.0);
    EXPECT_NEAR(c1.violation(variables(7, {0.5, 0.25}, 0.0)), 126 * (0.25 / 0.6 + 0.5) - 1.0, 1e-12);

    // C2-DTLZ2, M = 3, r = 0.4: the middle of the sphere, f = (1, 1, 1) / sqrt(3), is the centre
    // of the middle cap (-r^2); (1, 0, 0) the centre of a corner cap.
    const EA::problems::ConstrainedDtlz c2(2, 3);
    const double third = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(c2.constraints_of_objectives({third, third, third})[0], -0.16, 1e-15);
    EXPECT_NEAR(c2.constraints_of_objectives({1, 0, 0})[0], -0.16, 1e-15);
    // f = (h, 0, h) lies outside every cap: 2 - 2h - r^2 from the nearest corners, and
    // sum (f_i - 1/sqrt(3))^2 - r^2 = 2 - 4h / sqrt(3) - r^2 from the middle, the smaller.
    EXPECT_NEAR(c2.violation(variables(12, {0.5, 0.0}, 0.5)), 2.0 - 4.0 * h * third - 0.16, 1e-12);
    // Five objectives take r = 0.5.
    EXPECT_NEAR(EA::problems::ConstrainedDtlz(2, 5).constraints_of_objectives({1, 0, 0, 0, 0})[0], -0.25, 1e-15);

    // C3-DTLZ4, M = 3: one value per objective, 1 - f_j^2 / 4 - sum of the other squares.
    const EA::problems::ConstrainedDtlz c3(3, 3);
    EXPECT_EQ(c3.name(), "C3-DTLZ4");
    const std::vector<double> g = c3.constraints_of_objectives({1, 0, 0});
    ASSERT_EQ(g.size(), 3u);
    EXPECT_DOUBLE_EQ(g[0], 0.75);
    EXPECT_DOUBLE_EQ(g[1], 0.0);
    EXPECT_DOUBLE_EQ(g[2], 0.0);
    EXPECT_DOUBLE_EQ(c3.violation(variables(12, {0.0, 0.0}, 0.5)), 0.75);  // f = (1, 0, 0)
}

struct EngineeringCase {
    const char* name;
    std::function<double(const std::vector<double>&)> value;
    std::function<double(const std::vector<double>&)> violation;
    std::function<std::vector<double>(const std::vector<double>&)> constraints;
    Point best_point;
    double best_value;
    std::size_t constraint_count;
};

template <class Problem>
EngineeringCase engineering_case(const char* name, const Problem& p, std::size_t constraint_count) {
    return {name,
            [p](const std::vector<double>& x) { return p.value(x); },
            [p](const std::vector<double>& x) { return p.violation(x); },
            [p](const std::vector<double>& x) { return p.constraints(x); },
            p.best_point(),
            p.best_value(),
            constraint_count};
}

TEST(Constraints, EngineeringProblemsReachTheirBestValueAtAFeasibleBestPoint) {
    // The best values of the literature: 1.724852, 5885.3328, 0.012665233, 2994.471066.
    const std::vector<std::pair<EngineeringCase, double>> cases = {
        {engineering_case("WeldedBeam", EA::problems::WeldedBeam(), 7), 1.724852},
        {engineering_case("PressureVessel", EA::problems::PressureVessel(), 4), 5885.3328},
        {engineering_case("TensionSpring", EA::problems::TensionSpring(), 4), 0.012665233},
        {engineering_case("SpeedReducer", EA::problems::SpeedReducer(), 11), 2994.471066},
    };
    for (const auto& [c, published] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.best_value, published, 1e-6 * published);
        EXPECT_NEAR(c.value(c.best_point), c.best_value, 1e-10 * c.best_value);
        EXPECT_EQ(c.violation(c.best_point), 0.0);
        EXPECT_EQ(c.constraints(c.best_point).size(), c.constraint_count);
    }
}

// The violation is the sum of the positive parts, in the constraints' own units.
TEST(Constraints, ViolationSumsThePositivePartsAsPublished) {
    const EA::problems::PressureVessel vessel;
    // Zero thickness and the smallest vessel: g1 = 0.193, g2 = 0.0954, g3 = 1296000 - the
    // volume, g4 = -230.
    const double volume = pi * 100.0 * 10.0 + 4.0 / 3.0 * pi * 1000.0;
    EXPECT_NEAR(vessel.violation({0, 0, 10, 10}), 0.193 + 0.0954 + 1296000.0 - volume, 1e-6);
    EXPECT_EQ(vessel.value({0, 0, 10, 10}), 0.0);

    // The smallest spring, (d, D, N) = (0.05, 0.25, 2), breaks only the deflection:
    // g1 = 1 - D^3 N / (71785 d^4); the shear stress is at 0.92 of its limit (g2 = -0.17).
    const EA::problems::TensionSpring spring;
    EXPECT_NEAR(spring.violation({0.05, 0.25, 2.0}), 1.0 - 0.03125 / 0.44865625, 1e-12);
    EXPECT_NEAR(spring.constraints({0.05, 0.25, 2.0})[1], 0.2375 / 0.314150 + 1.0 / 12.77 - 1.0, 1e-12);
}

// ---- one objective ------------------------------------------------------------------------

TEST(SingleObjective, BestPointsAndHandComputedValues) {
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    const EA::problems::Sphere sphere(4);
    const EA::problems::Rastrigin rastrigin(3);
    const EA::problems::Rosenbrock rosenbrock(3);
    const EA::problems::Ackley ackley(5);
    const EA::problems::Griewank griewank(2);
    const EA::problems::Schwefel schwefel(3);
    const std::vector<Case> cases = {
        {"Sphere best", sphere.value(sphere.best_point()), 0.0},
        {"Sphere", sphere.value({1, -2, 0.5, 0}), 5.25},
        {"Rastrigin best", rastrigin.value(rastrigin.best_point()), 0.0},
        // At whole numbers the cosines are 1: 10 n + sum (x^2 - 10).
        {"Rastrigin at whole numbers", rastrigin.value({1, -2, 3}), 14.0},
        {"Rastrigin at halves", rastrigin.value({0.5, 0.5, 0.5}), 30.0 + 3 * (0.25 + 10.0)},
        {"Rosenbrock best", rosenbrock.value(rosenbrock.best_point()), 0.0},
        {"Rosenbrock at the origin", rosenbrock.value({0, 0, 0}), 2.0},
        {"Rosenbrock", rosenbrock.value({1, 2, 0}), 100.0 + 0.0 + 100.0 * 16.0 + 1.0},
        {"Ackley best", ackley.value(ackley.best_point()), 0.0},
        // At whole numbers the cosines are 1, so the second term is -e.
        {"Ackley at ones", ackley.value({1, 1, 1, 1, 1}), -20.0 * std::exp(-0.2) + 20.0},
        {"Griewank best", griewank.value(griewank.best_point()), 0.0},
        {"Griewank", griewank.value({pi / 2, 0}), 1.0 + pi * pi / 16000.0},
        {"Schwefel best", schwefel.value(schwefel.best_point()), 0.0},
        {"Schwefel at the origin", schwefel.value({0, 0, 0}), 3 * 418.9828872724338},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-11 * (1 + std::fabs(c.expected))) << c.name;
    EXPECT_EQ(rosenbrock.best_point(), (Point{1, 1, 1}));
    EXPECT_EQ(schwefel.lower_bounds(), (std::vector<double>{-500, -500, -500}));
}

// ---- arguments ----------------------------------------------------------------------------

TEST(ProblemArguments, AreCheckedWithMessagesThatNameTheProblem) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message_start;
    };
    const EA::problems::Dtlz dtlz2(2, 3);
    const EA::problems::Wfg wfg1(1, 3);
    const EA::problems::Zdt zdt4(4);
    const std::vector<Case> cases = {
        {"ZDT5", [] { EA::problems::Zdt(5); }, "EA::problems::Zdt: the problem number is 5"},
        {"ZDT with one variable", [] { EA::problems::Zdt(1, 1); }, "EA::problems::Zdt: ZDT1 needs at least 2"},
        {"DTLZ8", [] { EA::problems::Dtlz(8, 3); }, "EA::problems::Dtlz: the problem number is 8"},
        {"DTLZ with one objective", [] { EA::problems::Dtlz(2, 1); },
         "EA::problems::Dtlz: the number of objectives is 1"},
        {"DTLZ without distance variables", [] { EA::problems::Dtlz(2, 3, 2); },
         "EA::problems::Dtlz: DTLZ2 with 3 objectives needs at least 3 variables"},
        {"WFG with k not a multiple of M - 1", [] { EA::problems::Wfg(4, 3, 5); }, "EA::problems::Wfg: k is 5"},
        {"WFG2 with an odd l", [] { EA::problems::Wfg(2, 3, 4, 5); }, "EA::problems::Wfg: l is 5"},
        {"WFG10", [] { EA::problems::Wfg(10, 3); }, "EA::problems::Wfg: the problem number is 10"},
        {"too few variables", [&] { dtlz2.objectives(std::vector<double>(11, 0.5)); },
         "EA::problems::Dtlz: DTLZ2 with 3 objectives takes 12 variables, got 11"},
        {"a variable above its bound", [&] { wfg1.objectives(variables(24, {2.5}, 0.0)); },
         "EA::problems::Wfg: WFG1: variable 0 is 2.5, outside its bounds [0, 2]"},
        {"a NaN variable", [&] { zdt4.objectives(variables(10, {0.5, std::nan("")}, 0.0)); },
         "EA::problems::Zdt: ZDT4: variable 1 is nan"},
        {"ZDT4 below -5", [&] { zdt4.objectives(variables(10, {0.5, -5.5}, 0.0)); },
         "EA::problems::Zdt: ZDT4: variable 1 is -5.5, outside its bounds [-5, 5]"},
        {"no divisions", [&] { dtlz2.reference_front(0); }, "EA::problems::Dtlz: reference_front needs at least 1"},
        // A front in pieces is sampled on a grid of (divisions + 1)^(M - 1) points.
        {"a grid too fine for the objectives", [] { EA::problems::Dtlz(7, 10).reference_front(12); },
         "EA::problems::Dtlz: reference_front(12) samples 13^9 points of the position variables, more than the "
         "1000000 it takes"},
        {"constrained type 4", [] { EA::problems::ConstrainedDtlz(4, 3); },
         "EA::problems::ConstrainedDtlz: the type is 4"},
        {"constraints of the wrong length",
         [] { EA::problems::ConstrainedDtlz(1, 3).constraints_of_objectives({1, 2}); },
         "EA::problems::ConstrainedDtlz: C1-DTLZ1 has 3 objectives, got a vector of 2"},
        {"Rosenbrock of one variable", [] { EA::problems::Rosenbrock(1); },
         "EA::problems::Rosenbrock: the number of variables is 1"},
        {"Sphere of no variable", [] { EA::problems::Sphere(0); },
         "EA::problems::Sphere: the number of variables is 0"},
        // Too many rather than too few: g++ 12 at -O3 warns of the reads past a short vector
        // that the check rules out.
        {"engineering problem with too many variables",
         [] { EA::problems::SpeedReducer().value(std::vector<double>(9, 3.0)); },
         "EA::problems::SpeedReducer: SpeedReducer takes 7 variables, got 9"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << c.what << ": " << e.what();
        }
    }
}

TEST(ProblemArguments, DefaultSizesAreThePublishedOnes) {
    EXPECT_EQ(EA::problems::Zdt(1).variable_count(), 30u);
    EXPECT_EQ(EA::problems::Zdt(6).variable_count(), 10u);
    EXPECT_EQ(EA::problems::Zdt(4).lower_bounds()[0], 0.0);
    EXPECT_EQ(EA::problems::Zdt(4).lower_bounds()[1], -5.0);
    EXPECT_EQ(EA::problems::Dtlz(1, 3).variable_count(), 7u);
    EXPECT_EQ(EA::problems::Dtlz(4, 5).variable_count(), 14u);
    EXPECT_EQ(EA::problems::Dtlz(7, 3).variable_count(), 22u);
    EXPECT_EQ(EA::problems::Dtlz(3, 3, 20).distance_variable_count(), 18u);
    const EA::problems::Wfg wfg(5, 3);
    EXPECT_EQ(wfg.variable_count(), 24u);
    EXPECT_EQ(wfg.position_variable_count(), 4u);
    EXPECT_EQ(wfg.upper_bounds()[23], 48.0);
    EXPECT_EQ(EA::problems::ConstrainedDtlz(1, 5).variable_count(), 9u);
    EXPECT_EQ(EA::problems::ConstrainedDtlz(3, 5).variable_count(), 14u);
}

}  // namespace
