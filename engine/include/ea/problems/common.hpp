#ifndef EA_PROBLEMS_COMMON_HPP
#define EA_PROBLEMS_COMMON_HPP

// What every ready problem shares: the box of its variables, the checks of its arguments, and
// the lattices and filters its reference fronts are made from.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../matrix.hpp"
#include "../number_text.hpp"
#include "../reference_directions.hpp"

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

}  // namespace problems
}  // namespace EA

#endif
