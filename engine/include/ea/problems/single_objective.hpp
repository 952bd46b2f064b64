#ifndef EA_PROBLEMS_SINGLE_OBJECTIVE_HPP
#define EA_PROBLEMS_SINGLE_OBJECTIVE_HPP

// One objective: the classic test functions, and the engineering design problems with their
// constraints.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common.hpp"

namespace EA {
namespace problems {

// ---- one objective ------------------------------------------------------------------------

namespace detail {

// What every single-objective problem has: a name, its box, its best value and a point where
// it is reached.
class Benchmark : public Box {
public:
    const std::string& name() const { return label; }
    double best_value() const { return best; }
    const Point& best_point() const { return optimum; }

protected:
    Benchmark(std::string problem, std::vector<double> low, std::vector<double> high, Point best_x, double best_f)
        : Box(std::move(low), std::move(high)), label(std::move(problem)), optimum(std::move(best_x)), best(best_f) {}

    // The same bounds and best coordinate for each of n variables.
    Benchmark(std::string problem, std::size_t n, std::size_t minimum_n, double low, double high, double best_x)
        : Box(n, low, high), label(std::move(problem)), optimum(n, best_x), best(0.0) {
        if (n < minimum_n)
            problem_error(label.c_str(), "the number of variables is " + std::to_string(n) + "; " + label +
                                             " needs at least " + std::to_string(minimum_n));
    }

    void require_x(const std::vector<double>& x) const {
        require_length(label.c_str(), [this] { return label; }, x);
    }

private:
    std::string label;
    Point optimum;
    double best;
};

}  // namespace detail

// sum x_i^2, x in [-5.12, 5.12]^n; 0 at the origin.
class Sphere : public detail::Benchmark {
public:
    explicit Sphere(std::size_t n) : Benchmark("Sphere", n, 1, -5.12, 5.12, 0.0) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        double sum = 0.0;
        for (double v : x) sum += v * v;
        return sum;
    }
};

// 10 n + sum (x_i^2 - 10 cos(2 pi x_i)), x in [-5.12, 5.12]^n; 0 at the origin, with a local
// minimum near every point of the integer grid.
class Rastrigin : public detail::Benchmark {
public:
    explicit Rastrigin(std::size_t n) : Benchmark("Rastrigin", n, 1, -5.12, 5.12, 0.0) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        double sum = 10.0 * static_cast<double>(x.size());
        for (double v : x) sum += v * v - 10.0 * std::cos(2.0 * detail::pi * v);
        return sum;
    }
};

// sum_{i<n} 100 (x_{i+1} - x_i^2)^2 + (x_i - 1)^2, x in [-5, 10]^n, n >= 2; 0 at (1, ..., 1),
// at the end of a long curved valley.
class Rosenbrock : public detail::Benchmark {
public:
    explicit Rosenbrock(std::size_t n) : Benchmark("Rosenbrock", n, 2, -5.0, 10.0, 1.0) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        double sum = 0.0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i)
            sum += 100.0 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (x[i] - 1.0) * (x[i] - 1.0);
        return sum;
    }
};

// -20 exp(-0.2 sqrt(sum x_i^2 / n)) - exp(sum cos(2 pi x_i) / n) + 20 + e,
// x in [-32.768, 32.768]^n; 0 at the origin.
class Ackley : public detail::Benchmark {
public:
    explicit Ackley(std::size_t n) : Benchmark("Ackley", n, 1, -32.768, 32.768, 0.0) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        const double n = static_cast<double>(x.size());
        double squares = 0.0;
        double cosines = 0.0;
        for (double v : x) {
            squares += v * v;
            cosines += std::cos(2.0 * detail::pi * v);
        }
        return -20.0 * std::exp(-0.2 * std::sqrt(squares / n)) - std::exp(cosines / n) + 20.0 + std::exp(1.0);
    }
};

// 1 + sum x_i^2 / 4000 - prod cos(x_i / sqrt(i)) (i from 1), x in [-600, 600]^n; 0 at the origin.
class Griewank : public detail::Benchmark {
public:
    explicit Griewank(std::size_t n) : Benchmark("Griewank", n, 1, -600.0, 600.0, 0.0) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        double sum = 0.0;
        double product = 1.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sum += x[i] * x[i];
            product *= std::cos(x[i] / std::sqrt(static_cast<double>(i + 1)));
        }
        return 1.0 + sum / 4000.0 - product;
    }
};

// 418.9828872724338 n - sum x_i sin(sqrt(|x_i|)), x in [-500, 500]^n; 0 (to about 1e-12 n) at
// x_i = 420.968746359982, near a corner of the box and far from the next best minima.
class Schwefel : public detail::Benchmark {
public:
    explicit Schwefel(std::size_t n) : Benchmark("Schwefel", n, 1, -500.0, 500.0, 420.968746359982) {}
    double value(const std::vector<double>& x) const {
        require_x(x);
        double sum = 418.9828872724338 * static_cast<double>(x.size());
        for (double v : x) sum -= v * std::sin(std::sqrt(std::fabs(v)));
        return sum;
    }
};

// ---- one objective with constraints: engineering design ------------------------------------
//
// The four classic problems of the engineering-design literature, in their usual published
// form: value(x) is the cost, constraints(x) the values g_i(x) <= 0 exactly as published (in
// their own units, not normalised, so that a violation sums inches, pounds and psi as they
// come), violation(x) the sum of their positive parts. best_value() is the best known cost of
// that form and best_point() a feasible point (violation 0) that reaches it to about 1e-10.

// Welded beam (x = h, l, t, b): the cheapest weld and bar that carry a load of 6000 lb at 14 in
// within the shear stress (13600 psi), bending stress (30000 psi), buckling load and end
// deflection (0.25 in) allowed. 0.1 <= h, b <= 2, 0.1 <= l, t <= 10; seven constraints, best
// 1.724852309.
class WeldedBeam : public detail::Benchmark {
public:
    WeldedBeam()
        : Benchmark("WeldedBeam", {0.1, 0.1, 0.1, 0.1}, {2.0, 10.0, 10.0, 2.0},
                    {0.205729639786080, 3.47048866562800, 9.03662391035763, 0.205729639786080}, 1.724852308597) {}

    double value(const std::vector<double>& x) const {
        require_x(x);
        return 1.10471 * x[0] * x[0] * x[1] + 0.04811 * x[2] * x[3] * (14.0 + x[1]);
    }

    std::vector<double> constraints(const std::vector<double>& x) const {
        require_x(x);
        const double h = x[0], l = x[1], t = x[2], b = x[3];
        const double P = 6000.0, L = 14.0, E = 30e6, G = 12e6;
        const double half_sum = (h + t) / 2.0;
        const double shear_primary = P / (std::sqrt(2.0) * h * l);
        const double moment = P * (L + l / 2.0);
        const double R = std::sqrt(l * l / 4.0 + half_sum * half_sum);
        const double J = 2.0 * (std::sqrt(2.0) * h * l * (l * l / 12.0 + half_sum * half_sum));
        const double shear_secondary = moment * R / J;
        const double shear = std::sqrt(shear_primary * shear_primary +
                                       2.0 * shear_primary * shear_secondary * l / (2.0 * R) +
                                       shear_secondary * shear_secondary);
        const double bending = 6.0 * P * L / (b * t * t);
        const double deflection = 4.0 * P * L * L * L / (E * t * t * t * b);
        const double buckling = 4.013 * E * std::sqrt(t * t * std::pow(b, 6.0) / 36.0) / (L * L) *
                                (1.0 - t / (2.0 * L) * std::sqrt(E / (4.0 * G)));
        return {shear - 13600.0,
                bending - 30000.0,
                h - b,
                0.10471 * h * h + 0.04811 * t * b * (14.0 + l) - 5.0,
                0.125 - h,
                deflection - 0.25,
                P - buckling};
    }

    double violation(const std::vector<double>& x) const { return detail::violation_of(constraints(x)); }
};

// Pressure vessel (x = shell thickness Ts, head thickness Th, inner radius R, length L): the
// cheapest cylindrical vessel with hemispherical heads that holds 1296000 in^3 (750 ft^3) at
// 3000 psi, the thicknesses at least the code's 0.0193 R and 0.00954 R. The continuous form:
// 0 <= Ts, Th <= 99, 10 <= R, L <= 200; four constraints, best 5885.332774 (the form with
// thicknesses in steps of 0.0625 in has 6059.714335).
class PressureVessel : public detail::Benchmark {
public:
    PressureVessel()
        : Benchmark("PressureVessel", {0.0, 0.0, 10.0, 10.0}, {99.0, 99.0, 200.0, 200.0},
                    {0.77816864137514, 0.38464916262792, 40.3196187241, 200.0}, 5885.332773616) {}

    double value(const std::vector<double>& x) const {
        require_x(x);
        return 0.6224 * x[0] * x[2] * x[3] + 1.7781 * x[1] * x[2] * x[2] + 3.1661 * x[0] * x[0] * x[3] +
               19.84 * x[0] * x[0] * x[2];
    }

    std::vector<double> constraints(const std::vector<double>& x) const {
        require_x(x);
        return {-x[0] + 0.0193 * x[2], -x[1] + 0.00954 * x[2],
                -detail::pi * x[2] * x[2] * x[3] - 4.0 / 3.0 * detail::pi * x[2] * x[2] * x[2] + 1296000.0,
                x[3] - 240.0};
    }

    double violation(const std::vector<double>& x) const { return detail::violation_of(constraints(x)); }
};

// Tension/compression spring (x = wire diameter d, mean coil diameter D, active coils N): the
// lightest spring within the minimum deflection, shear stress, surge frequency and outside
// diameter allowed. 0.05 <= d <= 2, 0.25 <= D <= 1.3, 2 <= N <= 15; four constraints, best
// 0.012665233.
class TensionSpring : public detail::Benchmark {
public:
    TensionSpring()
        : Benchmark("TensionSpring", {0.05, 0.25, 2.0}, {2.0, 1.3, 15.0},
                    {0.0516890543663, 0.356717578218, 11.2889752248}, 0.0126652327883) {}

    double value(const std::vector<double>& x) const {
        require_x(x);
        return (x[2] + 2.0) * x[1] * x[0] * x[0];
    }

    std::vector<double> constraints(const std::vector<double>& x) const {
        require_x(x);
        const double d = x[0], D = x[1], N = x[2];
        return {1.0 - D * D * D * N / (71785.0 * std::pow(d, 4.0)),
                (4.0 * D * D - d * D) / (12566.0 * (D * d * d * d - std::pow(d, 4.0))) + 1.0 / (5108.0 * d * d) - 1.0,
                1.0 - 140.45 * d / (D * D * N), (D + d) / 1.5 - 1.0};
    }

    double violation(const std::vector<double>& x) const { return detail::violation_of(constraints(x)); }
};

// Speed reducer (Golinski; x = face width, tooth module, pinion teeth, the two shaft lengths
// between bearings, the two shaft diameters): the lightest gearbox within the bending and
// surface stress of the teeth, the shafts' deflections and stresses. 2.6 <= x1 <= 3.6,
// 0.7 <= x2 <= 0.8, 17 <= x3 <= 28, 7.3 <= x4, x5 <= 8.3, 2.9 <= x6 <= 3.9, 5 <= x7 <= 5.5
// (x3 is a tooth count; the best point has a whole one); eleven constraints, best 2994.471066
// (the form with 7.8 <= x5 has 2996.348165).
class SpeedReducer : public detail::Benchmark {
public:
    SpeedReducer()
        : Benchmark("SpeedReducer", {2.6, 0.7, 17.0, 7.3, 7.3, 2.9, 5.0}, {3.6, 0.8, 28.0, 8.3, 8.3, 3.9, 5.5},
                    {3.5, 0.7, 17.0, 7.3, 7.71531991148, 3.35021466610, 5.286654464981}, 2994.471066147) {}

    double value(const std::vector<double>& x) const {
        require_x(x);
        return 0.7854 * x[0] * x[1] * x[1] * (3.3333 * x[2] * x[2] + 14.9334 * x[2] - 43.0934) -
               1.508 * x[0] * (x[5] * x[5] + x[6] * x[6]) + 7.4777 * (x[5] * x[5] * x[5] + x[6] * x[6] * x[6]) +
               0.7854 * (x[3] * x[5] * x[5] + x[4] * x[6] * x[6]);
    }

    std::vector<double> constraints(const std::vector<double>& x) const {
        require_x(x);
        const double load4 = 745.0 * x[3] / (x[1] * x[2]);
        const double load5 = 745.0 * x[4] / (x[1] * x[2]);
        return {27.0 / (x[0] * x[1] * x[1] * x[2]) - 1.0,
                397.5 / (x[0] * x[1] * x[1] * x[2] * x[2]) - 1.0,
                1.93 * x[3] * x[3] * x[3] / (x[1] * x[2] * std::pow(x[5], 4.0)) - 1.0,
                1.93 * x[4] * x[4] * x[4] / (x[1] * x[2] * std::pow(x[6], 4.0)) - 1.0,
                std::sqrt(load4 * load4 + 16.9e6) / (110.0 * x[5] * x[5] * x[5]) - 1.0,
                std::sqrt(load5 * load5 + 157.5e6) / (85.0 * x[6] * x[6] * x[6]) - 1.0,
                x[1] * x[2] / 40.0 - 1.0,
                5.0 * x[1] / x[0] - 1.0,
                x[0] / (12.0 * x[1]) - 1.0,
                (1.5 * x[5] + 1.9) / x[3] - 1.0,
                (1.1 * x[6] + 1.9) / x[4] - 1.0};
    }

    double violation(const std::vector<double>& x) const { return detail::violation_of(constraints(x)); }
};

}  // namespace problems
}  // namespace EA

#endif
