#ifndef EA_TOURNAMENT_HPP
#define EA_TOURNAMENT_HPP

// The k-way tournament, the parent draw that DEAP's selTournament and pagmo users know: k
// contestants drawn uniformly from the members, the best-ranked of them wins.
//
// A contestant drawn uniformly from the members has a uniformly drawn place in the ranking, so
// the draw picks places of the ranking (best first), and the winner is the member at the best
// place drawn: no table of ranks is needed.

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace EA {

namespace detail {

// floor(r * n) for a draw r in [0, 1), kept below n should the product round up to it.
inline std::size_t uniform_place(double r, std::size_t n) {
    const double place = std::floor(r * static_cast<double>(n));
    if (!(place >= 0.0)) return 0;
    return place < static_cast<double>(n) ? static_cast<std::size_t>(place) : n - 1;
}

}  // namespace detail

// The member that wins a tournament of k contestants among the members ranked in
// sorted_indices (best first), each of k draws of random01() in [0, 1) placing one contestant.
//
// With replacement (as DEAP's selTournament): k places drawn independently, so a member may
// stand more than once. Without: k different places, drawn by Floyd's method (draw j in
// n - k .. n - 1 picks a place in 0 .. j; a place already picked is replaced by j itself, which
// lies above every place picked so far). The replacement j therefore never is the best place,
// so the best place of the k different ones is the best of the k draws: exactly k draws, no
// list of the places picked.
template <class Random01>
int tournament_winner(const std::vector<int>& sorted_indices, unsigned int k, bool with_replacement,
                      Random01&& random01) {
    const std::size_t n = sorted_indices.size();
    if (k == 0 || n == 0 || (!with_replacement && k > n))
        throw std::runtime_error("tournament_winner: a tournament of " + std::to_string(k) + " contestants " +
                                 (with_replacement ? "with" : "without") + " replacement among " +
                                 std::to_string(n) + " ranked members");
    std::size_t best = n;
    for (std::size_t draw = 0; draw < k; ++draw) {
        const std::size_t places = with_replacement ? n : n - k + draw + 1;
        const std::size_t place = detail::uniform_place(random01(), places);
        if (place < best) best = place;
    }
    return sorted_indices[best];
}

}  // namespace EA

#endif
