#ifndef EA_PROBLEMS_WFG_HPP
#define EA_PROBLEMS_WFG_HPP

// The WFG problems of any number of objectives.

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

// ---- any number of objectives: WFG ---------------------------------------------------------

namespace detail {

// The transformations and shapes of the WFG toolkit (Huband, Hingston, Barone, While 2006).
namespace wfg {

inline double b_poly(double y, double alpha) { return std::pow(y, alpha); }

inline double b_flat(double y, double A, double B, double C) {
    return A + std::min(0.0, std::floor(y - B)) * A * (B - y) / B -
           std::min(0.0, std::floor(C - y)) * (1.0 - A) * (y - C) / (1.0 - C);
}

inline double b_param(double y, double u, double A, double B, double C) {
    const double v = A - (1.0 - 2.0 * u) * std::fabs(std::floor(0.5 - u) + A);
    return std::pow(y, B + (C - B) * v);
}

inline double s_linear(double y, double A) { return std::fabs(y - A) / std::fabs(std::floor(A - y) + A); }

inline double s_decept(double y, double A, double B, double C) {
    const double below = std::floor(y - A + B) * (1.0 - C + (A - B) / B) / (A - B);
    const double above = std::floor(A + B - y) * (1.0 - C + (1.0 - A - B) / B) / (1.0 - A - B);
    return 1.0 + (std::fabs(y - A) - B) * (below + above + 1.0 / B);
}

inline double s_multi(double y, double A, double B, double C) {
    const double r = std::fabs(y - C) / (2.0 * (std::floor(C - y) + C));
    return (1.0 + std::cos((4.0 * A + 2.0) * pi * (0.5 - r)) + 4.0 * B * r * r) / (B + 2.0);
}

// The weighted mean of y[first, last) with the weights w[first, last).
inline double r_sum(const std::vector<double>& y, const std::vector<double>& w, std::size_t first, std::size_t last) {
    double numerator = 0.0;
    double denominator = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        numerator += w[i] * y[i];
        denominator += w[i];
    }
    return numerator / denominator;
}

inline double r_nonsep(const std::vector<double>& y, std::size_t first, std::size_t last, std::size_t A) {
    const std::size_t n = last - first;
    double numerator = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        numerator += y[first + j];
        for (std::size_t k = 0; k + 2 <= A; ++k) numerator += std::fabs(y[first + j] - y[first + (j + 1 + k) % n]);
    }
    const double a = static_cast<double>(A);
    const double half = std::ceil(a / 2.0);
    return numerator / (static_cast<double>(n) / a * half * (1.0 + 2.0 * a - 2.0 * half));
}

enum class Shape { linear, convex, concave, convex_mixed, convex_disconnected };

// h_m (m from 1 to M) of the position parameters x_1..x_{M-1}.
inline double shape_value(Shape shape, const std::vector<double>& x, std::size_t m, std::size_t M) {
    const std::size_t products = M - m;
    double h = 1.0;
    if (m == M && shape == Shape::convex_mixed) {
        const double A = 5.0;
        return 1.0 - x[0] - std::cos(2.0 * A * pi * x[0] + pi / 2.0) / (2.0 * A * pi);
    }
    if (m == M && shape == Shape::convex_disconnected) {
        const double c = std::cos(5.0 * x[0] * pi);
        return 1.0 - x[0] * c * c;
    }
    for (std::size_t i = 0; i < products; ++i) {
        switch (shape) {
            case Shape::linear: h *= x[i]; break;
            case Shape::concave: h *= std::sin(x[i] * pi / 2.0); break;
            default: h *= 1.0 - std::cos(x[i] * pi / 2.0); break;
        }
    }
    if (m > 1) {
        const double last = x[products];
        switch (shape) {
            case Shape::linear: h *= 1.0 - last; break;
            case Shape::concave: h *= std::cos(last * pi / 2.0); break;
            default: h *= 1.0 - std::sin(last * pi / 2.0); break;
        }
    }
    return h;
}

}  // namespace wfg
}  // namespace detail

// WFG1 to WFG9 of the WFG toolkit (Huband, Hingston, Barone, While 2006), as pagmo 2.18
// implements them: M objectives, k position-related and l distance-related variables
// (n = k + l), z_i in [0, 2i] (i from 1). k must be a multiple of M - 1, and l even for
// WFG2 and WFG3. On the true front every distance parameter is at its optimum and
// f_m = 2m h_m(x_1, ..., x_{M-1}): convex with a mixed last objective (WFG1), convex with a
// disconnected last objective (WFG2), linear and degenerate (WFG3), the ellipsoid
// sum (f_m / 2m)^2 = 1 (WFG4-9).
//
// WFG3's reference front is the line of the published definition (x_2..x_{M-1} = 0.5 on the
// front). For M >= 3 the true front is larger (Ishibuchi, Masuda and Nojima 2016: off the
// optimum of the distance variables the position parameters that A_i = 0 pins to 0.5 come
// free, and some of the points they reach are non-dominated), so an IGD against the line is
// only indicative.
class Wfg : public detail::Box {
public:
    // k = 0 takes 2 (M - 1), the usual setting, and l = 0 takes 20.
    Wfg(int number, std::size_t M, std::size_t k = 0, std::size_t l = 0)
        : id(number), M_objectives(M), k_position(k == 0 ? 2 * (M - 1) : k), l_distance(l == 0 ? 20 : l) {
        if (number < 1 || number > 9)
            detail::problem_error("Wfg", "the problem number is " + std::to_string(number) + "; WFG has 1 to 9");
        detail::require_objectives("Wfg", M);
        if (k_position % (M - 1) != 0)
            detail::problem_error("Wfg", "k is " + std::to_string(k_position) + "; the position variables of " +
                                             std::to_string(M) + " objectives must be a multiple of " +
                                             std::to_string(M - 1) + " (M - 1)");
        if ((number == 2 || number == 3) && l_distance % 2 != 0)
            detail::problem_error("Wfg", "l is " + std::to_string(l_distance) + "; WFG" + std::to_string(number) +
                                             " pairs its distance variables, so l must be even");
        const std::size_t n = k_position + l_distance;
        lower.assign(n, 0.0);
        upper.resize(n);
        for (std::size_t i = 0; i < n; ++i) upper[i] = 2.0 * static_cast<double>(i + 1);
    }

    int number() const { return id; }
    std::string name() const { return "WFG" + std::to_string(id); }
    std::size_t objective_count() const { return M_objectives; }
    std::size_t position_variable_count() const { return k_position; }
    std::size_t distance_variable_count() const { return l_distance; }

    Point objectives(const std::vector<double>& z) const {
        require_within_bounds("Wfg", [this] { return name(); }, z);
        std::vector<double> y(z.size());
        for (std::size_t i = 0; i < z.size(); ++i) y[i] = z[i] / upper[i];
        return objectives_of_parameters(transform(y));
    }

    Front reference_front(std::size_t divisions) const {
        detail::require_divisions("Wfg", divisions);
        const std::size_t M = M_objectives;
        Front front;
        if (id >= 4) {
            front = detail::sphere_lattice(M, divisions);
            for (Point& p : front)
                for (std::size_t m = 0; m < M; ++m) p[m] *= 2.0 * static_cast<double>(m + 1);
            return front;
        }
        if (id == 3) {
            std::vector<double> x(M - 1, 0.5);
            for (std::size_t i = 0; i <= divisions; ++i) {
                x[0] = static_cast<double>(i) / static_cast<double>(divisions);
                front.push_back(front_point(x));
            }
            return front;
        }
        for (const Point& x : detail::unit_grid("Wfg", M - 1, divisions)) front.push_back(front_point(x));
        return detail::non_dominated(front);
    }

private:
    using Shape = detail::wfg::Shape;

    Shape shape() const {
        if (id == 1) return Shape::convex_mixed;
        if (id == 2) return Shape::convex_disconnected;
        if (id == 3) return Shape::linear;
        return Shape::concave;
    }

    // The objectives at the optimum of the distance parameters, for position parameters x.
    Point front_point(const std::vector<double>& x) const {
        Point f(M_objectives);
        for (std::size_t m = 1; m <= M_objectives; ++m)
            f[m - 1] = 2.0 * static_cast<double>(m) * detail::wfg::shape_value(shape(), x, m, M_objectives);
        return f;
    }

    // t_1..t_M of the problem from the normalised variables y in [0, 1].
    std::vector<double> transform(std::vector<double> y) const {
        namespace w = detail::wfg;
        const std::size_t n = y.size();
        const std::size_t k = k_position;
        const double biased_A = 0.98 / 49.98;
        std::vector<double> ones(n, 1.0);
        switch (id) {
            case 1: {
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_linear(y[i], 0.35);
                for (std::size_t i = k; i < n; ++i) y[i] = w::b_flat(y[i], 0.8, 0.75, 0.85);
                for (std::size_t i = 0; i < n; ++i) y[i] = w::b_poly(y[i], 0.02);
                std::vector<double> weights(n);
                for (std::size_t i = 0; i < n; ++i) weights[i] = 2.0 * static_cast<double>(i + 1);
                return weighted_sums(y, weights);
            }
            case 2:
            case 3: {
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_linear(y[i], 0.35);
                std::vector<double> pairs(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(k));
                for (std::size_t i = k; i < n; i += 2) pairs.push_back(w::r_nonsep(y, i, i + 2, 2));
                return weighted_sums(pairs, ones);
            }
            case 4:
                for (double& v : y) v = w::s_multi(v, 30.0, 10.0, 0.35);
                return weighted_sums(y, ones);
            case 5:
                for (double& v : y) v = w::s_decept(v, 0.35, 0.001, 0.05);
                return weighted_sums(y, ones);
            case 6:
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_linear(y[i], 0.35);
                return nonseparable_sums(y);
            case 7: {
                // Each position variable is biased by the mean of the variables after it, as
                // they were before this step.
                const std::vector<double> before = y;
                for (std::size_t i = 0; i < k; ++i)
                    y[i] = w::b_param(before[i], w::r_sum(before, ones, i + 1, n), biased_A, 0.02, 50.0);
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_linear(y[i], 0.35);
                return weighted_sums(y, ones);
            }
            case 8: {
                const std::vector<double> before = y;
                for (std::size_t i = k; i < n; ++i)
                    y[i] = w::b_param(before[i], w::r_sum(before, ones, 0, i), biased_A, 0.02, 50.0);
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_linear(y[i], 0.35);
                return weighted_sums(y, ones);
            }
            default: {
                const std::vector<double> before = y;
                for (std::size_t i = 0; i + 1 < n; ++i)
                    y[i] = w::b_param(before[i], w::r_sum(before, ones, i + 1, n), biased_A, 0.02, 50.0);
                for (std::size_t i = 0; i < k; ++i) y[i] = w::s_decept(y[i], 0.35, 0.001, 0.05);
                for (std::size_t i = k; i < n; ++i) y[i] = w::s_multi(y[i], 30.0, 95.0, 0.35);
                return nonseparable_sums(y);
            }
        }
    }

    // t_1..t_{M-1} as weighted means of the groups of k / (M - 1) position parameters, t_M of
    // the rest.
    std::vector<double> weighted_sums(const std::vector<double>& y, const std::vector<double>& w) const {
        const std::size_t group = k_position / (M_objectives - 1);
        std::vector<double> t(M_objectives);
        for (std::size_t m = 0; m + 1 < M_objectives; ++m) t[m] = detail::wfg::r_sum(y, w, m * group, (m + 1) * group);
        t[M_objectives - 1] = detail::wfg::r_sum(y, w, k_position, y.size());
        return t;
    }

    std::vector<double> nonseparable_sums(const std::vector<double>& y) const {
        const std::size_t group = k_position / (M_objectives - 1);
        std::vector<double> t(M_objectives);
        for (std::size_t m = 0; m + 1 < M_objectives; ++m)
            t[m] = detail::wfg::r_nonsep(y, m * group, (m + 1) * group, group);
        t[M_objectives - 1] = detail::wfg::r_nonsep(y, k_position, y.size(), l_distance);
        return t;
    }

    // f_m = x_M + 2m h_m(x_1..x_{M-1}), where x_i = max(t_M, A_i)(t_i - 0.5) + 0.5 and A_i is
    // 1, except for WFG3's A_2..A_{M-1} = 0, which make its front degenerate.
    Point objectives_of_parameters(const std::vector<double>& t) const {
        const double distance = t[M_objectives - 1];
        std::vector<double> x(M_objectives - 1);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double A = id == 3 && i > 0 ? 0.0 : 1.0;
            x[i] = std::max(distance, A) * (t[i] - 0.5) + 0.5;
        }
        Point f = front_point(x);
        for (double& v : f) v += distance;
        return f;
    }

    int id;
    std::size_t M_objectives;
    std::size_t k_position;
    std::size_t l_distance;
};

}  // namespace problems
}  // namespace EA

#endif
