#ifndef EA_INDICATORS_HPP
#define EA_INDICATORS_HPP

// Quality indicators of a set of objective vectors (all objectives minimised), as free
// functions of plain points, so that they serve a run's first front, an archive or a file
// alike:
//
//     const double volume = EA::indicators::hypervolume(front, {11.0, 11.0, 11.0});
//     const double distance = EA::indicators::igd(front, problem.reference_front(12));
//
// - hypervolume(points, reference_point): the volume of the region that the points dominate
//   and that dominates the reference point. Exact: a sort and sweep for 2 objectives, the
//   dimension sweep of Beume, Fonseca, Lopez-Ibanez, Paquete and Vahrenhold (2009) over a
//   balanced tree for 3, O(n log n), and for 4 or more the WFG algorithm of While, Bradstreet
//   and Barone (2012), which limits the points before each one to its box, keeps the
//   non-dominated ones and recurses with one objective less down to the 3-objective sweep.
//   Dominated and repeated points add nothing. Every point must lie strictly below the
//   reference point in every objective.
// - hypervolume_contributions(points, reference_point): the exclusive hypervolume of each
//   point, the volume that only it dominates (the loss if it alone were removed): 0 for a
//   dominated or repeated point. It is the point's own box less the hypervolume of the other
//   points limited to that box, so a contribution far below the box's volume carries the
//   rounding of that difference.
// - igd(front, reference_set): the mean over the reference points of the Euclidean distance to
//   the nearest point of the front; small only if the front is both close to the reference
//   set and spread over all of it.
// - igd_plus(front, reference_set): IGD+ (Ishibuchi, Masuda, Tanigaki, Nojima 2015), the same
//   mean with the distance counting only how far a front point is worse than the reference
//   point, sqrt(sum max(a_k - z_k, 0)^2), which keeps it consistent with Pareto dominance.
// - gd(front, reference_set), gd_plus(front, reference_set): the other way round, the mean over
//   the front of the distance to the nearest reference point (the mean, as in pymoo and in
//   Ishibuchi et al., not Van Veldhuizen's root of the summed squares over n).
// - spread(front, reference_set): Deb's spread Delta for two objectives (NSGA-II paper, 2002),
//   generalized_spread for more. Delta = (d_f + d_l + sum |d_i - mean d|) /
//   (d_f + d_l + (N - 1) mean d), with d_i the distances between neighbours of the front
//   sorted by f1 and d_f, d_l the distances of its two ends from the extremes of the
//   reference set (the points with the smallest and the largest f1).
// - generalized_spread(front, reference_set): Delta* of Zhou, Jin, Zhang, Sendhoff and Tsang
//   (2006), for any number of objectives: the same ratio with the distance of every point to
//   its nearest other point and, instead of d_f and d_l, the distance from each extreme of
//   the reference set (the point with the largest value of each objective) to the front.
//   Both spreads are 0 for an even front that reaches the extremes and grow with gaps and
//   clusters; 0/0 (every point repeated and at the extremes) counts as 1.
//
// The indicators take the objectives as they are: normalise them first where the objectives
// have different scales. Every function checks its arguments and raises std::invalid_argument
// beginning "EA::indicators::<name>: " that says what is wrong: an empty set, a point whose
// size differs from the others' (which point, which sizes), a NaN or infinite value (which
// point, which objective), a point that does not lie below the reference point, a front of
// fewer than two points for a spread.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "number_text.hpp"

namespace EA {
namespace indicators {

using Point = std::vector<double>;
using Front = std::vector<Point>;

namespace detail {

[[noreturn]] inline void indicator_error(const char* who, const std::string& what) {
    throw std::invalid_argument(std::string("EA::indicators::") + who + ": " + what);
}

// A set is not empty, and each of its points has M finite values.
inline void require_points(const char* who, const char* set_name, const Front& points, std::size_t M) {
    if (points.empty()) indicator_error(who, std::string("the ") + set_name + " is empty");
    // The name of point i, made only for a message.
    const auto point = [set_name](std::size_t i) { return "point " + std::to_string(i) + " of the " + set_name; };
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].size() != M)
            indicator_error(who, point(i) + " has " + std::to_string(points[i].size()) + " objectives, expected " +
                                     std::to_string(M));
        for (std::size_t k = 0; k < M; ++k)
            if (!std::isfinite(points[i][k]))
                indicator_error(who, point(i) + " has the value " + EA::detail::shortest_text(points[i][k]) +
                                         " at objective " + std::to_string(k) + "; every value must be finite");
    }
}

inline void require_reference_point(const char* who, const Point& reference) {
    if (reference.empty()) indicator_error(who, "the reference point has no objectives");
    for (std::size_t k = 0; k < reference.size(); ++k)
        if (!std::isfinite(reference[k]))
            indicator_error(who, "the reference point has the value " + EA::detail::shortest_text(reference[k]) +
                                     " at objective " + std::to_string(k) + "; every value must be finite");
}

// The reference point is finite, and every point lies strictly below it in every objective.
inline void require_dominated_reference(const char* who, const Front& points, const Point& reference) {
    require_reference_point(who, reference);
    require_points(who, "point set", points, reference.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t k = 0; k < reference.size(); ++k)
            if (!(points[i][k] < reference[k]))
                indicator_error(who, "point " + std::to_string(i) +
                                         " does not dominate the reference point: its objective " + std::to_string(k) +
                                         " is " + EA::detail::shortest_text(points[i][k]) + ", the reference point's " +
                                         EA::detail::shortest_text(reference[k]) +
                                         "; every point must lie below the reference point in every objective");
}

// Points as rows of `dims` values in one flat table.
struct Rows {
    std::vector<double> values;
    std::size_t dims = 0;

    std::size_t size() const { return dims == 0 ? 0 : values.size() / dims; }
    const double* row(std::size_t i) const { return values.data() + i * dims; }
};

inline double box_volume(const double* p, const double* reference, std::size_t dims) {
    double volume = 1.0;
    for (std::size_t k = 0; k < dims; ++k) volume *= reference[k] - p[k];
    return volume;
}

// Two objectives: sorted by f1, each point adds the strip between its f2 and the lowest f2 of
// the points before it.
inline double hypervolume_2d(std::vector<std::pair<double, double>>& points, const double* reference) {
    std::sort(points.begin(), points.end());
    double volume = 0.0;
    double lowest = reference[1];
    for (const auto& [x, y] : points)
        if (y < lowest) {
            volume += (reference[0] - x) * (lowest - y);
            lowest = y;
        }
    return volume;
}

// Three objectives: the points in ascending f3 are added to the staircase of the non-dominated
// (f1, f2) pairs seen so far, kept in a balanced tree ordered by f1 (so f2 falls along it); its
// area times the height to the next point is the volume of that slab. Each insertion costs
// O(log n) besides the steps it removes, each of which it removes once.
class Sweep3d {
public:
    double operator()(std::vector<std::array<double, 3>>& points, const double* reference) {
        std::sort(points.begin(), points.end(),
                  [](const std::array<double, 3>& a, const std::array<double, 3>& b) { return a[2] < b[2]; });
        return of_sorted(points, reference);
    }

    // The same for points already in ascending order of f3.
    double of_sorted(const std::vector<std::array<double, 3>>& points, const double* reference) {
        const double infinity = std::numeric_limits<double>::infinity();
        // The tree's nodes are kept for the next sweep, so that a recursion of many sweeps
        // allocates only as many as one staircase ever holds.
        while (!staircase.empty()) spare.push_back(staircase.extract(staircase.begin()));
        // Two sentinels close the staircase: one to the left at the reference's f2, one at the
        // reference's f1 below everything.
        add_step(staircase.end(), -infinity, reference[1]);
        add_step(staircase.end(), reference[0], -infinity);
        double volume = 0.0;
        double area = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0) volume += area * (points[i][2] - points[i - 1][2]);
            area += insert(points[i][0], points[i][1]);
        }
        return volume + area * (reference[2] - points.back()[2]);
    }

private:
    using Staircase = std::set<std::pair<double, double>>;

    // The area that (x, y) adds to the staircase, which it joins unless a step dominates it.
    double insert(double x, double y) {
        auto next = staircase.lower_bound({x, -std::numeric_limits<double>::infinity()});
        const auto before = std::prev(next);
        if ((next->first == x ? next->second : before->second) <= y) return 0.0;
        double added = 0.0;
        double left = x;
        double top = before->second;
        while (next->second >= y) {
            added += (next->first - left) * (top - y);
            left = next->first;
            top = next->second;
            spare.push_back(staircase.extract(next++));
        }
        added += (next->first - left) * (top - y);
        add_step(next, x, y);
        return added;
    }

    void add_step(Staircase::const_iterator hint, double x, double y) {
        if (spare.empty()) {
            staircase.emplace_hint(hint, x, y);
            return;
        }
        spare.back().value() = {x, y};
        staircase.insert(hint, std::move(spare.back()));
        spare.pop_back();
    }

    Staircase staircase;
    std::vector<Staircase::node_type> spare;
};

// The hypervolume of rows of any dimension from 1 up, with the work space of the recursion
// kept between calls.
class Hypervolume {
public:
    double operator()(const Rows& points, const double* reference) {
        // One level per objective beyond three, sized before the recursion holds references
        // into them.
        if (levels.size() < points.dims) levels.resize(points.dims);
        return of(points.values.data(), points.size(), points.dims, reference);
    }

private:
    // What one level of the recursion works in: the order of its points, the points sorted,
    // the projections of the points before the one at hand that matter, and those limited to
    // its box.
    struct Level {
        std::vector<std::size_t> order;
        std::vector<double> sorted;
        std::vector<double> limited;
        std::vector<double> scratch;
        std::vector<std::pair<std::pair<double, double>, std::size_t>> keys;
        std::vector<double> earlier;
        std::vector<std::array<double, 3>> earlier_triples;
    };

    double of(const double* rows, std::size_t n, std::size_t dims, const double* reference) {
        // The deep levels of the recursion meet mostly sets of a few points, where inclusion
        // and exclusion costs less than any sweep.
        if (n <= 3) return few_points(n, [rows, dims](std::size_t i) { return rows + i * dims; }, dims, reference);
        if (dims == 1) {
            double lowest = rows[0];
            for (std::size_t i = 1; i < n; ++i) lowest = std::min(lowest, rows[i]);
            return reference[0] - lowest;
        }
        if (dims == 2) {
            pairs.resize(n);
            for (std::size_t i = 0; i < n; ++i) pairs[i] = {rows[2 * i], rows[2 * i + 1]};
            return hypervolume_2d(pairs, reference);
        }
        if (dims == 3) {
            triples.resize(n);
            for (std::size_t i = 0; i < n; ++i) triples[i] = {rows[3 * i], rows[3 * i + 1], rows[3 * i + 2]};
            return sweep3d(triples, reference);
        }
        return wfg(rows, n, dims, reference, 0);
    }

    // The volume that up to three points dominate (those of a, b, c that are not null), by
    // inclusion and exclusion.
    static double few_points(const double* a, const double* b, const double* c, std::size_t dims,
                             const double* reference) {
        if (a == nullptr) return 0.0;
        if (b == nullptr) return box_volume(a, reference, dims);
        double ab = 1.0;
        for (std::size_t k = 0; k < dims; ++k) ab *= reference[k] - std::max(a[k], b[k]);
        const double two = box_volume(a, reference, dims) + box_volume(b, reference, dims) - ab;
        if (c == nullptr) return two;
        double ac = 1.0;
        double bc = 1.0;
        double abc = 1.0;
        for (std::size_t k = 0; k < dims; ++k) {
            ac *= reference[k] - std::max(a[k], c[k]);
            bc *= reference[k] - std::max(b[k], c[k]);
            abc *= reference[k] - std::max(std::max(a[k], b[k]), c[k]);
        }
        return two + box_volume(c, reference, dims) - ac - bc + abc;
    }

    template <class Row>
    static double few_points(std::size_t n, Row row, std::size_t dims, const double* reference) {
        return few_points(n > 0 ? row(0) : nullptr, n > 1 ? row(1) : nullptr, n > 2 ? row(2) : nullptr, dims,
                          reference);
    }

    // The points in ascending order of their last objective: the points before point i limited
    // to its box all share its last value, so its exclusive volume (over them) is its height to
    // the reference times the exclusive volume of its projection in one objective less.
    // `in_order` says that the rows come sorted so already (the limited sets of the level
    // above do).
    double wfg(const double* rows, std::size_t n, std::size_t dims, const double* reference, std::size_t depth,
               bool in_order = false) {
        Level& level = levels[depth];
        const std::size_t last = dims - 1;
        if (!in_order) {
            sort_rows(level, rows, n, dims, last);
            rows = level.sorted.data();
        }
        if (last == 3) return wfg_to_sweeps(level, rows, n, reference);
        // The projections of the points before i that none of them dominates are kept in
        // level.earlier: only they can matter to i's box.
        level.earlier.clear();
        double volume = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double* p = rows + i * dims;
            if (!limit_earlier_points(level, p, last)) continue;  // an earlier point covers p's box
            const std::size_t kept = keep_non_dominated(level, level.limited.size() / last, last);
            const auto row = [&level, last](std::size_t j) { return level.limited.data() + j * last; };
            const double covered = kept <= 3 ? few_points(kept, row, last, reference)
                                             : wfg(level.limited.data(), kept, last, reference, depth + 1, true);
            volume += (reference[last] - p[last]) * (box_volume(p, reference, last) - covered);
            add_to_earlier(level, p, last);
        }
        return volume;
    }

    // level.earlier limited to p's box, into level.limited; false if one of them covers p's box.
    static bool limit_earlier_points(Level& level, const double* p, std::size_t lower) {
        const std::size_t m = level.earlier.size() / lower;
        level.limited.resize(m * lower);
        for (std::size_t j = 0; j < m; ++j) {
            const double* q = level.earlier.data() + j * lower;
            double* out = level.limited.data() + j * lower;
            bool inside = true;
            for (std::size_t k = 0; k < lower; ++k) {
                inside = inside && q[k] <= p[k];
                out[k] = std::max(p[k], q[k]);
            }
            if (inside) return false;
        }
        return true;
    }

    // p's projection joins level.earlier, which none of its rows weakly dominates (else p's box
    // would have been covered); the rows that p dominates leave it.
    static void add_to_earlier(Level& level, const double* p, std::size_t lower) {
        std::vector<double>& earlier = level.earlier;
        std::size_t kept = 0;
        for (std::size_t j = 0; j < earlier.size(); j += lower) {
            std::size_t k = 0;
            while (k < lower && p[k] <= earlier[j + k]) ++k;
            if (k == lower) continue;
            if (kept != j)
                std::copy(earlier.begin() + static_cast<std::ptrdiff_t>(j),
                          earlier.begin() + static_cast<std::ptrdiff_t>(j + lower),
                          earlier.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += lower;
        }
        earlier.resize(kept);
        earlier.insert(earlier.end(), p, p + lower);
    }

    // The rows in ascending order of objective `key`, into level.sorted.
    static void sort_rows(Level& level, const double* rows, std::size_t n, std::size_t dims, std::size_t key) {
        level.order.resize(n);
        std::iota(level.order.begin(), level.order.end(), std::size_t{0});
        std::sort(level.order.begin(), level.order.end(), [rows, dims, key](std::size_t a, std::size_t b) {
            return rows[a * dims + key] < rows[b * dims + key];
        });
        level.sorted.resize(n * dims);
        for (std::size_t i = 0; i < n; ++i)
            std::copy(rows + level.order[i] * dims, rows + (level.order[i] + 1) * dims,
                      level.sorted.begin() + static_cast<std::ptrdiff_t>(i * dims));
    }

    // Four objectives: the same walk, the earlier points kept in ascending order of f3 (which
    // limiting to a box keeps), so that each limited set reaches the 3-objective sweep in the
    // order it needs.
    double wfg_to_sweeps(Level& level, const double* rows, std::size_t n, const double* reference) {
        std::vector<std::array<double, 3>>& earlier = level.earlier_triples;
        earlier.clear();
        double volume = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double* p = rows + i * 4;
            triples.resize(earlier.size());
            bool covered_box = false;
            for (std::size_t j = 0; j < earlier.size() && !covered_box; ++j) {
                const std::array<double, 3>& q = earlier[j];
                covered_box = q[0] <= p[0] && q[1] <= p[1] && q[2] <= p[2];
                triples[j] = {std::max(p[0], q[0]), std::max(p[1], q[1]), std::max(p[2], q[2])};
            }
            if (covered_box) continue;
            const auto row = [this](std::size_t j) { return triples[j].data(); };
            const double covered = triples.size() <= 3 ? few_points(triples.size(), row, 3, reference)
                                                       : sweep3d.of_sorted(triples, reference);
            volume += (reference[3] - p[3]) * (box_volume(p, reference, 3) - covered);
            const std::array<double, 3> projection = {p[0], p[1], p[2]};
            earlier.erase(std::remove_if(earlier.begin(), earlier.end(),
                                         [&projection](const std::array<double, 3>& q) {
                                             return projection[0] <= q[0] && projection[1] <= q[1] &&
                                                    projection[2] <= q[2];
                                         }),
                          earlier.end());
            earlier.insert(std::upper_bound(earlier.begin(), earlier.end(), projection,
                                            [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
                                                return a[2] < b[2];
                                            }),
                           projection);
        }
        return volume;
    }

    // The rows of level.limited that no other one weakly dominates, once each, in ascending
    // order of their last objective, the order the level below walks them in. A row can only be
    // weakly dominated by one that is no greater in its last objective and whose objectives sum
    // to no more: in ascending order of (last, sum) each row is compared with the kept ones
    // before it only.
    static std::size_t keep_non_dominated(Level& level, std::size_t m, std::size_t dims) {
        const double* rows = level.limited.data();
        std::vector<std::pair<std::pair<double, double>, std::size_t>>& keys = level.keys;
        keys.resize(m);
        for (std::size_t a = 0; a < m; ++a) {
            double sum = 0.0;
            for (std::size_t k = 0; k < dims; ++k) sum += rows[a * dims + k];
            keys[a] = {{rows[a * dims + dims - 1], sum}, a};
        }
        std::sort(keys.begin(), keys.end());
        level.scratch.clear();
        for (const auto& entry : keys) {
            const double* q = rows + entry.second * dims;
            bool covered = false;
            for (std::size_t b = 0; b < level.scratch.size() && !covered; b += dims) {
                std::size_t k = 0;
                while (k < dims && level.scratch[b + k] <= q[k]) ++k;
                covered = k == dims;
            }
            if (!covered) level.scratch.insert(level.scratch.end(), q, q + dims);
        }
        level.limited.swap(level.scratch);
        return level.limited.size() / dims;
    }

    std::vector<Level> levels;
    std::vector<std::pair<double, double>> pairs;
    std::vector<std::array<double, 3>> triples;
    Sweep3d sweep3d;
};

inline Rows rows_of(const Front& points, std::size_t dims) {
    Rows rows;
    rows.dims = dims;
    rows.values.reserve(points.size() * dims);
    for (const Point& p : points) rows.values.insert(rows.values.end(), p.begin(), p.end());
    return rows;
}

inline double squared_distance(const Point& a, const Point& b) {
    double squares = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) squares += (a[k] - b[k]) * (a[k] - b[k]);
    return squares;
}

// How far `a` is worse than `z`: only the objectives where a is above z count.
inline double squared_distance_plus(const Point& a, const Point& z) {
    double squares = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double worse = std::max(a[k] - z[k], 0.0);
        squares += worse * worse;
    }
    return squares;
}

// The mean over `from` of the distance to the nearest point of `to`, as `squared(to_point,
// from_point)` measures it.
template <class Squared>
double mean_nearest_distance(const Front& from, const Front& to, Squared squared) {
    double sum = 0.0;
    for (const Point& z : from) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point& p : to) nearest = std::min(nearest, squared(p, z));
        sum += std::sqrt(nearest);
    }
    return sum / static_cast<double>(from.size());
}

inline void require_front_and_reference(const char* who, const Front& front, const Front& reference_set) {
    if (reference_set.empty()) indicator_error(who, "the reference set is empty");
    require_points(who, "reference set", reference_set, reference_set[0].size());
    require_points(who, "front", front, reference_set[0].size());
}

// (sum of the extremes' distances + sum |d_i - mean d|) / (sum of the extremes' distances +
// count * mean d), 0/0 counting as 1.
inline double spread_ratio(double extremes, const std::vector<double>& gaps, double count) {
    const double mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
    double deviation = 0.0;
    for (double d : gaps) deviation += std::fabs(d - mean);
    const double denominator = extremes + count * mean;
    return denominator > 0.0 ? (extremes + deviation) / denominator : 1.0;
}

}  // namespace detail

inline double hypervolume(const Front& points, const Point& reference_point) {
    detail::require_dominated_reference("hypervolume", points, reference_point);
    detail::Hypervolume volume;
    return volume(detail::rows_of(points, reference_point.size()), reference_point.data());
}

// The hypervolume of those points that lie strictly below the reference point in every
// objective; the others (beyond it, of another size, with a NaN) dominate nothing of its box.
// 0 when none does. For a run's front against a fixed reference point, which some members of
// an early front lie beyond.
inline double hypervolume_below(const Front& points, const Point& reference_point) {
    detail::require_reference_point("hypervolume_below", reference_point);
    Front inside;
    for (const Point& p : points) {
        bool below = p.size() == reference_point.size();
        for (std::size_t k = 0; below && k < p.size(); ++k) below = p[k] < reference_point[k];
        if (below) inside.push_back(p);
    }
    return inside.empty() ? 0.0 : hypervolume(inside, reference_point);
}

inline std::vector<double> hypervolume_contributions(const Front& points, const Point& reference_point) {
    detail::require_dominated_reference("hypervolume_contributions", points, reference_point);
    const std::size_t dims = reference_point.size();
    const detail::Rows all = detail::rows_of(points, dims);
    detail::Hypervolume volume;
    detail::Rows limited;
    limited.dims = dims;
    std::vector<double> contributions(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double* p = all.row(i);
        limited.values.clear();
        for (std::size_t j = 0; j < points.size(); ++j) {
            if (j == i) continue;
            const double* q = all.row(j);
            for (std::size_t k = 0; k < dims; ++k) limited.values.push_back(std::max(p[k], q[k]));
        }
        const double own = detail::box_volume(p, reference_point.data(), dims);
        contributions[i] = std::max(0.0, own - volume(limited, reference_point.data()));
    }
    return contributions;
}

inline double igd(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("igd", front, reference_set);
    return detail::mean_nearest_distance(reference_set, front, detail::squared_distance);
}

inline double igd_plus(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("igd_plus", front, reference_set);
    return detail::mean_nearest_distance(reference_set, front, detail::squared_distance_plus);
}

inline double gd(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("gd", front, reference_set);
    return detail::mean_nearest_distance(front, reference_set, detail::squared_distance);
}

inline double gd_plus(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("gd_plus", front, reference_set);
    return detail::mean_nearest_distance(
        front, reference_set, [](const Point& z, const Point& a) { return detail::squared_distance_plus(a, z); });
}

inline double generalized_spread(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("generalized_spread", front, reference_set);
    if (front.size() < 2)
        detail::indicator_error("generalized_spread", "the front has 1 point; a spread needs at least 2");
    const std::size_t M = reference_set[0].size();
    double extremes = 0.0;
    for (std::size_t m = 0; m < M; ++m) {
        const auto extreme = std::max_element(reference_set.begin(), reference_set.end(),
                                              [m](const Point& a, const Point& b) { return a[m] < b[m]; });
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point& p : front) nearest = std::min(nearest, detail::squared_distance(p, *extreme));
        extremes += std::sqrt(nearest);
    }
    std::vector<double> gaps(front.size());
    for (std::size_t i = 0; i < front.size(); ++i) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < front.size(); ++j)
            if (j != i) nearest = std::min(nearest, detail::squared_distance(front[i], front[j]));
        gaps[i] = std::sqrt(nearest);
    }
    return detail::spread_ratio(extremes, gaps, static_cast<double>(front.size()));
}

inline double spread(const Front& front, const Front& reference_set) {
    detail::require_front_and_reference("spread", front, reference_set);
    if (reference_set[0].size() != 2) return generalized_spread(front, reference_set);
    if (front.size() < 2) detail::indicator_error("spread", "the front has 1 point; a spread needs at least 2");
    Front sorted = front;
    std::sort(sorted.begin(), sorted.end());
    const auto [first, last] = std::minmax_element(reference_set.begin(), reference_set.end());
    const double extremes = std::sqrt(detail::squared_distance(sorted.front(), *first)) +
                            std::sqrt(detail::squared_distance(sorted.back(), *last));
    std::vector<double> gaps(sorted.size() - 1);
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
        gaps[i] = std::sqrt(detail::squared_distance(sorted[i], sorted[i + 1]));
    return detail::spread_ratio(extremes, gaps, static_cast<double>(gaps.size()));
}

}  // namespace indicators
}  // namespace EA

#endif
