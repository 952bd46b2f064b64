#ifndef EA_NICHING_HPP
#define EA_NICHING_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "matrix.hpp"
#include "normalization.hpp"

namespace EA {

// Position floor(r * msz) for a draw r in [0, 1); a product that rounds up to msz (or a draw
// outside [0, 1)) gives position 0.
inline unsigned int draw_position(double r, unsigned int msz) {
    const double position = std::floor(r * static_cast<double>(msz));
    if (!(position >= 0.0 && position < static_cast<double>(msz))) return 0;
    return static_cast<unsigned int>(position);
}

namespace detail {

// The reference directions scaled to unit length.
inline Matrix unit_directions(const Matrix& reference_vectors) {
    const unsigned int N_ref = reference_vectors.get_n_rows();
    Matrix units(N_ref, reference_vectors.get_n_cols());
    std::vector<double> row;
    for (unsigned int j = 0; j < N_ref; ++j) {
        reference_vectors.get_row(j, row);
        const double length = norm2(row);
        for (unsigned int k = 0; k < row.size(); ++k) units(j, k) = row[k] / length;
    }
    return units;
}

// Squared perpendicular distance of the point p from the ray of the unit direction w.
inline double ray_distance_squared(const double* p, const double* w, unsigned int width) {
    double scalar_wtnorm = 0.0;
    for (unsigned int k = 0; k < width; ++k) scalar_wtnorm += w[k] * p[k];
    double squares = 0.0;
    for (unsigned int k = 0; k < width; ++k) {
        const double d = p[k] - scalar_wtnorm * w[k];
        squares += d * d;
    }
    return squares;
}

template <class OnDistance>
void associate_rows(const Matrix& norm_objectives, const Matrix& reference_vectors,
                    std::vector<unsigned int>& associated_ref_vector, std::vector<double>& distance_ref_vector,
                    std::vector<unsigned int>& niche_count, OnDistance on_distance) {
    const unsigned int N_ref = reference_vectors.get_n_rows();
    const unsigned int N_x = norm_objectives.get_n_rows();
    if (N_ref == 0 && N_x > 0)
        throw std::runtime_error("associate_to_references: there are no reference directions to associate with");
    niche_count.assign(N_ref, 0);
    associated_ref_vector.assign(N_x, 0);
    distance_ref_vector.assign(N_x, 0.0);
    const Matrix units = unit_directions(reference_vectors);
    const unsigned int width = std::min(norm_objectives.get_n_cols(), reference_vectors.get_n_cols());
    for (unsigned int i = 0; i < N_x; ++i) {
        const double* norm_obj = norm_objectives.row_begin(i);
        double dist_min = 0.0;
        double squares_min = 0.0;
        unsigned int dist_min_index = 0;
        for (unsigned int j = 0; j < N_ref; ++j) {
            const double squares = ray_distance_squared(norm_obj, units.row_begin(j), width);
            on_distance(i, j, squares);
            // The square root rises monotonically but may round two squares to one distance,
            // where the lower direction must win; it is taken only where it can decide.
            if (j == 0 || squares <= squares_min) {
                const double dist = std::sqrt(squares);
                if (j == 0 || dist < dist_min) {
                    dist_min = dist;
                    squares_min = squares;
                    dist_min_index = j;
                }
            }
        }
        associated_ref_vector[i] = dist_min_index;
        distance_ref_vector[i] = dist_min;
        niche_count[dist_min_index] += 1;
    }
}

}  // namespace detail

// Associates every row of norm_objectives with the reference direction whose ray is nearest
// (perpendicular distance); a strict comparison makes the lowest row win ties and keeps a
// NaN distance from replacing a stored one. Every member is counted in niche_count, and
// distance_ref_vector keeps its distance to its own direction, all that the niching reads.
inline void associate_to_references(const Matrix& norm_objectives, const Matrix& reference_vectors,
                                    std::vector<unsigned int>& associated_ref_vector,
                                    std::vector<double>& distance_ref_vector,
                                    std::vector<unsigned int>& niche_count) {
    detail::associate_rows(norm_objectives, reference_vectors, associated_ref_vector, distance_ref_vector,
                           niche_count, [](unsigned int, unsigned int, double) {});
}

// The same, and the table of every member's distance to every direction (members by
// directions doubles, so only for small generations or inspection).
inline void associate_to_references(const Matrix& norm_objectives, const Matrix& reference_vectors,
                                    std::vector<unsigned int>& associated_ref_vector,
                                    std::vector<double>& distance_ref_vector, std::vector<unsigned int>& niche_count,
                                    Matrix& distances) {
    distances.zeros(norm_objectives.get_n_rows(), reference_vectors.get_n_rows());
    detail::associate_rows(norm_objectives, reference_vectors, associated_ref_vector, distance_ref_vector,
                           niche_count,
                           [&distances](unsigned int i, unsigned int j, double squares) {
                               distances(i, j) = std::sqrt(squares);
                           });
}

// Number of leading fronts that fit into `population` as a whole.
inline unsigned int count_whole_fronts(const std::vector<std::vector<unsigned int>>& fronts, unsigned int population) {
    std::size_t taken = 0;
    std::size_t n_whole = 0;
    while (n_whole < fronts.size() && taken + fronts[n_whole].size() <= population) {
        taken += fronts[n_whole].size();
        ++n_whole;
    }
    return static_cast<unsigned int>(n_whole);
}

// Niche counts of the survivors only: the members of the first n_whole_fronts fronts.
inline std::vector<unsigned int> survivor_niche_counts(const std::vector<std::vector<unsigned int>>& fronts,
                                                       unsigned int n_whole_fronts,
                                                       const std::vector<unsigned int>& associated_ref_vector,
                                                       std::size_t N_ref) {
    std::vector<unsigned int> niche_count(N_ref, 0);
    for (std::size_t f = 0; f < n_whole_fronts && f < fronts.size(); ++f)
        for (unsigned int member : fronts[f]) niche_count[associated_ref_vector[member]] += 1;
    return niche_count;
}

namespace detail {

inline void require_candidates(std::size_t candidates_left, const char* caller) {
    if (candidates_left == 0)
        throw std::runtime_error(std::string(caller) +
                                 ": the last front ran out of members before all survivors were chosen");
}

// First of the candidates with the smallest distance to their direction.
inline std::size_t nearest_candidate(const std::vector<unsigned int>& candidates,
                                     const std::vector<double>& distance_ref_vector) {
    std::size_t nearest = 0;
    for (std::size_t p = 1; p < candidates.size(); ++p)
        if (distance_ref_vector[candidates[p]] < distance_ref_vector[candidates[nearest]]) nearest = p;
    return nearest;
}

}  // namespace detail

// Chooses n_to_add members of the last front, one per pass, each for the direction with the
// fewest survivors: its nearest candidate while it has no survivor, else a random one. A
// direction without candidates is retired with the count 10 * N_chromosomes. The candidates
// of a direction are the members of the last front associated with it, in last-front order;
// distance_ref_vector holds each member's distance to its own direction.
template <class Random01>
std::vector<unsigned int> niche_fill(unsigned int n_to_add, const std::vector<unsigned int>& last_front,
                                     const std::vector<unsigned int>& associated_ref_vector,
                                     std::vector<unsigned int>& niche_count,
                                     const std::vector<double>& distance_ref_vector, unsigned int N_chromosomes,
                                     Random01&& random01) {
    const unsigned int retired_count = 10u * N_chromosomes;
    std::vector<std::vector<unsigned int>> candidates(niche_count.size());
    for (unsigned int member : last_front)
        if (associated_ref_vector[member] < candidates.size())
            candidates[associated_ref_vector[member]].push_back(member);
    std::size_t candidates_left = last_front.size();
    std::vector<unsigned int> to_add;
    to_add.reserve(n_to_add);
    while (to_add.size() < n_to_add) {
        detail::require_candidates(candidates_left, "niche_fill");
        if (niche_count.empty()) throw std::runtime_error("niche_fill: there are no reference directions to serve");
        const unsigned int min_niche_index = index_of_min(niche_count);
        std::vector<unsigned int>& min_vec_neighbors = candidates[min_niche_index];
        if (min_vec_neighbors.empty()) {
            // Retiring a direction that already holds the retired count would repeat forever.
            if (niche_count[min_niche_index] == retired_count)
                throw std::runtime_error("niche_fill: no reference direction has a candidate left in the last front");
            niche_count[min_niche_index] = retired_count;
            continue;
        }
        const std::size_t position =
            niche_count[min_niche_index] == 0
                ? detail::nearest_candidate(min_vec_neighbors, distance_ref_vector)
                : draw_position(random01(), static_cast<unsigned int>(min_vec_neighbors.size()));
        to_add.push_back(min_vec_neighbors[position]);
        min_vec_neighbors.erase(min_vec_neighbors.begin() + static_cast<std::ptrdiff_t>(position));
        --candidates_left;
        niche_count[min_niche_index] += 1;
    }
    return to_add;
}

// Draws n_to_add members of the last front uniformly, without repetition.
template <class Random01>
std::vector<unsigned int> random_fill(unsigned int n_to_add, std::vector<unsigned int> last_front,
                                      Random01&& random01) {
    std::vector<unsigned int> to_add;
    to_add.reserve(n_to_add);
    while (to_add.size() < n_to_add) {
        detail::require_candidates(last_front.size(), "random_fill");
        const unsigned int position = draw_position(random01(), static_cast<unsigned int>(last_front.size()));
        to_add.push_back(last_front[position]);
        last_front.erase(last_front.begin() + position);
    }
    return to_add;
}

}  // namespace EA

#endif
