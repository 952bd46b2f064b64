#ifndef EA_REFERENCE_DIRECTIONS_HPP
#define EA_REFERENCE_DIRECTIONS_HPP

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix.hpp"

namespace EA {

inline int get_number_reference_vectors(int N_objectives, int N_divisions) {
    return fast_combination_count(N_objectives + N_divisions - 1, N_divisions);
}

// The largest direction matrix that is built: 1 GiB of doubles. Many-objective runs use
// hundreds to some hundred thousand directions; a count far beyond comes from divisions chosen
// for fewer objectives (C(48, 9), about 1.7 billion, for 10 objectives and 39 divisions) and
// would end in std::bad_alloc, or in swapping, after minutes of enumeration.
constexpr std::size_t reference_directions_max_bytes = std::size_t(1) << 30;

// Refuses, before anything is allocated, a direction set too large to build. A count beyond
// the int range is refused earlier still, by fast_combination_count (std::overflow_error).
inline void require_buildable_reference_directions(int dept, int N_division) {
    const auto count = static_cast<std::size_t>(get_number_reference_vectors(dept, N_division));
    const std::size_t per_direction = static_cast<std::size_t>(dept) * sizeof(double);
    const std::size_t max_count = std::min(reference_directions_max_bytes, std::vector<double>().max_size()) /
                                  per_direction;
    if (count <= max_count) return;
    throw std::runtime_error("Too many reference directions: " + std::to_string(dept) + " objectives with " +
                             std::to_string(N_division) + " divisions give " + std::to_string(count) +
                             " directions, more than the " + std::to_string(max_count) +
                             " that fit the limit of " + std::to_string(reference_directions_max_bytes) +
                             " bytes; lower reference_vector_divisions (0 lets the engine choose it from the "
                             "population) or reduce the objectives");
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
    if (N_division >= 0) require_buildable_reference_directions(dept, N_division);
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
