#ifndef EA_PARETO_HPP
#define EA_PARETO_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace EA {

// Objective vectors of different lengths, which cannot be compared. what() is the fixed text
// "vector size mismatch A73592753!"; the fields say which member and which lengths: the first
// member whose vector differs from member 0's (non_dominated_fronts), or 1 for the second
// argument of dominates(a, b), whose vector is compared with the first's.
class ObjectiveLengthMismatch : public std::runtime_error {
public:
    ObjectiveLengthMismatch(std::size_t member_index, std::size_t member_length, std::size_t compared_length)
        : std::runtime_error("vector size mismatch A73592753!"),
          member(member_index),
          length(member_length),
          other_length(compared_length) {}

    std::size_t member;        // the member whose vector differs
    std::size_t length;        // the length of its vector
    std::size_t other_length;  // the length it was compared with (member 0's, or the first argument's)
};

// Minimisation: no objective of `a` is greater and at least one is smaller. NaN
// components compare false both ways, so they neither block nor establish dominance.
inline bool dominates(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) throw ObjectiveLengthMismatch(1, b.size(), a.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] > b[k]) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] < b[k]) return true;
    return false;
}

namespace detail {

// Every member's objectives in one flat table, for the pairwise scans. Members of different
// lengths cannot be compared: the first whose length differs from member 0's is named, before
// any pair is.
template <class ObjectivesOf>
std::vector<double> flat_objectives(unsigned int N, ObjectivesOf& objectives_of, std::size_t& M) {
    M = N > 0 ? objectives_of(0).size() : 0;
    std::vector<double> flat;
    flat.reserve(std::size_t(N) * M);
    for (unsigned int i = 0; i < N; ++i) {
        const std::vector<double>& obj = objectives_of(i);
        if (obj.size() != M) throw ObjectiveLengthMismatch(i, obj.size(), M);
        flat.insert(flat.end(), obj.begin(), obj.end());
    }
    return flat;
}

// dominates(a, b) on rows of M values.
inline bool row_dominates(const double* a, const double* b, std::size_t M) {
    bool better = false;
    for (std::size_t k = 0; k < M; ++k) {
        if (a[k] > b[k]) return false;
        if (a[k] < b[k]) better = true;
    }
    return better;
}

}  // namespace detail

namespace detail {

// The fronts by counting dominators: one scan over the pairs counts each member's dominators,
// then every member of a front rescans the members not yet placed and releases those it
// dominates, in ascending index order. Only unplaced members can be dominated by it (a member
// is placed once all that dominate it are processed), so the rescan makes the same
// decrements in the same order as walking a stored list of the members it dominates, in
// memory linear in N. Works also where NaN components make dominance intransitive.
inline std::vector<std::vector<unsigned int>> fronts_by_counting(unsigned int N, const std::vector<double>& flat,
                                                                 std::size_t M) {
    const auto row = [&flat, M](unsigned int i) { return flat.data() + std::size_t(i) * M; };
    std::vector<unsigned int> dominated_count(N, 0);
    for (unsigned int i = 0; i < N; ++i) {
        const double* a = row(i);
        for (unsigned int j = i + 1; j < N; ++j) {
            const double* b = row(j);
            bool a_less = false;
            bool b_less = false;
            for (std::size_t k = 0; k < M; ++k) {
                if (a[k] < b[k])
                    a_less = true;
                else if (b[k] < a[k])
                    b_less = true;
            }
            if (a_less != b_less) ++dominated_count[a_less ? j : i];
        }
    }

    std::vector<std::vector<unsigned int>> fronts(1);
    std::vector<unsigned int> unplaced;
    for (unsigned int i = 0; i < N; ++i) (dominated_count[i] == 0 ? fronts[0] : unplaced).push_back(i);
    while (!unplaced.empty()) {
        std::vector<unsigned int> next_front;
        for (unsigned int i : fronts.back()) {
            const double* a = row(i);
            for (unsigned int j : unplaced)
                if (dominated_count[j] != 0 && row_dominates(a, row(j), M) && --dominated_count[j] == 0)
                    next_front.push_back(j);
        }
        if (next_front.empty()) break;
        unplaced.erase(std::remove_if(unplaced.begin(), unplaced.end(),
                                      [&dominated_count](unsigned int j) { return dominated_count[j] == 0; }),
                       unplaced.end());
        fronts.push_back(std::move(next_front));
    }
    // NaN components make dominance intransitive: (0, NaN, 1), (1, 0, NaN) and (NaN, 1, 0)
    // dominate each other in a ring, so neither they nor the members behind them ever see
    // their count reach zero. They form one last front, in index order, so that every member
    // still stands in exactly one front.
    if (!unplaced.empty()) {
        if (fronts.size() == 1 && fronts[0].empty())
            fronts[0] = std::move(unplaced);
        else
            fronts.push_back(std::move(unplaced));
    }
    return fronts;
}

// The same fronts in the same order where dominance is transitive (no NaN). A dominator comes
// before the member it dominates in lexicographic order, so taking the members in that order
// and putting each into the first front that holds none of its dominators gives every member
// its front (the efficient non-dominated sort of Zhang et al.). Counting would release a
// member of front k + 1 when its last dominator in front k is processed, walking ascending
// indices, so that front stands in the order of (position of its last dominator in front k,
// index).
inline std::vector<std::vector<unsigned int>> fronts_by_insertion(unsigned int N, const std::vector<double>& flat,
                                                                  std::size_t M) {
    const auto row = [&flat, M](unsigned int i) { return flat.data() + std::size_t(i) * M; };
    std::vector<unsigned int> order(N);
    for (unsigned int i = 0; i < N; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
        const double* x = row(a);
        const double* y = row(b);
        for (std::size_t k = 0; k < M; ++k)
            if (x[k] != y[k]) return x[k] < y[k];
        return a < b;
    });

    std::vector<std::vector<unsigned int>> layers;
    std::vector<unsigned int> rank(N, 0);
    for (unsigned int q : order) {
        const double* b = row(q);
        std::size_t k = 0;
        for (; k < layers.size(); ++k) {
            const std::vector<unsigned int>& layer = layers[k];
            bool dominated = false;
            for (std::size_t p = layer.size(); p-- > 0;)
                if (row_dominates(row(layer[p]), b, M)) {
                    dominated = true;
                    break;
                }
            if (!dominated) break;
        }
        if (k == layers.size()) layers.emplace_back();
        layers[k].push_back(q);
        rank[q] = static_cast<unsigned int>(k);
    }

    std::vector<std::vector<unsigned int>> fronts(std::max<std::size_t>(layers.size(), 1));
    for (unsigned int i = 0; i < N; ++i) fronts[rank[i]].push_back(i);
    std::vector<std::size_t> last_dominator(N, 0);
    for (std::size_t k = 1; k < fronts.size(); ++k) {
        const std::vector<unsigned int>& previous = fronts[k - 1];
        for (unsigned int j : fronts[k]) {
            std::size_t p = previous.size();
            while (p-- > 0 && !row_dominates(row(previous[p]), row(j), M)) {
            }
            last_dominator[j] = p;
        }
        std::stable_sort(fronts[k].begin(), fronts[k].end(), [&last_dominator](unsigned int a, unsigned int b) {
            return last_dominator[a] < last_dominator[b];
        });
    }
    return fronts;
}

}  // namespace detail

// Sorts the indices 0..N-1 into successive non-dominated fronts; within a later front the
// members stand in the order in which their dominated counts reached zero, when the members
// of the front before are taken in turn and each releases the members it dominates in
// ascending index order. Memory stays linear in N. A size mismatch throws before any result
// exists.
template <class ObjectivesOf>
std::vector<std::vector<unsigned int>> non_dominated_fronts(unsigned int N, ObjectivesOf objectives_of) {
    std::size_t M = 0;
    const std::vector<double> flat = detail::flat_objectives(N, objectives_of, M);
    const bool transitive = std::none_of(flat.begin(), flat.end(), [](double v) { return std::isnan(v); });
    return transitive ? detail::fronts_by_insertion(N, flat, M) : detail::fronts_by_counting(N, flat, M);
}

inline std::vector<int> front_ranks(const std::vector<std::vector<unsigned int>>& fronts, unsigned int N) {
    std::vector<int> ranks(N, 0);
    for (std::size_t k = 0; k < fronts.size(); ++k)
        for (unsigned int member : fronts[k]) ranks[member] = static_cast<int>(k);
    return ranks;
}

}  // namespace EA

#endif
