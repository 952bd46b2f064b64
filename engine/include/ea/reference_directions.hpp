#ifndef EA_REFERENCE_DIRECTIONS_HPP
#define EA_REFERENCE_DIRECTIONS_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix.hpp"

namespace EA {

// C(N_objectives + N_divisions - 1, N_divisions). The sum is taken in 64 bits: in int it would
// overflow for divisions near the int range, before the count could be refused.
inline int get_number_reference_vectors(int N_objectives, int N_divisions) {
    const std::int64_t n = std::int64_t(N_objectives) + N_divisions - 1;
    if (n > std::numeric_limits<int>::max())
        throw std::overflow_error("fast_combination_count: C(" + std::to_string(n) + ", " + std::to_string(N_divisions) +
                                  ") does not fit a 32-bit signed integer; use fewer objectives or divisions");
    return fast_combination_count(static_cast<int>(n), N_divisions);
}

// The most memory that a set of reference directions may take: 1 GiB. Many-objective runs use
// hundreds to some hundred thousand directions; a count far beyond comes from divisions chosen
// for fewer objectives (C(48, 9), about 1.7 billion, for 10 objectives and 39 divisions) and
// would end in std::bad_alloc, or in swapping, after minutes of enumeration.
constexpr std::size_t reference_directions_max_bytes = std::size_t(1) << 30;

// What one direction takes in each form that holds a whole set: a row of the matrix; a vector
// of its own (the vector, its block on the heap and the allocator's two words in front of the
// block); and in a many-objective selection its row of the matrix and its entries in the niche
// counts of the association and of the survivors, which live at the same time.
inline std::size_t matrix_bytes_per_direction(int dept) { return static_cast<std::size_t>(dept) * sizeof(double); }

inline std::size_t nested_bytes_per_direction(int dept) {
    return sizeof(std::vector<double>) + matrix_bytes_per_direction(dept) + 2 * sizeof(void*);
}

inline std::size_t selection_bytes_per_direction(int dept) {
    return matrix_bytes_per_direction(dept) + 2 * sizeof(unsigned int);
}

// Refuses, before anything is allocated, a direction set whose directions at
// bytes_per_direction each would take more than reference_directions_max_bytes. A count beyond
// the int range is refused earlier still, by fast_combination_count (std::overflow_error).
inline void require_reference_directions_fit(int dept, int N_division, std::size_t bytes_per_direction) {
    const auto count = static_cast<std::size_t>(get_number_reference_vectors(dept, N_division));
    const std::size_t max_count =
        std::min(reference_directions_max_bytes, std::vector<double>().max_size()) / bytes_per_direction;
    if (count <= max_count) return;
    throw std::runtime_error("Too many reference directions: " + std::to_string(dept) + " objectives with " +
                             std::to_string(N_division) + " divisions give " + std::to_string(count) +
                             " directions, more than the " + std::to_string(max_count) +
                             " that fit the limit of " + std::to_string(reference_directions_max_bytes) +
                             " bytes at " + std::to_string(bytes_per_direction) +
                             " bytes per direction; lower reference_vector_divisions (0 lets the engine choose it "
                             "from the population) or reduce the objectives");
}

// The direction matrix alone within the limit.
inline void require_buildable_reference_directions(int dept, int N_division) {
    require_reference_directions_fit(dept, N_division, matrix_bytes_per_direction(dept));
}

// A many-objective selection over the directions within the limit (see selection_bytes_per_direction).
inline void require_selectable_reference_directions(int dept, int N_division) {
    require_reference_directions_fit(dept, N_division, selection_bytes_per_direction(dept));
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

// The next composition after `parts` in ascending lexicographic order, false after the last:
// the component before the last nonzero one rises by 1, and what the tail held less that 1
// moves to the last component.
inline bool next_composition(std::vector<int>& parts) {
    std::size_t last_nonzero = parts.size();
    while (last_nonzero > 0 && parts[last_nonzero - 1] == 0) --last_nonzero;
    if (last_nonzero <= 1) return false;
    const std::size_t p = last_nonzero - 1;
    const int tail = parts[p];
    parts[p] = 0;
    parts[p - 1] += 1;
    parts.back() = tail - 1;
    return true;
}

// The lattice straight into one matrix, each component divided by N_division: the rows and
// values of generate_referenceVectors without a vector per direction on the way.
inline Matrix lattice_matrix(int dept, int N_division) {
    if (dept <= 0) throw std::runtime_error("wrong vector dept!");
    // No composition of a negative number into two or more parts; one part is the number itself.
    if (N_division < 0 && dept > 1) return Matrix();
    const std::size_t rows =
        N_division < 0 ? 1 : static_cast<std::size_t>(get_number_reference_vectors(dept, N_division));
    Matrix directions(static_cast<unsigned int>(rows), static_cast<unsigned int>(dept));
    std::vector<int> parts(static_cast<std::size_t>(dept), 0);
    parts.back() = N_division;
    const double divisor = static_cast<double>(N_division);
    unsigned int row = 0;
    do {
        for (std::size_t k = 0; k < parts.size(); ++k)
            directions(row, static_cast<unsigned int>(k)) = static_cast<double>(parts[k]) / divisor;
        ++row;
    } while (N_division > 0 && next_composition(parts));
    return directions;
}

}  // namespace detail

// Whether `directions` are exactly the lattice of N_division divisions in as many objectives
// as they have columns (0 divisions: the one row 0 / 0), in order, bit for bit; walked
// without building a second matrix.
inline bool is_reference_lattice(const Matrix& directions, int N_division) {
    const int dept = static_cast<int>(directions.get_n_cols());
    if (dept <= 0 || N_division < 0) return false;
    std::int64_t count = 0;
    try {
        count = get_number_reference_vectors(dept, N_division);
    } catch (const std::overflow_error&) {
        return false;
    }
    if (count != static_cast<std::int64_t>(directions.get_n_rows())) return false;
    std::vector<int> parts(static_cast<std::size_t>(dept), 0);
    parts.back() = N_division;
    const double divisor = static_cast<double>(N_division);
    unsigned int row = 0;
    do {
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const double expected = static_cast<double>(parts[k]) / divisor;
            const double stored = directions(row, static_cast<unsigned int>(k));
            if (!(stored == expected || (std::isnan(stored) && std::isnan(expected)))) return false;
        }
        ++row;
    } while (N_division > 0 && detail::next_composition(parts));
    return true;
}

// Every vector of `dept` non-negative integers summing to N_division, in ascending
// lexicographic order; the niching tie-breaks depend on this order.
inline std::vector<std::vector<double>> generate_integerReferenceVectors(int dept, int N_division) {
    if (dept <= 0) throw std::runtime_error("wrong vector dept!");
    if (N_division >= 0) require_reference_directions_fit(dept, N_division, nested_bytes_per_direction(dept));
    std::vector<std::vector<double>> result;
    if (N_division >= 0) result.reserve(static_cast<std::size_t>(get_number_reference_vectors(dept, N_division)));
    std::vector<double> prefix;
    prefix.reserve(static_cast<std::size_t>(dept));
    detail::append_compositions(dept, N_division, prefix, result);
    return result;
}

// The simplex-lattice directions: the integer compositions scaled to sum to 1.
inline Matrix generate_referenceVectors(int dept, int N_division) {
    if (dept > 0 && N_division >= 0) require_buildable_reference_directions(dept, N_division);
    return detail::lattice_matrix(dept, N_division);
}

// The same directions for the many-objective selection, refused where the selection's memory
// over them (the matrix and the niche counts) would pass the limit.
inline Matrix reference_directions_for_selection(int dept, int N_division) {
    if (dept > 0 && N_division >= 0) require_selectable_reference_directions(dept, N_division);
    return detail::lattice_matrix(dept, N_division);
}

}  // namespace EA

#endif
