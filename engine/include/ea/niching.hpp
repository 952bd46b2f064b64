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

// Direction j of reference_vectors scaled to unit length.
inline void unit_direction(const Matrix& reference_vectors, unsigned int j, std::vector<double>& unit) {
    reference_vectors.get_row(j, unit);
    const double length = norm2(unit);
    for (double& component : unit) component /= length;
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

// The directions are the outer loop, so that each is scaled once into a buffer of its own
// instead of a unit copy of the whole matrix; every member still meets the directions in
// ascending order, which is all that its ties depend on.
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
    std::vector<double> squares_min(N_x, 0.0);
    std::vector<double> unit;
    const unsigned int width = std::min(norm_objectives.get_n_cols(), reference_vectors.get_n_cols());
    for (unsigned int j = 0; j < N_ref; ++j) {
        unit_direction(reference_vectors, j, unit);
        for (unsigned int i = 0; i < N_x; ++i) {
            const double squares = ray_distance_squared(norm_objectives.row_begin(i), unit.data(), width);
            on_distance(i, j, squares);
            // The square root rises monotonically but may round two squares to one distance,
            // where the lower direction must win; it is taken only where it can decide.
            if (j == 0 || squares <= squares_min[i]) {
                const double dist = std::sqrt(squares);
                if (j == 0 || dist < distance_ref_vector[i]) {
                    distance_ref_vector[i] = dist;
                    squares_min[i] = squares;
                    associated_ref_vector[i] = j;
                }
            }
        }
    }
    for (unsigned int i = 0; i < N_x; ++i) niche_count[associated_ref_vector[i]] += 1;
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

// Which of the directions of equal smallest niche count the niching serves first: the lowest
// index (the published method's order), or one drawn uniformly among them.
enum class NicheTieBreak { lowest_index, random };

namespace detail {

inline void require_candidates(std::size_t candidates_left, const char* caller) {
    if (candidates_left == 0)
        throw std::runtime_error(std::string(caller) +
                                 ": the last front ran out of members before all survivors were chosen");
}

// First of the candidates with the smallest distance to their direction.
inline std::size_t nearest_candidate(const unsigned int* candidates, std::size_t count,
                                     const std::vector<double>& distance_ref_vector) {
    std::size_t nearest = 0;
    for (std::size_t p = 1; p < count; ++p)
        if (distance_ref_vector[candidates[p]] < distance_ref_vector[candidates[nearest]]) nearest = p;
    return nearest;
}

// The members of the last front by direction: for each direction that has any, in ascending
// order of direction, its members in last-front order. Nothing is kept for the directions
// without a candidate, which can never be served.
class CandidatesByDirection {
public:
    struct Group {
        unsigned int direction;
        std::size_t begin;  // the group's members are members[begin, end)
        std::size_t end;
    };

    CandidatesByDirection(const std::vector<unsigned int>& last_front,
                          const std::vector<unsigned int>& associated_ref_vector, std::size_t N_ref) {
        for (unsigned int member : last_front)
            if (associated_ref_vector[member] < N_ref) members.push_back(member);
        std::stable_sort(members.begin(), members.end(), [&](unsigned int a, unsigned int b) {
            return associated_ref_vector[a] < associated_ref_vector[b];
        });
        for (std::size_t p = 0; p < members.size(); ++p) {
            const unsigned int direction = associated_ref_vector[members[p]];
            if (groups.empty() || groups.back().direction != direction) groups.push_back({direction, p, p});
            groups.back().end = p + 1;
        }
    }

    std::vector<Group>& directions() { return groups; }
    const unsigned int* members_of(const Group& group) const { return members.data() + group.begin; }

    // Takes out the member at `position` of the group, keeping the others in order; a group
    // left empty is dropped.
    unsigned int take(std::size_t group_index, std::size_t position) {
        Group& group = groups[group_index];
        const auto first = members.begin() + static_cast<std::ptrdiff_t>(group.begin);
        const unsigned int member = first[static_cast<std::ptrdiff_t>(position)];
        std::copy(first + static_cast<std::ptrdiff_t>(position) + 1,
                  members.begin() + static_cast<std::ptrdiff_t>(group.end), first + static_cast<std::ptrdiff_t>(position));
        if (--group.end == group.begin) groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(group_index));
        return member;
    }

private:
    std::vector<unsigned int> members;
    std::vector<Group> groups;
};

// The group whose direction has the fewest survivors: the first such (lowest direction), or
// with NicheTieBreak::random one of them drawn uniformly by one draw.
template <class Random01>
std::size_t least_served_group(const std::vector<CandidatesByDirection::Group>& groups,
                               const std::vector<unsigned int>& niche_count, NicheTieBreak ties,
                               Random01& random01) {
    std::size_t least = 0;
    std::size_t tied = 1;
    for (std::size_t g = 1; g < groups.size(); ++g) {
        const unsigned int count = niche_count[groups[g].direction];
        const unsigned int fewest = niche_count[groups[least].direction];
        if (count < fewest) {
            least = g;
            tied = 1;
        } else if (count == fewest) {
            ++tied;
        }
    }
    if (ties == NicheTieBreak::lowest_index) return least;
    std::size_t pick = draw_position(random01(), static_cast<unsigned int>(tied));
    const unsigned int fewest = niche_count[groups[least].direction];
    for (std::size_t g = least;; ++g)
        if (niche_count[groups[g].direction] == fewest && pick-- == 0) return g;
}

}  // namespace detail

// Chooses n_to_add members of the last front, one per pass, each for the direction with the
// fewest survivors among the directions that still have candidates: its nearest candidate
// while it has no survivor, else a random one. The candidates of a direction are the members
// of the last front associated with it, in last-front order; distance_ref_vector holds each
// member's distance to its own direction, and niche_count gains one for every member added.
// Among directions of equal count the lowest index is served first; with ties
// NicheTieBreak::random one of them is drawn (a draw of random01 before the member's own).
// A pass looks only at the directions that have candidates, so the work grows with the last
// front, not with the number of directions. (N_chromosomes is no longer read: it set the
// count that retired directions without candidates one pass at a time.)
template <class Random01>
std::vector<unsigned int> niche_fill(unsigned int n_to_add, const std::vector<unsigned int>& last_front,
                                     const std::vector<unsigned int>& associated_ref_vector,
                                     std::vector<unsigned int>& niche_count,
                                     const std::vector<double>& distance_ref_vector,
                                     [[maybe_unused]] unsigned int N_chromosomes, Random01&& random01,
                                     NicheTieBreak ties = NicheTieBreak::lowest_index) {
    detail::CandidatesByDirection candidates(last_front, associated_ref_vector, niche_count.size());
    std::vector<unsigned int> to_add;
    to_add.reserve(n_to_add);
    while (to_add.size() < n_to_add) {
        detail::require_candidates(last_front.size() - to_add.size(), "niche_fill");
        if (niche_count.empty()) throw std::runtime_error("niche_fill: there are no reference directions to serve");
        if (candidates.directions().empty())
            throw std::runtime_error("niche_fill: no reference direction has a candidate left in the last front");
        const std::size_t g = detail::least_served_group(candidates.directions(), niche_count, ties, random01);
        const detail::CandidatesByDirection::Group group = candidates.directions()[g];
        const std::size_t size = group.end - group.begin;
        const std::size_t position =
            niche_count[group.direction] == 0
                ? detail::nearest_candidate(candidates.members_of(group), size, distance_ref_vector)
                : draw_position(random01(), static_cast<unsigned int>(size));
        to_add.push_back(candidates.take(g, position));
        niche_count[group.direction] += 1;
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
