#ifndef EA_PARETO_HPP
#define EA_PARETO_HPP

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace EA {

// Minimisation: no objective of `a` is greater and at least one is smaller. NaN
// components compare false both ways, so they neither block nor establish dominance.
inline bool dominates(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) throw std::runtime_error("vector size mismatch A73592753!");
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] > b[k]) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] < b[k]) return true;
    return false;
}

// Sorts the indices 0..N-1 into successive non-dominated fronts; within a later front the
// members stand in the order in which their dominated counts reached zero. Every pair is
// compared before anything is built, so a size mismatch throws before any result exists.
template <class ObjectivesOf>
std::vector<std::vector<unsigned int>> non_dominated_fronts(unsigned int N, ObjectivesOf objectives_of) {
    // (dominating, dominated) in the order of the pairwise scan.
    std::vector<std::pair<unsigned int, unsigned int>> edges;
    std::vector<unsigned int> dominated_count(N, 0);
    std::vector<unsigned int> pareto_front;
    for (unsigned int i = 0; i < N; ++i) {
        const std::vector<double>& obj_i = objectives_of(i);
        for (unsigned int j = i + 1; j < N; ++j) {
            const std::vector<double>& obj_j = objectives_of(j);
            if (dominates(obj_i, obj_j)) {
                edges.emplace_back(i, j);
                ++dominated_count[j];
            }
            if (dominates(obj_j, obj_i)) {
                edges.emplace_back(j, i);
                ++dominated_count[i];
            }
        }
        if (dominated_count[i] == 0) pareto_front.push_back(i);
    }

    // Domination lists as one flat table; the stable bucketing keeps each list in scan
    // order, which is ascending index order.
    std::vector<std::size_t> list_begin(std::size_t(N) + 1, 0);
    for (const auto& edge : edges) ++list_begin[edge.first + 1];
    for (unsigned int i = 0; i < N; ++i) list_begin[i + 1] += list_begin[i];
    std::vector<unsigned int> dominated(edges.size());
    std::vector<std::size_t> cursor(list_begin.begin(), list_begin.end() - 1);
    for (const auto& edge : edges) dominated[cursor[edge.first]++] = edge.second;

    std::vector<std::vector<unsigned int>> fronts;
    fronts.push_back(std::move(pareto_front));
    for (;;) {
        std::vector<unsigned int> next_front;
        for (unsigned int i : fronts.back())
            for (std::size_t p = list_begin[i]; p < list_begin[i + 1]; ++p)
                if (--dominated_count[dominated[p]] == 0) next_front.push_back(dominated[p]);
        if (next_front.empty()) break;
        fronts.push_back(std::move(next_front));
    }
    // NaN components make dominance intransitive: (0, NaN, 1), (1, 0, NaN) and (NaN, 1, 0)
    // dominate each other in a ring, so neither they nor the members behind them ever see
    // their count reach zero. They form one last front, in index order, so that every member
    // still stands in exactly one front.
    std::vector<unsigned int> unplaced;
    for (unsigned int i = 0; i < N; ++i)
        if (dominated_count[i] != 0) unplaced.push_back(i);
    if (!unplaced.empty()) {
        if (fronts.size() == 1 && fronts[0].empty())
            fronts[0] = std::move(unplaced);
        else
            fronts.push_back(std::move(unplaced));
    }
    return fronts;
}

inline std::vector<int> front_ranks(const std::vector<std::vector<unsigned int>>& fronts, unsigned int N) {
    std::vector<int> ranks(N, 0);
    for (std::size_t k = 0; k < fronts.size(); ++k)
        for (unsigned int member : fronts[k]) ranks[member] = static_cast<int>(k);
    return ranks;
}

}  // namespace EA

#endif
