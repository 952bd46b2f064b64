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

// Associates every row of norm_objectives with the reference direction whose ray is nearest
// (perpendicular distance); a strict comparison makes the lowest row win ties and keeps a
// NaN distance from replacing a stored one. Every member is counted in niche_count.
inline void associate_to_references(const Matrix& norm_objectives, const Matrix& reference_vectors,
                                    std::vector<unsigned int>& associated_ref_vector,
                                    std::vector<double>& distance_ref_vector, std::vector<unsigned int>& niche_count,
                                    Matrix& distances) {
    const unsigned int N_ref = reference_vectors.get_n_rows();
    const unsigned int N_x = norm_objectives.get_n_rows();
    if (N_ref == 0 && N_x > 0)
        throw std::runtime_error("associate_to_references: there are no reference directions to associate with");
    niche_count.assign(N_ref, 0);
    distances.zeros(N_x, N_ref);
    associated_ref_vector.assign(N_x, 0);
    distance_ref_vector.assign(N_x, 0.0);

    Matrix units(N_ref, reference_vectors.get_n_cols());
    std::vector<double> row;
    for (unsigned int j = 0; j < N_ref; ++j) {
        reference_vectors.get_row(j, row);
        const double length = norm2(row);
        for (unsigned int k = 0; k < row.size(); ++k) units(j, k) = row[k] / length;
    }

    const unsigned int width = std::min(norm_objectives.get_n_cols(), reference_vectors.get_n_cols());
    for (unsigned int i = 0; i < N_x; ++i) {
        const double* norm_obj = norm_objectives.row_begin(i);
        double dist_min = 0.0;
        unsigned int dist_min_index = 0;
        for (unsigned int j = 0; j < N_ref; ++j) {
            const double* w = units.row_begin(j);
            double scalar_wtnorm = 0.0;
            for (unsigned int k = 0; k < width; ++k) scalar_wtnorm += w[k] * norm_obj[k];
            double squares = 0.0;
            for (unsigned int k = 0; k < width; ++k) {
                const double d = norm_obj[k] - scalar_wtnorm * w[k];
                squares += d * d;
            }
            const double dist = std::sqrt(squares);
            distances(i, j) = dist;
            if (j == 0 || dist < dist_min) {
                dist_min = dist;
                dist_min_index = j;
            }
        }
        associated_ref_vector[i] = dist_min_index;
        distance_ref_vector[i] = dist_min;
        niche_count[dist_min_index] += 1;
    }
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

inline void require_candidates(const std::vector<unsigned int>& last_front, const char* caller) {
    if (last_front.empty())
        throw std::runtime_error(std::string(caller) +
                                 ": the last front ran out of members before all survivors were chosen");
}

inline void remove_member(std::vector<unsigned int>& last_front, unsigned int member) {
    last_front.erase(std::find(last_front.begin(), last_front.end(), member));
}

// First of the candidates with the smallest distance to `direction`.
inline unsigned int nearest_candidate(const std::vector<unsigned int>& candidates, const Matrix& distances,
                                      unsigned int direction) {
    unsigned int nearest = candidates[0];
    for (unsigned int member : candidates)
        if (distances(member, direction) < distances(nearest, direction)) nearest = member;
    return nearest;
}

}  // namespace detail

// Chooses n_to_add members of the last front, one per pass, each for the direction with the
// fewest survivors: its nearest candidate while it has no survivor, else a random one. A
// direction without candidates is retired with the count 10 * N_chromosomes.
template <class Random01>
std::vector<unsigned int> niche_fill(unsigned int n_to_add, std::vector<unsigned int> last_front,
                                     const std::vector<unsigned int>& associated_ref_vector,
                                     std::vector<unsigned int>& niche_count, const Matrix& distances,
                                     unsigned int N_chromosomes, Random01&& random01) {
    const unsigned int retired_count = 10u * N_chromosomes;
    std::vector<unsigned int> to_add;
    to_add.reserve(n_to_add);
    std::vector<unsigned int> min_vec_neighbors;
    while (to_add.size() < n_to_add) {
        detail::require_candidates(last_front, "niche_fill");
        if (niche_count.empty()) throw std::runtime_error("niche_fill: there are no reference directions to serve");
        const unsigned int min_niche_index = index_of_min(niche_count);
        min_vec_neighbors.clear();
        for (unsigned int member : last_front)
            if (associated_ref_vector[member] == min_niche_index) min_vec_neighbors.push_back(member);
        if (min_vec_neighbors.empty()) {
            // Retiring a direction that already holds the retired count would repeat forever.
            if (niche_count[min_niche_index] == retired_count)
                throw std::runtime_error("niche_fill: no reference direction has a candidate left in the last front");
            niche_count[min_niche_index] = retired_count;
            continue;
        }
        const unsigned int to_add_index =
            niche_count[min_niche_index] == 0
                ? detail::nearest_candidate(min_vec_neighbors, distances, min_niche_index)
                : min_vec_neighbors[draw_position(
                      random01(), static_cast<unsigned int>(min_vec_neighbors.size()))];
        to_add.push_back(to_add_index);
        detail::remove_member(last_front, to_add_index);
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
        detail::require_candidates(last_front, "random_fill");
        const unsigned int position = draw_position(random01(), static_cast<unsigned int>(last_front.size()));
        to_add.push_back(last_front[position]);
        last_front.erase(last_front.begin() + position);
    }
    return to_add;
}

}  // namespace EA

#endif
