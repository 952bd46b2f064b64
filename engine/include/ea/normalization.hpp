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

// Keeps, per axis, the translated row with the smallest achievement scalarising value seen
// so far (other axes weigh 1e10 times more). An empty minimum list starts a fresh memory.
inline void scalarize_objectives(const Matrix& zb_objectives, Matrix& extreme_objectives,
                                 std::vector<double>& scalarized_objectives_min) {
    const unsigned int N_objectives = zb_objectives.get_n_cols();
    if (scalarized_objectives_min.empty()) {
        extreme_objectives.zeros(N_objectives, N_objectives);
        scalarized_objectives_min.assign(N_objectives, std::numeric_limits<double>::infinity());
    }
    const unsigned int Nx = zb_objectives.get_n_rows();
    if (Nx == 0) return;
    std::vector<double> w(N_objectives);
    std::vector<double> s(Nx);
    for (unsigned int i = 0; i < N_objectives; ++i) {
        std::fill(w.begin(), w.end(), 1e-10);
        w[i] = 1.0;
        for (unsigned int j = 0; j < Nx; ++j) {
            double val_max = -1e300;
            for (unsigned int k = 0; k < N_objectives; ++k) {
                const double quotient = zb_objectives(j, k) / w[k];
                if (quotient > val_max) val_max = quotient;
            }
            s[j] = val_max;
        }
        const unsigned int min_sc_idx = index_of_min(s);
        if (s[min_sc_idx] < scalarized_objectives_min[i]) {
            scalarized_objectives_min[i] = s[min_sc_idx];
            for (unsigned int k = 0; k < N_objectives; ++k)
                extreme_objectives(i, k) = zb_objectives(min_sc_idx, k);
        }
    }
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
