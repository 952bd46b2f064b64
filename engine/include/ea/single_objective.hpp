#ifndef EA_SINGLE_OBJECTIVE_HPP
#define EA_SINGLE_OBJECTIVE_HPP

// Ranking and survivor selection of the single-objective modes, kept free of the solver so that
// each step can be exercised on plain index lists and cost functions.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace EA {

namespace detail {

// A total preorder on costs in which NaN is the largest value and all NaNs are equal. On
// numbers it is plain <=, so every NaN-free ranking is exactly what the comparison operators
// would give; NaN members simply collect at the end instead of breaking the scans.
inline bool cost_not_above(double a, double x) {
    if (std::isnan(x)) return true;
    if (std::isnan(a)) return false;
    return a <= x;
}

// The strict weak ordering that goes with cost_not_above: numbers ascending, then every NaN.
inline bool cost_before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The order the index quicksort sorts plain costs by: cost_not_above and cost_before, with
// NaN past every number. An order for other keys (the feasibility rules of constraints.hpp)
// gives the same four things for its own Key: the two comparisons, equality as they see it,
// and a value past every key, which pads the tree of TreeScans.
struct CostOrder {
    using Key = double;
    static bool not_above(double a, double x) { return cost_not_above(a, x); }
    static bool before(double a, double b) { return cost_before(a, b); }
    static bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    static double past_every_key() { return std::numeric_limits<double>::quiet_NaN(); }
};

// The partition scans of the index quicksort, over the keys of the positions being sorted
// (read once). The plain form walks the positions one by one.
template <class Order>
class PlainScans {
public:
    using Key = typename Order::Key;

    // costs[0] is the key at position offset.
    PlainScans(Key* position_costs, int first_index) : costs(position_costs), offset(first_index) {}

    Key cost(int position) const { return costs[index(position)]; }

    // The first position in from..last whose key is above x, or last + 1.
    int first_above(int from, int last, const Key& x) const {
        while (from <= last && Order::not_above(cost(from), x)) ++from;
        return from;
    }

    // The last position in first..from whose key is not above x, or first - 1.
    int last_not_above(int first, int from, const Key& x) const {
        while (from >= first && !Order::not_above(cost(from), x)) --from;
        return from;
    }

    void swap(int a, int b) { std::swap(costs[index(a)], costs[index(b)]); }

    Key* costs_from(int position) const { return costs + index(position); }

private:
    std::size_t index(int position) const { return static_cast<std::size_t>(position - offset); }

    Key* costs;
    int offset;
};

// On a large range whose front is already in ascending order (the survivors of the previous
// generation stand best first in every merged generation) each partition splits off one
// member after walking the whole range, so plain walks cost the square of the range. These
// scans answer the same questions from a tree of the smallest and largest key of every
// block of positions, in a logarithm of the range: same positions, same swaps, same order.
//
// Once a sub-range is small it is finished with plain walks, which leaves the tree's blocks
// over it out of date. That is harmless: sub-ranges never overlap, and a block's stale
// bounds still enclose the keys of the positions outside the finished sub-range, so a
// search elsewhere may look into such a block in vain but never skips an answer.
template <class Order>
class TreeScans {
public:
    using Key = typename Order::Key;

    // costs[0 .. count - 1] are the keys at positions offset .. offset + count - 1.
    TreeScans(Key* position_costs, std::size_t cost_count, int first_index)
        : costs(position_costs), count(cost_count), offset(first_index) {
        while (leaves < count) leaves *= 2;
        low.assign(leaves, Order::past_every_key());
        high = low;
        for (std::size_t node = leaves - 1; node >= 1; --node) pull(node);
    }

    Key cost(int position) const { return costs[index(position)]; }

    int first_above(int from, int last, const Key& x) const {
        const long found = first_above_in(1, 0, leaves - 1, index(from), index(last), x);
        return found < 0 ? last + 1 : static_cast<int>(found) + offset;
    }

    int last_not_above(int first, int from, const Key& x) const {
        const long found = last_not_above_in(1, 0, leaves - 1, index(first), index(from), x);
        return found < 0 ? first - 1 : static_cast<int>(found) + offset;
    }

    // Each block on the two paths to the root is recomputed from its children, up to the first
    // block whose bounds stay as they were: the blocks above it are computed from it and so stay
    // too. (A block above both paths is recomputed by the second path whenever its child there
    // changed, so it never keeps bounds from before the swap.)
    void swap(int a, int b) {
        std::swap(costs[index(a)], costs[index(b)]);
        for (std::size_t node = (leaves + index(a)) / 2; node >= 1 && pull(node); node /= 2) {}
        for (std::size_t node = (leaves + index(b)) / 2; node >= 1 && pull(node); node /= 2) {}
    }

    PlainScans<Order> plain() { return PlainScans<Order>(costs, offset); }

private:
    std::size_t index(int position) const { return static_cast<std::size_t>(position - offset); }

    // Nodes 1 .. leaves - 1 are blocks; node leaves + i is position i (past every key beyond
    // the end, where no search ever looks).
    Key low_of(std::size_t node) const { return node < leaves ? low[node] : leaf_cost(node - leaves); }
    Key high_of(std::size_t node) const { return node < leaves ? high[node] : leaf_cost(node - leaves); }
    Key leaf_cost(std::size_t i) const { return i < count ? costs[i] : Order::past_every_key(); }

    // Recomputes a block's bounds from its children; false when they stay the same.
    bool pull(std::size_t node) {
        const Key l_low = low_of(2 * node), r_low = low_of(2 * node + 1);
        const Key l_high = high_of(2 * node), r_high = high_of(2 * node + 1);
        const Key new_low = Order::before(r_low, l_low) ? r_low : l_low;
        const Key new_high = Order::before(l_high, r_high) ? r_high : l_high;
        const bool same = Order::same(new_low, low[node]) && Order::same(new_high, high[node]);
        low[node] = new_low;
        high[node] = new_high;
        return !same;
    }

    long first_above_in(std::size_t node, std::size_t node_first, std::size_t node_last, std::size_t first,
                        std::size_t last, const Key& x) const {
        if (node_last < first || node_first > last || Order::not_above(high_of(node), x)) return -1;
        if (node_first == node_last) return static_cast<long>(node_first);
        const std::size_t middle = node_first + (node_last - node_first) / 2;
        const long found = first_above_in(2 * node, node_first, middle, first, last, x);
        return found >= 0 ? found : first_above_in(2 * node + 1, middle + 1, node_last, first, last, x);
    }

    long last_not_above_in(std::size_t node, std::size_t node_first, std::size_t node_last, std::size_t first,
                           std::size_t last, const Key& x) const {
        if (node_last < first || node_first > last || !Order::not_above(low_of(node), x)) return -1;
        if (node_first == node_last) return static_cast<long>(node_first);
        const std::size_t middle = node_first + (node_last - node_first) / 2;
        const long found = last_not_above_in(2 * node + 1, middle + 1, node_last, first, last, x);
        return found >= 0 ? found : last_not_above_in(2 * node, node_first, middle, first, last, x);
    }

    Key* costs;
    std::size_t count;
    int offset;
    std::size_t leaves = 1;
    std::vector<Key> low, high;  // per block: the smallest and the largest key
};

// Below this many entries plain walks are cheaper than keeping the tree up to date.
constexpr int kTreeScansFrom = 256;

// The swap of a partition: the two index entries and the keys the scans read.
template <class Scans>
void swap_positions(std::vector<int>& array_indices, Scans& scans, int a, int b) {
    std::swap(array_indices[static_cast<std::size_t>(a)], array_indices[static_cast<std::size_t>(b)]);
    scans.swap(a, b);
}

// One partition around the key at left (equal keys go to its left); returns the pivot's final
// position and counts the positions the scans walked into *walked.
template <class Scans>
int partition_range(std::vector<int>& array_indices, Scans& scans, int left, int right, long* walked) {
    const auto x = scans.cost(left);
    int l = left;
    int r = right;
    while (l < r) {
        // l walks over keys not above x but never onto right; r walks over keys above x,
        // and the pivot itself (key x) stops it at left.
        if (l < right) {
            const int next = scans.first_above(l, right - 1, x);
            *walked += next - l + 1;
            l = next;
        }
        if (r >= left) {
            const int next = scans.last_not_above(left, r, x);
            *walked += r - next + 1;
            r = next;
        }
        if (l < r) swap_positions(array_indices, scans, l, r);
    }
    swap_positions(array_indices, scans, left, r);
    return r;
}

template <class Scans>
struct is_tree_scans : std::false_type {};
template <class Order>
struct is_tree_scans<TreeScans<Order>> : std::true_type {};

template <class Scans>
void quicksort_range(std::vector<int>& array_indices, Scans& scans, int left, int right) {
    long walked = 0;
    while (left < right) {
        if constexpr (is_tree_scans<Scans>::value) {
            if (right - left + 1 < kTreeScansFrom) {
                auto plain = scans.plain();
                quicksort_range(array_indices, plain, left, right);
                return;
            }
        }
        const int r = partition_range(array_indices, scans, left, right, &walked);
        if (r - left < right - r) {
            quicksort_range(array_indices, scans, left, r - 1);
            left = r + 1;
        } else {
            quicksort_range(array_indices, scans, r + 1, right);
            right = r - 1;
        }
    }
}

// About 2 m log2(m) positions for a range of m.
inline long plain_walk_budget(int m) {
    long log2m = 1;
    while ((1l << log2m) < m) ++log2m;
    return 2l * m * log2m;
}

template <class Order>
void quicksort_plain_range(std::vector<int>& array_indices, PlainScans<Order>& scans, int left, int right,
                           long* budget);

// Sorts the lowest stretch of a range whose front does not descend, and returns where the rest
// of the range (still to sort) starts.
//
// Take the front first..p of the range that never descends, and the smallest key M after it.
// A group of equal keys at the start of that front, below M, has only higher keys after it;
// the partition around its first entry walks over the group, swaps that entry with the group's
// last and splits the range right there, as a quicksort of the group alone does too. So the
// groups below M are each sorted alone (equal keys: a run of largest pivots) and need no walk
// over the rest of the range, and a range that never descends needs no walk at all beyond this
// one. The best-first survivors that every merged generation starts with, and the survivors'
// own ranking, are such fronts.
template <class Order>
int finish_lowest_groups(std::vector<int>& array_indices, PlainScans<Order>& scans, int first, int last) {
    int front_end = first;
    while (front_end < last && Order::not_above(scans.cost(front_end), scans.cost(front_end + 1))) ++front_end;
    const bool whole_range = front_end == last;
    auto rest_min = whole_range ? scans.cost(first) : scans.cost(front_end + 1);
    for (int p = front_end + 2; p <= last; ++p)
        if (Order::before(scans.cost(p), rest_min)) rest_min = scans.cost(p);
    while (first <= front_end && (whole_range || Order::before(scans.cost(first), rest_min))) {
        int group_end = first;
        while (group_end < front_end && !Order::before(scans.cost(first), scans.cost(group_end + 1))) ++group_end;
        if (group_end > first) {
            long budget = plain_walk_budget(group_end - first + 1);
            quicksort_plain_range(array_indices, scans, first, group_end, &budget);
        }
        first = group_end + 1;
    }
    return first;
}

// After a partition whose pivot was the largest key of its range (it went to the range's end,
// swapped with the last entry), the next pivot is often the largest too: always so among equal
// keys. Such a partition only swaps the pivot with the range's last entry, so while the pivot
// equals the largest key that swap is made directly. Returns the end of what is left to sort.
template <class Order, class Key>
int finish_maximum_run(std::vector<int>& array_indices, PlainScans<Order>& scans, int left, int right,
                       const Key& largest) {
    while (left < right && !Order::before(scans.cost(left), largest)) {
        swap_positions(array_indices, scans, left, right);
        --right;
    }
    return right;
}

template <class Order>
void quicksort_plain_sub_range(std::vector<int>& array_indices, PlainScans<Order>& scans, int left, int right);

// Plain walks, which are the cheapest on most inputs, while they stay within *budget positions
// (about what a quicksort of a random range walks); a large range met after the budget is spent
// is sorted with the tree-backed scans, so that sorted or tied inputs cannot make the ranking
// quadratic. A pivot that is the minimum of its range (it stays at left and splits off alone)
// is often the first of a front that never descends (see finish_lowest_groups); runs of largest
// pivots (equal keys above all) are finished with one swap each (see finish_maximum_run).
template <class Order>
void quicksort_plain_range(std::vector<int>& array_indices, PlainScans<Order>& scans, int left, int right,
                           long* budget) {
    while (left < right) {
        if (*budget < 0 && right - left + 1 >= kTreeScansFrom) {
            TreeScans<Order> tree(scans.costs_from(left), static_cast<std::size_t>(right - left + 1), left);
            quicksort_range(array_indices, tree, left, right);
            return;
        }
        long walked = 0;
        const int r = partition_range(array_indices, scans, left, right, &walked);
        *budget -= walked;
        if (r == left) {
            // The pivot was the lowest key; what follows is often a front that never descends.
            *budget -= right - left;
            left = finish_lowest_groups(array_indices, scans, left + 1, right);
        } else if (r == right) {
            right = finish_maximum_run(array_indices, scans, left, right - 1, scans.cost(right));
        } else if (r - left < right - r) {
            quicksort_plain_sub_range(array_indices, scans, left, r - 1);
            left = r + 1;
        } else {
            quicksort_plain_sub_range(array_indices, scans, r + 1, right);
            right = r - 1;
        }
    }
}

// A range that gets a budget of its own.
template <class Order>
void quicksort_plain_sub_range(std::vector<int>& array_indices, PlainScans<Order>& scans, int left, int right) {
    long budget = plain_walk_budget(right - left + 1);
    quicksort_plain_range(array_indices, scans, left, right, &budget);
}

}  // namespace detail

// Sorts positions left..right (inclusive) of array_indices by ascending key_of(member) in the
// order Order (detail::CostOrder for plain costs; see constraints.hpp for the feasibility
// rules).
//
// The partitioning scheme (first entry as pivot, equal keys sent to the pivot's left) decides
// where members of equal key end up, and callers depend on that order, so it is kept exactly.
// Three things differ from a textbook recursive version, none of which changes the result:
// - keys are compared with Order::not_above, so a NaN pivot cannot stall the scans forever;
// - after each partition we recurse into the smaller side and loop over the larger one. The
//   two sides never touch each other's entries, so the order of processing them is free, and
//   the recursion depth stays logarithmic even when every member has the same key;
// - the keys are read once; the scans walk plainly, finish a front that never descends and runs
//   of equal keys without a walk per member, and hand a large range to a tree (see TreeScans)
//   once they have walked about as far as a random range needs, so a ranking whose front is
//   already sorted or that is full of ties no longer costs the square of its size.
template <class Order, class KeyOf>
void quicksort_indices_by(std::vector<int>& array_indices, KeyOf key_of, int left, int right) {
    using Key = typename Order::Key;
    if (left < right && (left < 0 || static_cast<std::size_t>(right) >= array_indices.size()))
        throw std::runtime_error("quicksort_indices_SO: range " + std::to_string(left) + ".." +
                                 std::to_string(right) + " lies outside an index list of " +
                                 std::to_string(array_indices.size()) + " entries");
    if (left >= right) return;
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(right - left + 1));
    for (int p = left; p <= right; ++p)
        keys.push_back(static_cast<Key>(key_of(array_indices[static_cast<std::size_t>(p)])));
    detail::PlainScans<Order> scans(keys.data(), left);
    long budget = detail::plain_walk_budget(right - left + 1);
    left = detail::finish_lowest_groups(array_indices, scans, left, right);
    detail::quicksort_plain_range(array_indices, scans, left, right, &budget);
}

// The engine's index quicksort by ascending cost, NaN last (see quicksort_indices_by).
template <class CostOf>
void quicksort_indices_SO(std::vector<int>& array_indices, CostOf cost_of, int left, int right) {
    quicksort_indices_by<detail::CostOrder>(array_indices, cost_of, left, right);
}

// The alternative to the quicksort: the standard library's sort by ascending key in the order
// Order (by default plain costs, NaN last). Members of equal key end in no particular order.
template <class Order = detail::CostOrder, class KeyOf>
void sort_indices_unstable(std::vector<int>& indices, KeyOf key_of) {
    using Key = typename Order::Key;
    std::sort(indices.begin(), indices.end(), [&](int a, int b) {
        return Order::before(static_cast<Key>(key_of(a)), static_cast<Key>(key_of(b)));
    });
}

// Turns a ranking (best member first) into the rank of every member: ranks[sorted[i]] = i.
inline std::vector<int> ranks_from_sorted(const std::vector<int>& sorted_indices) {
    std::vector<int> ranks(sorted_indices.size(), 0);
    for (std::size_t i = 0; i < sorted_indices.size(); ++i) {
        const int member = sorted_indices[i];
        if (member < 0 || static_cast<std::size_t>(member) >= ranks.size())
            throw std::runtime_error("ranks_from_sorted: member index " + std::to_string(member) +
                                     " in a ranking of " + std::to_string(ranks.size()) + " members");
        ranks[static_cast<std::size_t>(member)] = static_cast<int>(i);
    }
    return ranks;
}

// Fills selection_chance_cumulative with the running sum, in member order, of 1/sqrt(rank + 1)
// normalised by the total. Dividing the last entry by itself gives exactly 1.0, which is what
// lets roulette_index stay inside the table for every draw in [0, 1).
inline void generate_selection_chance(const std::vector<int>& rank,
                                      std::vector<double>& selection_chance_cumulative) {
    const std::size_t N = rank.size();
    selection_chance_cumulative.clear();
    selection_chance_cumulative.reserve(N);
    double chance_cumulative = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        // A negative rank would put an infinite or NaN chance into the table and make every
        // later draw meaningless, and the largest int would overflow rank + 1, so both are
        // refused here rather than discovered in the draws.
        if (rank[i] < 0 || rank[i] == std::numeric_limits<int>::max())
            throw std::runtime_error("generate_selection_chance: member " + std::to_string(i) +
                                     " has rank " + std::to_string(rank[i]));
        const int rank_plus_one = rank[i] + 1;
        chance_cumulative += 1.0 / std::sqrt(static_cast<double>(rank_plus_one));
        selection_chance_cumulative.push_back(chance_cumulative);
    }
    if (N == 0) return;
    const double total = selection_chance_cumulative.back();
    for (double& c : selection_chance_cumulative) c /= total;
}

// The member a roulette draw r lands on: the first position whose cumulative chance is at least
// r, or the size of the table when there is none. The table rises, so a binary search finds the
// same position as scanning from the front.
// The search halves the range without branching on the comparisons (a draw lands anywhere, so
// they cannot be predicted); it asks the same `entry < r` questions as std::lower_bound and lands
// where it does.
inline int roulette_index(const std::vector<double>& selection_chance_cumulative, double r) {
    std::size_t n = selection_chance_cumulative.size();
    if (n == 0) return 0;
    const double* base = selection_chance_cumulative.data();
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] < r ? base + half : base;
        n -= half;
    }
    return static_cast<int>(base - selection_chance_cumulative.data()) + (*base < r ? 1 : 0);
}

// The members that survive a selection step, in the order they are copied: the first
// elite_count entries of the ranking, then n_draws members from draw_index(), redrawing
// whenever it names a member that is already taken (elites included).
//
// A request that the generation cannot satisfy is refused up front: with more survivors asked
// for than members exist, the redrawing loop could never finish.
template <class DrawIndex>
std::vector<int> select_survivor_indices(const std::vector<int>& sorted_indices, std::size_t n_members,
                                         int elite_count, int n_draws, DrawIndex draw_index) {
    const std::size_t elites = elite_count > 0 ? static_cast<std::size_t>(elite_count) : 0;
    const std::size_t draws = n_draws > 0 ? static_cast<std::size_t>(n_draws) : 0;
    const std::string where = "select_population_SO: ";
    const std::string generation_of = "a generation of " + std::to_string(n_members) + " members";

    if (elites > n_members)
        throw std::runtime_error(where + std::to_string(elites) + " elites requested from " + generation_of +
                                 "; lower elite_count");
    if (elites > sorted_indices.size())
        throw std::runtime_error(where + std::to_string(elites) + " elites requested but only " +
                                 std::to_string(sorted_indices.size()) + " members of " + generation_of +
                                 " are ranked; rank the generation before selecting");
    if (elites + draws > n_members)
        throw std::runtime_error(where + std::to_string(elites) + " elites and " + std::to_string(draws) +
                                 " drawn survivors requested from " + generation_of +
                                 "; lower elite_count or population");

    std::vector<int> chosen;
    chosen.reserve(elites + draws);
    std::vector<char> taken(n_members, 0);
    for (std::size_t i = 0; i < elites; ++i) {
        const int m = sorted_indices[i];
        if (m < 0 || static_cast<std::size_t>(m) >= n_members)
            throw std::runtime_error(where + "ranked member index " + std::to_string(m) + " lies outside " +
                                     generation_of);
        chosen.push_back(m);
        taken[static_cast<std::size_t>(m)] = 1;
    }
    for (std::size_t i = 0; i < draws; ++i) {
        int j;
        do {
            j = static_cast<int>(draw_index());
            if (j < 0 || static_cast<std::size_t>(j) >= n_members)
                throw std::runtime_error(where + "drawn member index " + std::to_string(j) + " lies outside " +
                                         generation_of + "; the selection chances do not match the generation");
        } while (taken[static_cast<std::size_t>(j)]);
        chosen.push_back(j);
        taken[static_cast<std::size_t>(j)] = 1;
    }
    return chosen;
}

}  // namespace EA

#endif  // EA_SINGLE_OBJECTIVE_HPP
