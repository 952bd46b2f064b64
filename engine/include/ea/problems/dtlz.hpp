#ifndef EA_PROBLEMS_DTLZ_HPP
#define EA_PROBLEMS_DTLZ_HPP

// The DTLZ problems of any number of objectives, and their constrained forms C1-DTLZ1,
// C2-DTLZ2 and C3-DTLZ4.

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

// ---- any number of objectives: DTLZ --------------------------------------------------------

// DTLZ1 to DTLZ7 of Deb, Thiele, Laumanns and Zitzler (2002/2005), M objectives, x in [0, 1]^n
// with n = M - 1 + k: the first M - 1 variables place a point on the front, the last k (the
// distance variables) set g, which is 0 on the front (1 for DTLZ7). DTLZ4 raises the position
// variables to alpha = 100. True fronts: the plane f1 + ... + fM = 0.5 (DTLZ1), the unit
// sphere (DTLZ2-4), a quarter circle lifted into M dimensions (DTLZ5, DTLZ6), 2^(M-1)
// separate patches (DTLZ7).
class Dtlz : public detail::Box {
public:
    static constexpr double alpha = 100.0;

    // n = 0 takes the published k: 5 for DTLZ1, 10 for DTLZ2-6, 20 for DTLZ7.
    Dtlz(int number, std::size_t M, std::size_t n = 0) : id(number), M_objectives(M) {
        if (number < 1 || number > 7)
            detail::problem_error("Dtlz", "the problem number is " + std::to_string(number) + "; DTLZ has 1 to 7");
        detail::require_objectives("Dtlz", M);
        if (n == 0) n = M - 1 + (number == 1 ? 5 : number == 7 ? 20 : 10);
        if (n < M)
            detail::problem_error("Dtlz", "DTLZ" + std::to_string(number) + " with " + std::to_string(M) +
                                              " objectives needs at least " + std::to_string(M) +
                                              " variables (M - 1 position variables and at least one more), got " +
                                              std::to_string(n));
        lower.assign(n, 0.0);
        upper.assign(n, 1.0);
    }

    int number() const { return id; }
    std::string name() const { return "DTLZ" + std::to_string(id); }
    std::size_t objective_count() const { return M_objectives; }
    // k, the variables after the first M - 1.
    std::size_t distance_variable_count() const { return variable_count() - (M_objectives - 1); }

    Point objectives(const std::vector<double>& x) const {
        require_within_bounds(
            "Dtlz", [this] { return name() + " with " + std::to_string(M_objectives) + " objectives"; }, x);
        const double g = distance(x);
        if (id == 1) return linear_front(x, g);
        if (id == 7) return patches(x, g);
        std::vector<double> angle(M_objectives - 1);
        for (std::size_t i = 0; i < angle.size(); ++i) {
            if (id == 4)
                angle[i] = std::pow(x[i], alpha) * detail::pi / 2.0;
            else if (id >= 5 && i > 0)
                angle[i] = detail::pi / (4.0 * (1.0 + g)) * (1.0 + 2.0 * g * x[i]);
            else
                angle[i] = x[i] * detail::pi / 2.0;
        }
        return spherical_front(angle, g);
    }

    Front reference_front(std::size_t divisions) const {
        detail::require_divisions("Dtlz", divisions);
        if (id == 1) {
            Front front = detail::simplex_lattice(M_objectives, divisions);
            for (Point& p : front)
                for (double& f : p) f *= 0.5;
            return front;
        }
        if (id <= 4) return detail::sphere_lattice(M_objectives, divisions);
        std::vector<double> x(variable_count(), id == 6 ? 0.0 : 0.5);
        if (id == 7) std::fill(x.begin() + static_cast<std::ptrdiff_t>(M_objectives - 1), x.end(), 0.0);
        Front front;
        if (id <= 6) {
            // g = 0 puts every angle after the first at pi / 4: the front is a curve in x_1.
            for (std::size_t i = 0; i <= divisions; ++i) {
                x[0] = static_cast<double>(i) / static_cast<double>(divisions);
                front.push_back(objectives(x));
            }
            return front;
        }
        for (const Point& position : detail::unit_grid("Dtlz", M_objectives - 1, divisions)) {
            std::copy(position.begin(), position.end(), x.begin());
            front.push_back(objectives(x));
        }
        return detail::non_dominated(front);
    }

private:
    double distance(const std::vector<double>& x) const {
        const std::size_t first = M_objectives - 1;
        const auto k = static_cast<double>(x.size() - first);
        double g = 0.0;
        if (id == 1 || id == 3) {
            // 11^k - 1 local fronts.
            double sum = 0.0;
            for (std::size_t i = first; i < x.size(); ++i)
                sum += (x[i] - 0.5) * (x[i] - 0.5) - std::cos(20.0 * detail::pi * (x[i] - 0.5));
            return 100.0 * (k + sum);
        }
        if (id == 6) {
            for (std::size_t i = first; i < x.size(); ++i) g += std::pow(x[i], 0.1);
            return g;
        }
        if (id == 7) {
            for (std::size_t i = first; i < x.size(); ++i) g += x[i];
            return 1.0 + 9.0 / k * g;
        }
        for (std::size_t i = first; i < x.size(); ++i) g += (x[i] - 0.5) * (x[i] - 0.5);
        return g;
    }

    Point linear_front(const std::vector<double>& x, double g) const {
        const std::size_t position_count = M_objectives - 1;
        Point f(M_objectives, 1.0 + g);
        for (std::size_t m = 0; m < f.size(); ++m) {
            f[m] *= 0.5;
            const std::size_t products = position_count - m;
            for (std::size_t i = 0; i < products; ++i) f[m] *= x[i];
            if (m > 0) f[m] *= 1.0 - x[products];
        }
        return f;
    }

    Point spherical_front(const std::vector<double>& angle, double g) const {
        Point f(M_objectives, 1.0 + g);
        for (std::size_t m = 0; m < f.size(); ++m) {
            const std::size_t products = angle.size() - m;
            for (std::size_t i = 0; i < products; ++i) f[m] *= std::cos(angle[i]);
            if (m > 0) f[m] *= std::sin(angle[products]);
        }
        return f;
    }

    Point patches(const std::vector<double>& x, double g) const {
        Point f(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(M_objectives - 1));
        double h = static_cast<double>(M_objectives);
        for (double fi : f) h -= fi / (1.0 + g) * (1.0 + std::sin(3.0 * detail::pi * fi));
        f.push_back((1.0 + g) * h);
        return f;
    }

    int id;
    std::size_t M_objectives;
};

// ---- constrained DTLZ ---------------------------------------------------------------------

// The constrained DTLZ problems of Jain and Deb (2014), M objectives: type 1 is C1-DTLZ1, type 2
// C2-DTLZ2, type 3 C3-DTLZ4, on the objectives of the DTLZ problem they name. The constraints,
// written as g_i(x) <= 0 (the published c_i(x) >= 0 with the sign turned):
// - C1-DTLZ1: g = f_M / 0.6 + sum_{i<M} f_i / 0.5 - 1, a band above the front that keeps
//   most of the search away from it; the front is DTLZ1's.
// - C2-DTLZ2: g = min(min_i ((f_i - 1)^2 + sum_{j!=i} f_j^2 - r^2), sum_i (f_i - 1/sqrt(M))^2
//   - r^2), r = 0.4 for three objectives and 0.5 otherwise: only M + 1 caps of DTLZ2's sphere
//   (near each axis and around the middle) stay feasible, and they are the front.
// - C3-DTLZ4: g_j = 1 - f_j^2 / 4 - sum_{i!=j} f_i^2, j = 1..M: the front moves off DTLZ4's
//   sphere onto the constraint surfaces.
// constraints(x) gives these values (one for types 1 and 2, M for type 3), violation(x) the
// sum of their positive parts.
class ConstrainedDtlz : public detail::Box {
public:
    // n = 0 takes the published sizes: M + 4 variables for C1-DTLZ1, M + 9 for the others.
    ConstrainedDtlz(int type, std::size_t M, std::size_t n = 0) : kind(type), base(base_problem(type), M, n) {
        lower = base.lower_bounds();
        upper = base.upper_bounds();
    }

    int type() const { return kind; }
    std::string name() const { return "C" + std::to_string(kind) + "-" + base.name(); }
    std::size_t objective_count() const { return base.objective_count(); }
    const Dtlz& unconstrained() const { return base; }

    Point objectives(const std::vector<double>& x) const { return base.objectives(x); }

    std::vector<double> constraints(const std::vector<double>& x) const {
        return constraints_of_objectives(base.objectives(x));
    }

    double violation(const std::vector<double>& x) const { return detail::violation_of(constraints(x)); }

    // The constraints as functions of the objectives, which is what they are: a caller that
    // kept the objectives of a member need not evaluate it again.
    std::vector<double> constraints_of_objectives(const Point& f) const {
        const std::size_t M = objective_count();
        if (f.size() != M)
            detail::problem_error("ConstrainedDtlz", name() + " has " + std::to_string(M) +
                                                         " objectives, got a vector of " + std::to_string(f.size()));
        double squares = 0.0;
        for (double v : f) squares += v * v;
        if (kind == 1) {
            double g = f[M - 1] / 0.6 - 1.0;
            for (std::size_t i = 0; i + 1 < M; ++i) g += f[i] / 0.5;
            return {g};
        }
        if (kind == 2) {
            const double r = M == 3 ? 0.4 : 0.5;
            double corners = squares - 2.0 * f[0] + 1.0 - r * r;
            for (std::size_t i = 1; i < M; ++i) corners = std::min(corners, squares - 2.0 * f[i] + 1.0 - r * r);
            double middle = -r * r;
            const double centre = 1.0 / std::sqrt(static_cast<double>(M));
            for (double v : f) middle += (v - centre) * (v - centre);
            return {std::min(corners, middle)};
        }
        std::vector<double> g(M);
        for (std::size_t j = 0; j < M; ++j) g[j] = 1.0 - (squares - 0.75 * f[j] * f[j]);
        return g;
    }

    Front reference_front(std::size_t divisions) const {
        detail::require_divisions("ConstrainedDtlz", divisions);
        Front front = base.reference_front(divisions);
        if (kind == 2) {
            front.erase(std::remove_if(front.begin(), front.end(),
                                       [this](const Point& f) { return constraints_of_objectives(f)[0] > 0.0; }),
                        front.end());
        } else if (kind == 3) {
            // Each lattice direction w meets the front where the tightest constraint holds with
            // equality: at w / sqrt(|w|^2 - 3/4 max_j w_j^2).
            front = detail::simplex_lattice(objective_count(), divisions);
            for (Point& w : front) {
                double squares = 0.0;
                double largest = 0.0;
                for (double v : w) {
                    squares += v * v;
                    largest = std::max(largest, v * v);
                }
                const double scale = 1.0 / std::sqrt(squares - 0.75 * largest);
                for (double& v : w) v *= scale;
            }
        }
        return front;
    }

private:
    static int base_problem(int type) {
        if (type < 1 || type > 3)
            detail::problem_error("ConstrainedDtlz", "the type is " + std::to_string(type) +
                                                         "; 1 is C1-DTLZ1, 2 C2-DTLZ2 and 3 C3-DTLZ4");
        return type == 3 ? 4 : type;
    }

    int kind;
    Dtlz base;
};

}  // namespace problems
}  // namespace EA

#endif
