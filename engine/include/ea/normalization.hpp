#ifndef EA_NORMALIZATION_HPP
#define EA_NORMALIZATION_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix.hpp"

namespace EA {

// Position of the smallest element; the lowest position wins ties, an empty list gives 0.
template <typename T>
unsigned int index_of_min(const std::vector<T>& v) {
    unsigned int best = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] < v[best]) best = static_cast<unsigned int>(i);
    return best;
}

namespace detail {

// Achievement scalarising value of the translated row z for `axis`: the largest quotient
// z[k] / w[k], with weight 1 on the axis and 1e-10 on the others (a NaN quotient is skipped).
// With a positive zero_below, values below it count as 0.
inline double achievement_value(const double* z, unsigned int N_objectives, unsigned int axis,
                                double zero_below) {
    double val_max = -1e300;
    for (unsigned int k = 0; k < N_objectives; ++k) {
        const double z_k = zero_below > 0.0 && z[k] < zero_below ? 0.0 : z[k];
        const double quotient = z_k / (k == axis ? 1.0 : 1e-10);
        if (quotient > val_max) val_max = quotient;
    }
    return val_max;
}

// UnitFree's value of the framed row z for `axis`: where every other value lies below the
// tolerance, the sum of all its values; elsewhere the achievement value with the values below
// the tolerance counted as 0, which is at least 1e10 times the tolerance. The plane through
// points next to the axes cuts each axis at about the sum of its point's values, so among the
// points next to an axis the one with the smallest sum gives the lowest plane that they allow:
// on a linear front the one nearest the front, on a curved front the one nearest the axis.
// The lowest value on the axis alone picks, on a curved front, the point farthest from the
// axis within the tolerance, and stretches the plane by the other values it brings.
inline double near_axis_value(const double* z, unsigned int N_objectives, unsigned int axis, double tolerance) {
    double sum = 0.0;
    for (unsigned int k = 0; k < N_objectives; ++k) {
        if (k != axis && !(z[k] < tolerance)) return achievement_value(z, N_objectives, axis, tolerance);
        sum += z[k];
    }
    return sum;
}

inline void translate_row(const double* row, const std::vector<double>& ideal_point, unsigned int N_objectives,
                          std::vector<double>& translated) {
    translated.resize(N_objectives);
    for (unsigned int k = 0; k < N_objectives; ++k) translated[k] = row[k] - ideal_point[k];
}

}  // namespace detail

// Reduced objectives minus the ideal point, column by column.
inline Matrix translate_objectives(const Matrix& reduced_objectives, const std::vector<double>& ideal_point) {
    Matrix zb_objectives(reduced_objectives.get_n_rows(), reduced_objectives.get_n_cols());
    for (unsigned int i = 0; i < zb_objectives.get_n_rows(); ++i)
        for (unsigned int j = 0; j < zb_objectives.get_n_cols(); ++j)
            zb_objectives(i, j) = reduced_objectives(i, j) - ideal_point[j];
    return zb_objectives;
}

namespace detail {

// The memory update of scalarize_objectives in a frame of the caller's and with a value of the
// caller's: to_frame(raw, z) writes the frame's values of a raw reduced row into z, and
// value(z, N_objectives, axis) scores them for the axis.
template <class ToFrame, class Value>
void scalarize_in_frame(const Matrix& reduced_objectives, Matrix& extreme_objectives,
                        std::vector<double>& scalarized_objectives_min, ToFrame to_frame, Value value) {
    const unsigned int N_objectives = reduced_objectives.get_n_cols();
    // A memory of another width (the count of objectives changed) cannot be rescored.
    if (scalarized_objectives_min.size() != N_objectives || extreme_objectives.get_n_rows() != N_objectives ||
        extreme_objectives.get_n_cols() != N_objectives) {
        extreme_objectives.zeros(N_objectives, N_objectives);
        scalarized_objectives_min.assign(N_objectives, std::numeric_limits<double>::infinity());
    }
    std::vector<double> z;
    for (unsigned int i = 0; i < N_objectives; ++i) {
        if (scalarized_objectives_min[i] == std::numeric_limits<double>::infinity()) continue;
        to_frame(extreme_objectives.row_begin(i), z);
        const double fresh = value(z.data(), N_objectives, i);
        scalarized_objectives_min[i] = fresh < std::numeric_limits<double>::infinity()
                                           ? fresh
                                           : std::numeric_limits<double>::infinity();
    }
    const unsigned int Nx = reduced_objectives.get_n_rows();
    if (Nx == 0) return;
    Matrix framed(Nx, N_objectives);
    for (unsigned int j = 0; j < Nx; ++j) {
        to_frame(reduced_objectives.row_begin(j), z);
        framed.set_row(j, z);
    }
    std::vector<double> s(Nx);
    for (unsigned int i = 0; i < N_objectives; ++i) {
        for (unsigned int j = 0; j < Nx; ++j)
            s[j] = value(framed.row_begin(j), N_objectives, i);
        const unsigned int min_sc_idx = index_of_min(s);
        if (s[min_sc_idx] < scalarized_objectives_min[i]) {
            scalarized_objectives_min[i] = s[min_sc_idx];
            for (unsigned int k = 0; k < N_objectives; ++k)
                extreme_objectives(i, k) = reduced_objectives(min_sc_idx, k);
        }
    }
}

}  // namespace detail

// The memory of extreme points: row i of extreme_objectives is the UNTRANSLATED reduced
// objective vector that defines the extreme point of axis i, and scalarized_objectives_min[i]
// its achievement value in the frame of the latest update (+infinity while the axis has no
// point). Every update translates the stored points by the current ideal point and scores
// them afresh, so that they compete with the candidates in one frame; a candidate replaces a
// stored point only with a strictly smaller value. A stored point that no longer has a
// finite value gives way to any candidate that has one. An empty minimum list, or a memory of
// another width, starts a fresh memory. The ideal point needs at least as many components as
// reduced_objectives has columns.
//
// The weights make a point that lies exactly on an axis (other values of order 1e-15, as
// members on the bounds of the variables often give) beat a point next to the axis (other
// values of order 1e-9) whatever their values on the axis, so an unconverged member on the
// axis can fix a far too long intercept. A positive zero_below counts translated values below
// it as 0 here, so that among the points within it of the axis the lowest on the axis wins.
inline void scalarize_objectives(const Matrix& reduced_objectives, const std::vector<double>& ideal_point,
                                 Matrix& extreme_objectives, std::vector<double>& scalarized_objectives_min,
                                 double zero_below = 0.0) {
    const unsigned int N_objectives = reduced_objectives.get_n_cols();
    detail::scalarize_in_frame(
        reduced_objectives, extreme_objectives, scalarized_objectives_min,
        [&](const double* row, std::vector<double>& z) { detail::translate_row(row, ideal_point, N_objectives, z); },
        [zero_below](const double* z, unsigned int width, unsigned int axis) {
            return detail::achievement_value(z, width, axis, zero_below);
        });
}

// The extreme points in the frame of the ideal point, one row per axis; an axis without a
// point keeps a zero row, which makes the hyperplane degenerate.
inline Matrix translated_extreme_points(const Matrix& extreme_objectives,
                                        const std::vector<double>& scalarized_objectives_min,
                                        const std::vector<double>& ideal_point) {
    const unsigned int n = extreme_objectives.get_n_rows();
    Matrix translated(n, extreme_objectives.get_n_cols());
    for (unsigned int i = 0; i < n && i < scalarized_objectives_min.size(); ++i) {
        if (scalarized_objectives_min[i] == std::numeric_limits<double>::infinity()) continue;
        for (unsigned int k = 0; k < extreme_objectives.get_n_cols(); ++k)
            translated(i, k) = extreme_objectives(i, k) - ideal_point[k];
    }
    return translated;
}

// Intercepts of the hyperplane through the extreme points, from a Doolittle factorisation of
// their TRANSPOSE without pivoting. Degenerate points give zero, infinite or NaN intercepts.
inline void build_hyperplane_intercepts(const Matrix& extreme_objectives, std::vector<double>& xinv) {
    const unsigned int n = extreme_objectives.get_n_rows();
    xinv.resize(n);
    if (n == 0) return;
    const auto M = [&](unsigned int r, unsigned int c) { return extreme_objectives(c, r); };
    Matrix L(n, n);
    Matrix U(n, n);
    for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int k = i; k < n; ++k) {
            double sum = 0.0;
            for (unsigned int j = 0; j < i; ++j) sum += L(i, j) * U(j, k);
            U(i, k) = M(i, k) - sum;
        }
        for (unsigned int k = i; k < n; ++k) {
            if (k == i) {
                L(i, i) = 1.0;
                continue;
            }
            double sum = 0.0;
            for (unsigned int j = 0; j < i; ++j) sum += L(k, j) * U(j, i);
            L(k, i) = (M(k, i) - sum) / U(i, i);
        }
    }

    std::vector<double> y(n);
    y[0] = 1.0 / L(0, 0);
    for (unsigned int i = 1; i < n; ++i) {
        double sum = 0.0;
        for (unsigned int k = 0; k < i; ++k) sum += L(i, k) * y[k];
        y[i] = (1.0 - sum) / L(i, i);
    }

    std::vector<double> x(n);
    for (unsigned int i = n; i-- > 0;) {
        double sum = 0.0;
        for (unsigned int k = i + 1; k < n; ++k) sum += U(i, k) * x[k];
        x[i] = (y[i] - sum) / U(i, i);
    }

    for (unsigned int i = 0; i < n; ++i) xinv[i] = 1.0 / x[i];
}

inline bool intercepts_are_usable(const std::vector<double>& intercepts) {
    if (intercepts.empty()) return false;
    return std::all_of(intercepts.begin(), intercepts.end(),
                       [](double a) { return std::isfinite(a) && a > 1e-6; });
}

namespace detail {

inline void raise_to_finite(double& best, double v) {
    if (std::isfinite(v) && v > best) best = v;
}

}  // namespace detail

// Fallback intercepts for a degenerate hyperplane: per axis the largest finite value over the
// first front, else over all rows, else 1; so they are always finite and above `floor`.
inline std::vector<double> nadir_intercepts(const Matrix& zb_objectives, const std::vector<unsigned int>& first_front,
                                            double floor = 1e-6) {
    std::vector<double> intercepts(zb_objectives.get_n_cols());
    for (unsigned int j = 0; j < intercepts.size(); ++j) {
        double nadir = -std::numeric_limits<double>::infinity();
        for (unsigned int member : first_front) detail::raise_to_finite(nadir, zb_objectives(member, j));
        if (!(nadir > floor))
            for (unsigned int r = 0; r < zb_objectives.get_n_rows(); ++r)
                detail::raise_to_finite(nadir, zb_objectives(r, j));
        intercepts[j] = nadir > floor ? nadir : 1.0;
    }
    return intercepts;
}

inline Matrix normalize_objectives(const Matrix& zb_objectives, const std::vector<double>& intercepts) {
    const unsigned int n_rows = zb_objectives.get_n_rows();
    const auto n_cols = static_cast<unsigned int>(intercepts.size());
    const unsigned int width = std::min(zb_objectives.get_n_cols(), n_cols);
    Matrix norm_objectives(n_rows, n_cols);
    for (unsigned int i = 0; i < n_rows; ++i)
        for (unsigned int j = 0; j < width; ++j) norm_objectives(i, j) = zb_objectives(i, j) / intercepts[j];
    return norm_objectives;
}

// ---- a normalisation that does not depend on the units of the objectives ---------------

// How the many-objective selection brings the objectives into the frame of the niching.
// Classic: the extreme points are scored in the objectives' own units and the intercepts come
// from the system above, with the nadir of the first front where they are degenerate.
// UnitFree: see unit_free_normalized_objectives.
enum class NormalizationMethod { Classic, UnitFree };

// What UnitFree remembers across the generations of a run beside the extreme points: the
// finite range of each reduced objective seen so far, and the nadir point that the last
// selection estimated. Empty vectors start a fresh memory.
struct ObjectiveRange {
    std::vector<double> best;   // per objective the smallest finite value seen (+infinity: none yet)
    std::vector<double> worst;  // the largest finite value seen (-infinity: none yet)
    std::vector<double> nadir;  // the last selection's nadir estimate, in the objectives' units (empty: none yet)
};

// Widens the range by every finite value of the rows; a range of another width starts afresh,
// without a nadir estimate. NaN and infinite values (penalties, failed evaluations) are no
// part of the range.
inline void widen_objective_range(const Matrix& reduced_objectives, ObjectiveRange& range) {
    const unsigned int width = reduced_objectives.get_n_cols();
    if (range.best.size() != width || range.worst.size() != width) {
        range.best.assign(width, std::numeric_limits<double>::infinity());
        range.worst.assign(width, -std::numeric_limits<double>::infinity());
        range.nadir.clear();
    }
    for (unsigned int r = 0; r < reduced_objectives.get_n_rows(); ++r)
        for (unsigned int k = 0; k < width; ++k) {
            const double v = reduced_objectives(r, k);
            if (!std::isfinite(v)) continue;
            range.best[k] = std::min(range.best[k], v);
            range.worst[k] = std::max(range.worst[k], v);
        }
}

inline const char* normalization_method_name(NormalizationMethod method) {
    switch (method) {
        case NormalizationMethod::Classic: return "Classic";
        case NormalizationMethod::UnitFree: return "UnitFree";
    }
    return nullptr;
}

// The opt-in many-objective settings that the dtlz study shows to pay: a frame that no unit or
// order of the objectives decides (DTLZ5 and DTLZ7 gain most), and niche ties that do not favour
// the directions next to the first axis.
template <class Solver>
void use_recommended_normalization_settings(Solver& s) {
    s.normalization_method = NormalizationMethod::UnitFree;
    s.random_niche_ties = true;
}

// Refuses a method outside the enumeration and a relative tolerance outside [0, 1).
inline void check_normalization_settings(NormalizationMethod method, double relative_tolerance) {
    if (normalization_method_name(method) == nullptr)
        throw std::runtime_error("normalization_method is " + std::to_string(static_cast<long long>(method)) +
                                 ", not one of EA::NormalizationMethod::Classic (0) and "
                                 "EA::NormalizationMethod::UnitFree (1)");
    if (!(relative_tolerance >= 0.0 && relative_tolerance < 1.0)) {
        std::ostringstream text;
        text << "relative_extreme_point_tolerance is " << relative_tolerance
             << "; use a fraction of the front's extent on each axis from 0 (off) up to, but not including, "
                "1 (the default is 0.03)";
        throw std::runtime_error(text.str());
    }
}

namespace detail {

inline Matrix transposed(const Matrix& m) {
    Matrix t(m.get_n_cols(), m.get_n_rows());
    for (unsigned int r = 0; r < m.get_n_rows(); ++r)
        for (unsigned int c = 0; c < m.get_n_cols(); ++c) t(c, r) = m(r, c);
    return t;
}

// Whether every extreme point (a row) lies on the plane of the intercepts, sum_k e_k / a_k = 1:
// the factorisation does not pivot, so nearly dependent points can give intercepts that are
// finite but belong to no plane through them.
inline bool plane_passes_through(const Matrix& extreme_points, const std::vector<double>& intercepts) {
    for (unsigned int i = 0; i < extreme_points.get_n_rows(); ++i) {
        double sum = 0.0;
        for (unsigned int k = 0; k < intercepts.size(); ++k) sum += extreme_points(i, k) / intercepts[k];
        if (!(std::fabs(sum - 1.0) <= 1e-6)) return false;
    }
    return true;
}

}  // namespace detail

// Intercepts of the plane through the extreme points (rows, one per axis, translated), each
// bounded by the worst value seen on its axis (translated as well), so that a plane stretched
// by points that are extreme on no front cannot put the nadir beyond anything ever seen. Where
// the points span no plane (a curve as front, an axis without a point) or the plane cuts an
// axis at or below 1e-6, the first front's nadir stands in; an axis still not above 1e-6 takes
// the worst value of all rows, else 1. Unlike build_hyperplane_intercepts alone, the system is
// the one of the plane through the rows.
inline std::vector<double> bounded_intercepts(const Matrix& extreme_points, const std::vector<double>& worst_point,
                                              const Matrix& zb_objectives,
                                              const std::vector<unsigned int>& first_front) {
    std::vector<double> intercepts;
    build_hyperplane_intercepts(detail::transposed(extreme_points), intercepts);
    if (!intercepts_are_usable(intercepts) || !detail::plane_passes_through(extreme_points, intercepts))
        return nadir_intercepts(zb_objectives, first_front);
    bool flattened = false;
    for (std::size_t k = 0; k < intercepts.size(); ++k) {
        if (k < worst_point.size() && intercepts[k] > worst_point[k]) intercepts[k] = worst_point[k];
        flattened = flattened || !(intercepts[k] > 1e-6);
    }
    if (flattened) {
        const std::vector<double> fallback = nadir_intercepts(zb_objectives, {});
        for (std::size_t k = 0; k < intercepts.size(); ++k)
            if (!(intercepts[k] > 1e-6)) intercepts[k] = fallback[k];
    }
    return intercepts;
}

namespace detail {

// The members whose reduced objectives are all finite, and the positions among them of the
// first front's finite members.
inline std::vector<unsigned int> finite_rows(const Matrix& m) {
    std::vector<unsigned int> rows;
    for (unsigned int r = 0; r < m.get_n_rows(); ++r)
        if (std::all_of(m.row_begin(r), m.row_begin(r) + m.get_n_cols(), [](double v) { return std::isfinite(v); }))
            rows.push_back(r);
    return rows;
}

inline std::vector<unsigned int> positions_among(const std::vector<unsigned int>& rows,
                                                 const std::vector<unsigned int>& members) {
    std::vector<unsigned int> positions;
    for (unsigned int member : members) {
        const auto at = std::lower_bound(rows.begin(), rows.end(), member);
        if (at != rows.end() && *at == member) positions.push_back(static_cast<unsigned int>(at - rows.begin()));
    }
    return positions;
}

inline Matrix rows_of(const Matrix& m, const std::vector<unsigned int>& rows) {
    Matrix picked(static_cast<unsigned int>(rows.size()), m.get_n_cols());
    for (unsigned int i = 0; i < picked.get_n_rows(); ++i)
        for (unsigned int k = 0; k < m.get_n_cols(); ++k) picked(i, k) = m(rows[i], k);
    return picked;
}

}  // namespace detail

namespace detail {

// The scale of each axis for the scoring of the extreme points: the last selection's nadir
// estimate above the ideal point, else (at the first selection, and on an axis where that is
// no positive finite number) the first front's extent. The extent alone would make the
// tolerance follow every member that joins or leaves the first front: a stray member far out
// on one axis (variables on their bounds put members exactly on an axis, where nothing
// dominates them) widens it for a generation, and when it narrows again a remembered extreme
// point next to the axis falls outside the tolerance and gives way to any member exactly on
// the axis, however far out.
inline std::vector<double> scoring_scale(const ObjectiveRange& range, std::vector<double> extent) {
    if (range.nadir.size() != extent.size()) return extent;
    for (std::size_t k = 0; k < extent.size(); ++k) {
        const double last = range.nadir[k] - range.best[k];
        if (std::isfinite(last) && last > 0.0) extent[k] = last;
    }
    return extent;
}

// The memory update of the extreme points with the rows translated by the ideal point and
// divided by the scale, scored by near_axis_value.
inline void score_extreme_points(const Matrix& rows, const std::vector<double>& ideal, const std::vector<double>& scale,
                                 double tolerance, Matrix& extreme_objectives,
                                 std::vector<double>& scalarized_objectives_min) {
    const unsigned int width = rows.get_n_cols();
    scalarize_in_frame(
        rows, extreme_objectives, scalarized_objectives_min,
        [&](const double* row, std::vector<double>& z) {
            z.resize(width);
            for (unsigned int k = 0; k < width; ++k) z[k] = (row[k] - ideal[k]) / scale[k];
        },
        [tolerance](const double* z, unsigned int N_objectives, unsigned int axis) {
            return near_axis_value(z, N_objectives, axis, tolerance);
        });
}

// bounded_intercepts in the frame of the extent (rows, worst point and extreme points divided
// by it, after the translation by the range's best point), and the nadir point they give
// remembered in the range.
inline std::vector<double> remembered_intercepts(const Matrix& framed_rows, const std::vector<unsigned int>& front,
                                                 const std::vector<double>& extent, const Matrix& extreme_objectives,
                                                 const std::vector<double>& scalarized_objectives_min,
                                                 ObjectiveRange& range) {
    const std::vector<double>& ideal = range.best;
    std::vector<double> framed_worst(extent.size());
    for (std::size_t k = 0; k < extent.size(); ++k) framed_worst[k] = (range.worst[k] - ideal[k]) / extent[k];
    const Matrix framed_extremes = normalize_objectives(
        translated_extreme_points(extreme_objectives, scalarized_objectives_min, ideal), extent);
    std::vector<double> intercepts = bounded_intercepts(framed_extremes, framed_worst, framed_rows, front);
    range.nadir.resize(extent.size());
    for (std::size_t k = 0; k < extent.size(); ++k) range.nadir[k] = ideal[k] + intercepts[k] * extent[k];
    return intercepts;
}

}  // namespace detail

// The normalisation of UnitFree. The frame is that of the range seen (the ideal point is its
// best values) with every axis divided by the first front's extent on it (its largest
// translated value, else the generation's, else 1), so objectives multiplied by positive
// factors, or given in another order, give the same normalised values (up to rounding) and
// the same choices. The extreme points are kept as scalarize_objectives keeps them, scored by
// near_axis_value with relative_tolerance in the frame of scoring_scale; the intercepts are
// bounded_intercepts' in the frame of the extent, whose fallbacks thus follow the first front
// even where it has shrunk on an axis by orders of magnitude (DTLZ4, whose members crowd onto
// the axes, collapses in far more runs when the fallbacks keep the scale of the last nadir
// estimate); the nadir point they give is remembered. Members with a NaN or infinite
// objective (a penalty, a failed evaluation) take no part in the frame: not in the range, the
// scales, the extreme points nor the fallbacks. The memory (range, extreme points) is updated;
// the result has a row per row of reduced_objectives.
inline Matrix unit_free_normalized_objectives(const Matrix& reduced_objectives,
                                              const std::vector<unsigned int>& first_front, ObjectiveRange& range,
                                              Matrix& extreme_objectives,
                                              std::vector<double>& scalarized_objectives_min,
                                              double relative_tolerance) {
    const std::vector<unsigned int> finite_rows = detail::finite_rows(reduced_objectives);
    // Usually every member is finite, and the generation serves as it is.
    const bool all_finite = finite_rows.size() == reduced_objectives.get_n_rows();
    Matrix finite_copy;
    std::vector<unsigned int> front_copy;
    if (!all_finite) {
        finite_copy = detail::rows_of(reduced_objectives, finite_rows);
        front_copy = detail::positions_among(finite_rows, first_front);
    }
    const Matrix& finite = all_finite ? reduced_objectives : finite_copy;
    const std::vector<unsigned int>& finite_front = all_finite ? first_front : front_copy;
    widen_objective_range(finite, range);
    const std::vector<double>& ideal = range.best;
    const Matrix zb_finite = translate_objectives(finite, ideal);
    const std::vector<double> extent = nadir_intercepts(zb_finite, finite_front, 0.0);
    detail::score_extreme_points(finite, ideal, detail::scoring_scale(range, extent), relative_tolerance,
                                 extreme_objectives, scalarized_objectives_min);
    const Matrix framed_finite = normalize_objectives(zb_finite, extent);
    const std::vector<double> intercepts = detail::remembered_intercepts(
        framed_finite, finite_front, extent, extreme_objectives, scalarized_objectives_min, range);
    if (all_finite) return normalize_objectives(framed_finite, intercepts);
    return normalize_objectives(normalize_objectives(translate_objectives(reduced_objectives, ideal), extent),
                                intercepts);
}

}  // namespace EA

#endif
