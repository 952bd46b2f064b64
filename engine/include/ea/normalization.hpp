#ifndef EA_NORMALIZATION_HPP
#define EA_NORMALIZATION_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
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
    // A memory of another width (the count of objectives changed) cannot be rescored.
    if (scalarized_objectives_min.size() != N_objectives || extreme_objectives.get_n_rows() != N_objectives ||
        extreme_objectives.get_n_cols() != N_objectives) {
        extreme_objectives.zeros(N_objectives, N_objectives);
        scalarized_objectives_min.assign(N_objectives, std::numeric_limits<double>::infinity());
    }
    std::vector<double> z;
    for (unsigned int i = 0; i < N_objectives; ++i) {
        if (scalarized_objectives_min[i] == std::numeric_limits<double>::infinity()) continue;
        detail::translate_row(extreme_objectives.row_begin(i), ideal_point, N_objectives, z);
        const double fresh = detail::achievement_value(z.data(), N_objectives, i, zero_below);
        scalarized_objectives_min[i] = fresh < std::numeric_limits<double>::infinity()
                                           ? fresh
                                           : std::numeric_limits<double>::infinity();
    }
    const unsigned int Nx = reduced_objectives.get_n_rows();
    if (Nx == 0) return;
    const Matrix zb_objectives = translate_objectives(reduced_objectives, ideal_point);
    std::vector<double> s(Nx);
    for (unsigned int i = 0; i < N_objectives; ++i) {
        for (unsigned int j = 0; j < Nx; ++j)
            s[j] = detail::achievement_value(zb_objectives.row_begin(j), N_objectives, i, zero_below);
        const unsigned int min_sc_idx = index_of_min(s);
        if (s[min_sc_idx] < scalarized_objectives_min[i]) {
            scalarized_objectives_min[i] = s[min_sc_idx];
            for (unsigned int k = 0; k < N_objectives; ++k)
                extreme_objectives(i, k) = reduced_objectives(min_sc_idx, k);
        }
    }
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
// first front, else over all rows, else 1; so they are always finite and above 1e-6.
inline std::vector<double> nadir_intercepts(const Matrix& zb_objectives, const std::vector<unsigned int>& first_front) {
    std::vector<double> intercepts(zb_objectives.get_n_cols());
    for (unsigned int j = 0; j < intercepts.size(); ++j) {
        double nadir = -std::numeric_limits<double>::infinity();
        for (unsigned int member : first_front) detail::raise_to_finite(nadir, zb_objectives(member, j));
        if (!(nadir > 1e-6))
            for (unsigned int r = 0; r < zb_objectives.get_n_rows(); ++r)
                detail::raise_to_finite(nadir, zb_objectives(r, j));
        intercepts[j] = nadir > 1e-6 ? nadir : 1.0;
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

}  // namespace EA

#endif
