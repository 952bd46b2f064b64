#ifndef EA_REFERENCE_DIRECTIONS_HPP
#define EA_REFERENCE_DIRECTIONS_HPP

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "matrix.hpp"

namespace EA {

inline int get_number_reference_vectors(int N_objectives, int N_divisions) {
    return fast_combination_count(N_objectives + N_divisions - 1, N_divisions);
}

namespace detail {

// Appends every completion of `prefix` by `dept` components summing to `rest`, first
// component ascending, so the rows come out in ascending lexicographic order.
inline void append_compositions(int dept, int rest, std::vector<double>& prefix,
                                std::vector<std::vector<double>>& result) {
    if (dept == 1) {
        result.push_back(prefix);
        result.back().push_back(static_cast<double>(rest));
        return;
    }
    for (int i = 0; i <= rest; ++i) {
        prefix.push_back(static_cast<double>(i));
        append_compositions(dept - 1, rest - i, prefix, result);
        prefix.pop_back();
    }
}

}  // namespace detail

// Every vector of `dept` non-negative integers summing to N_division, in ascending
// lexicographic order; the niching tie-breaks depend on this order.
inline std::vector<std::vector<double>> generate_integerReferenceVectors(int dept, int N_division) {
    if (dept <= 0) throw std::runtime_error("wrong vector dept!");
    std::vector<std::vector<double>> result;
    if (N_division >= 0) result.reserve(static_cast<std::size_t>(get_number_reference_vectors(dept, N_division)));
    std::vector<double> prefix;
    prefix.reserve(static_cast<std::size_t>(dept));
    detail::append_compositions(dept, N_division, prefix, result);
    return result;
}

// The simplex-lattice directions: the integer compositions scaled to sum to 1.
inline Matrix generate_referenceVectors(int dept, int N_division) {
    Matrix directions;
    directions = generate_integerReferenceVectors(dept, N_division);
    const double divisor = static_cast<double>(N_division);
    for (unsigned int r = 0; r < directions.get_n_rows(); ++r)
        for (unsigned int c = 0; c < directions.get_n_cols(); ++c) directions(r, c) /= divisor;
    return directions;
}

}  // namespace EA

#endif
