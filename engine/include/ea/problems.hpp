#ifndef EA_PROBLEMS_HPP
#define EA_PROBLEMS_HPP

// Ready benchmark problems, so that a run can be compared with published results and with
// other libraries without writing the problem first. Each problem is a small object that holds
// only its sizes and bounds (no solver state, nothing random):
//
//     const EA::problems::Wfg wfg4(4, 3);                  // WFG4, 3 objectives, k = 4, l = 20
//     ga.eval_solution = [&wfg4](const Genes& x, Costs& c) { c.f = wfg4.objectives(x); return true; };
//     ga.init_genes = [&wfg4](Genes& x, const Solver::Random01& rnd01) {
//         x.resize(wfg4.variable_count());
//         EA::init_uniform_reals(x, rnd01, wfg4.lower_bounds(), wfg4.upper_bounds());
//     };
//     const EA::problems::Front points = wfg4.reference_front(12);   // for IGD
//
// Every problem has variable_count(), lower_bounds() and upper_bounds() and name().
// - Many objectives (Zdt, Dtlz, Wfg, ConstrainedDtlz): objective_count(), objectives(x), all
//   minimised, and reference_front(divisions), points of the true Pareto front for IGD and
//   the like. objectives(x) refuses an x of the wrong length or outside the bounds: the
//   formulas are not defined there (a root or a power of a negative number) or not the
//   published problem.
// - One objective (Sphere, Rastrigin, Rosenbrock, Ackley, Griewank, Schwefel): value(x),
//   best_value() and best_point(). They are defined beyond their bounds, and value(x) only
//   checks the length of x.
// - Constrained (ConstrainedDtlz and the engineering problems WeldedBeam, PressureVessel,
//   TensionSpring, SpeedReducer): constraints(x), the values g_i(x), each <= 0 where x is
//   feasible, and violation(x), the sum of their positive parts: 0 exactly when x is
//   feasible, the amount by which it is not otherwise. The g_i are those of the published
//   problems, in their published scale (not normalised).
//
// Wrong sizes and numbers raise std::invalid_argument naming the problem class,
// "EA::problems::Wfg: ...", and what was wrong.
//
// reference_front(divisions) maps the simplex lattice of `divisions` divisions (the engine's
// reference directions) onto the front where the front is a simplex-like surface (DTLZ1-4,
// WFG4-9, C1-DTLZ1, C3-DTLZ4): C(divisions + M - 1, M - 1) points. Curves (every ZDT, DTLZ5,
// DTLZ6, WFG3) get divisions + 1 points evenly spaced along their parameter, ZDT3 those of
// them on its non-dominated pieces. Fronts in pieces or of a shape without a lattice map
// (DTLZ7, WFG1, WFG2) take the position variables on a
// grid of divisions + 1 values each and keep the non-dominated images, (divisions + 1)^(M-1)
// points before that filter (at most a million). C2-DTLZ2 keeps the sphere points that satisfy
// its constraint.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "matrix.hpp"
#include "number_text.hpp"
#include "reference_directions.hpp"

namespace EA {
namespace problems {

using Point = std::vector<double>;
using Front = std::vector<Point>;

namespace detail {

constexpr double pi = 3.14159265358979323846;

[[noreturn]] inline void problem_error(const char* who, const std::string& what) {
    throw std::invalid_argument(std::string("EA::problems::") + who + ": " + what);
}

// The box of the variables, and the checks every problem makes of its arguments.
class Box {
public:
    std::size_t variable_count() const { return lower.size(); }
    const std::vector<double>& lower_bounds() const { return lower; }
    const std::vector<double>& upper_bounds() const { return upper; }

protected:
    Box() = default;
    Box(std::size_t n, double low, double high) : lower(n, low), upper(n, high) {}
    Box(std::vector<double> low, std::vector<double> high) : lower(std::move(low)), upper(std::move(high)) {}

    // `problem` makes the problem's name for a message, so that a call that passes pays nothing
    // for it.
    template <class Name>
    void require_length(const char* who, const Name& problem, const std::vector<double>& x) const {
        if (x.size() != lower.size())
            problem_error(who, problem() + " takes " + std::to_string(lower.size()) + " variables, got " +
                                   std::to_string(x.size()));
    }

    template <class Name>
    void require_within_bounds(const char* who, const Name& problem, const std::vector<double>& x) const {
        require_length(who, problem, x);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] >= lower[i] && x[i] <= upper[i]))
                problem_error(who, problem() + ": variable " + std::to_string(i) + " is " +
                                       EA::detail::shortest_text(x[i]) + ", outside its bounds [" +
                                       EA::detail::shortest_text(lower[i]) + ", " +
                                       EA::detail::shortest_text(upper[i]) + "]");
    }

    std::vector<double> lower;
    std::vector<double> upper;
};

inline void require_objectives(const char* who, std::size_t M) {
    if (M < 2) problem_error(who, "the number of objectives is " + std::to_string(M) + "; it must be at least 2");
}

inline void require_divisions(const char* who, std::size_t divisions) {
    if (divisions < 1) problem_error(who, "reference_front needs at least 1 division, got 0");
}

// The sum of the positive parts of constraint values g_i <= 0.
inline double violation_of(const std::vector<double>& g) {
    double sum = 0.0;
    for (double v : g) sum += std::max(0.0, v);
    return sum;
}

// Whether a dominates b (minimisation).
inline bool dominates(const Point& a, const Point& b) {
    bool better = false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] > b[k]) return false;
        if (a[k] < b[k]) better = true;
    }
    return better;
}

// The points that no other point dominates, once each, in lexicographic order: sorted so, a
// point can only be dominated by one before it, so each is compared with those kept.
inline Front non_dominated(Front points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    Front kept;
    for (const Point& p : points)
        if (std::none_of(kept.begin(), kept.end(), [&p](const Point& q) { return dominates(q, p); }))
            kept.push_back(p);
    return kept;
}

// The simplex lattice of M components and `divisions` divisions, each point summing to 1.
inline Front simplex_lattice(std::size_t M, std::size_t divisions) {
    const Matrix lattice = generate_referenceVectors(static_cast<int>(M), static_cast<int>(divisions));
    Front points(lattice.get_n_rows());
    for (unsigned int r = 0; r < lattice.get_n_rows(); ++r) lattice.get_row(r, points[r]);
    return points;
}

// The lattice projected onto the unit sphere, f / |f|.
inline Front sphere_lattice(std::size_t M, std::size_t divisions) {
    Front points = simplex_lattice(M, divisions);
    for (Point& p : points) {
        const double scale = 1.0 / norm2(p);
        for (double& f : p) f *= scale;
    }
    return points;
}

// The most points a grid of position variables may have: a front in pieces is sampled on one
// and filtered, and (divisions + 1)^(M - 1) grows fast with the objectives.
constexpr double grid_points_max = 1e6;

// Every point of the grid {0, 1/d, ..., 1}^count, the first coordinate slowest.
inline Front unit_grid(const char* who, std::size_t count, std::size_t divisions) {
    const double points = std::pow(static_cast<double>(divisions + 1), static_cast<double>(count));
    if (points > grid_points_max)
        problem_error(who, "reference_front(" + std::to_string(divisions) + ") samples " +
                               std::to_string(divisions + 1) + "^" + std::to_string(count) +
                               " points of the position variables, more than the 1000000 it takes; give fewer "
                               "divisions");
    Front grid(1, Point());
    for (std::size_t c = 0; c < count; ++c) {
        Front longer;
        longer.reserve(grid.size() * (divisions + 1));
        for (const Point& p : grid)
            for (std::size_t i = 0; i <= divisions; ++i) {
                longer.push_back(p);
                longer.back().push_back(static_cast<double>(i) / static_cast<double>(divisions));
            }
        grid = std::move(longer);
    }
    return grid;
}

}  // namespace detail

// ---- two objectives: ZDT ------------------------------------------------------------------

// ZDT1, ZDT2, ZDT3, ZDT4 and ZDT6 of Zitzler, Deb and Thiele (2000), two objectives, x in
// [0, 1]^n except ZDT4, whose x_2..x_n lie in [-5, 5]. ZDT5 (bit strings) is left out. The
// true fronts lie where g = 1: f2 = 1 - sqrt(f1) (ZDT1, ZDT4), 1 - f1^2 (ZDT2, and ZDT6 with
// f1 from about 0.2808 to 1), and the five pieces of 1 - sqrt(f1) - f1 sin(10 pi f1) that are
// non-dominated (ZDT3).
class Zdt : public detail::Box {
public:
    // n = 0 takes the published sizes: 30 variables for ZDT1-3, 10 for ZDT4 and ZDT6.
    explicit Zdt(int number, std::size_t n = 0) : id(number) {
        if (number < 1 || number > 6 || number == 5)
            detail::problem_error("Zdt", "the problem number is " + std::to_string(number) +
                                             "; ZDT has the real-valued problems 1, 2, 3, 4 and 6");
        if (n == 0) n = number <= 3 ? 30 : 10;
        if (n < 2) detail::problem_error("Zdt", "ZDT" + std::to_string(number) + " needs at least 2 variables, got " +
                                                    std::to_string(n));
        lower.assign(n, number == 4 ? -5.0 : 0.0);
        upper.assign(n, number == 4 ? 5.0 : 1.0);
        lower[0] = 0.0;
        upper[0] = 1.0;
    }

    int number() const { return id; }
    std::string name() const { return "ZDT" + std::to_string(id); }
    std::size_t objective_count() const { return 2; }

    Point objectives(const std::vector<double>& x) const {
        require_within_bounds("Zdt", [this] { return name(); }, x);
        const double n = static_cast<double>(x.size());
        const double f1 = id == 6 ? zdt6_f1(x[0]) : x[0];
        double sum = 0.0;
        double g = 0.0;
        if (id == 4) {
            for (std::size_t i = 1; i < x.size(); ++i) sum += x[i] * x[i] - 10.0 * std::cos(4.0 * detail::pi * x[i]);
            g = 1.0 + 10.0 * (n - 1.0) + sum;
        } else {
            for (std::size_t i = 1; i < x.size(); ++i) sum += x[i];
            g = id == 6 ? 1.0 + 9.0 * std::pow(sum / (n - 1.0), 0.25) : 1.0 + 9.0 * sum / (n - 1.0);
        }
        return {f1, g * front_shape(f1 / g, f1)};
    }

    // divisions + 1 values of f1, evenly spaced over the front's range; ZDT3 keeps those of
    // its five non-dominated pieces.
    Front reference_front(std::size_t divisions) const {
        detail::require_divisions("Zdt", divisions);
        const double first = id == 6 ? zdt6_f1_minimum() : 0.0;
        Front front;
        for (std::size_t i = 0; i <= divisions; ++i) {
            const double f1 = i == divisions ? 1.0
                                             : first + (1.0 - first) * static_cast<double>(i) /
                                                           static_cast<double>(divisions);
            front.push_back({f1, front_shape(f1, f1)});
        }
        return id == 3 ? detail::non_dominated(front) : front;
    }

    // The smallest f1 of ZDT6, 1 - exp(-4 x) sin^6(6 pi x) at tan(6 pi x) = 9 pi.
    static double zdt6_f1_minimum() { return zdt6_f1(std::atan(9.0 * detail::pi) / (6.0 * detail::pi)); }

private:
    static double zdt6_f1(double x1) {
        return 1.0 - std::exp(-4.0 * x1) * std::pow(std::sin(6.0 * detail::pi * x1), 6.0);
    }

    // f2 / g as a function of r = f1 / g (and of f1 itself for ZDT3's waves).
    double front_shape(double r, double f1) const {
        switch (id) {
            case 2:
            case 6: return 1.0 - r * r;
            case 3: return 1.0 - std::sqrt(r) - r * std::sin(10.0 * detail::pi * f1);
            default: return 1.0 - std::sqrt(r);
        }
    }

    int id;
};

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
