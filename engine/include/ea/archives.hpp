#ifndef EA_ARCHIVES_HPP
#define EA_ARCHIVES_HPP

// Archives fed from the report callback: the best members ever seen in the single-objective
// modes (HallOfFame) and the non-dominated members ever seen in NSGA_III (ParetoArchive).
//
//     auto best = EA::archives::hall_of_fame(ga, 5);
//     ga.SO_report_generation = EA::reports::chain(EA::reports::progress_table(ga, std::cout, 10), best);
//     ga.solve();
//     best.members();  // the five best, best first
//
// As the report callbacks, an archive is a handle: its copies (the one in the solver's slot
// included) share one archive. An archive keeps copies of members, so it outlives the run. One
// made by its factory checks at each report that the solver is in a mode it can serve.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "constraints.hpp"
#include "pareto.hpp"
#include "records.hpp"

namespace EA {

namespace detail {

// The gap between a point's two neighbours in one objective relative to the objective's range.
// Infinite objective values make an infinite range; a gap that reaches an infinite value counts
// as infinite then (infinity / infinity would give NaN, which no comparison could rank), and
// neighbours of equal value leave no gap.
inline double normalised_gap(double below, double above, double range) {
    if (!(above > below)) return 0.0;
    const double gap = (above - below) / range;
    return std::isnan(gap) ? std::numeric_limits<double>::infinity() : gap;
}

}  // namespace detail

// NSGA-II crowding distance of each point among the others: per objective, the members at the
// two ends get +infinity and the others the gap between their neighbours divided by the
// objective's range; the distance is the sum over the objectives. An objective whose values are
// all equal adds nothing. Ties in an objective keep the points' order.
inline std::vector<double> crowding_distances(const std::vector<const std::vector<double>*>& points) {
    const std::size_t n = points.size();
    std::vector<double> distance(n, 0.0);
    if (n == 0) return distance;
    const std::size_t M = points[0]->size();
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < M; ++k) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return (*points[a])[k] < (*points[b])[k]; });
        const double low = (*points[order.front()])[k];
        const double high = (*points[order.back()])[k];
        distance[order.front()] = std::numeric_limits<double>::infinity();
        distance[order.back()] = std::numeric_limits<double>::infinity();
        if (!(high > low)) continue;
        for (std::size_t i = 1; i + 1 < n; ++i)
            distance[order[i]] +=
                detail::normalised_gap((*points[order[i - 1]])[k], (*points[order[i + 1]])[k], high - low);
    }
    return distance;
}

// The positions of the `keep` points left when the point of the smallest crowding distance (the
// first of equal ones) is removed again and again, the distances being taken afresh among the
// points left after each removal; in their original order. Removing a point changes only the
// distances of its neighbours in each objective, so they alone are updated, which gives the
// same result as taking all distances again (after removing an end, which changes a range,
// everything is taken again).
inline std::vector<std::size_t> thin_by_crowding(const std::vector<const std::vector<double>*>& points,
                                                 std::size_t keep) {
    const std::size_t n = points.size();
    std::vector<std::size_t> kept(n);
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    if (n <= keep) return kept;
    const std::size_t M = points[0]->size();
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t none = n;
    std::vector<bool> alive(n, true);
    // Per objective: the neighbours of each point in the order of that objective, its range
    // and each point's share of the distance.
    std::vector<std::vector<std::size_t>> before(M, std::vector<std::size_t>(n, none));
    std::vector<std::vector<std::size_t>> after(M, std::vector<std::size_t>(n, none));
    std::vector<double> range(M, 0.0);
    std::vector<std::vector<double>> share(M, std::vector<double>(n, 0.0));
    std::vector<double> distance(n, 0.0);
    const auto value = [&](std::size_t i, std::size_t k) { return (*points[i])[k]; };
    const auto share_of = [&](std::size_t i, std::size_t k) {
        if (before[k][i] == none || after[k][i] == none) return inf;
        if (!(range[k] > 0.0)) return 0.0;
        return detail::normalised_gap(value(before[k][i], k), value(after[k][i], k), range[k]);
    };
    const auto distance_of = [&](std::size_t i) {
        double sum = 0.0;
        for (std::size_t k = 0; k < M; ++k) sum += share[k][i];
        return sum;
    };
    const auto take_all_again = [&] {
        std::vector<std::size_t> alive_points;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i]) alive_points.push_back(i);
        if (alive_points.empty()) return;
        for (std::size_t k = 0; k < M; ++k) {
            std::vector<std::size_t> order = alive_points;  // ties stand in the points' order
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return value(a, k) < value(b, k); });
            for (std::size_t j = 0; j < order.size(); ++j) {
                before[k][order[j]] = j == 0 ? none : order[j - 1];
                after[k][order[j]] = j + 1 == order.size() ? none : order[j + 1];
            }
            range[k] = value(order.back(), k) - value(order.front(), k);
            for (std::size_t i : order) share[k][i] = share_of(i, k);
        }
        for (std::size_t i : alive_points) distance[i] = distance_of(i);
    };
    const auto is_end = [&](std::size_t i) {
        for (std::size_t k = 0; k < M; ++k)
            if (before[k][i] == none || after[k][i] == none) return true;
        return false;
    };
    take_all_again();
    for (std::size_t left = n; left > keep; --left) {
        std::size_t crowded = none;
        for (std::size_t i = 0; i < n; ++i)
            if (alive[i] && (crowded == none || distance[i] < distance[crowded])) crowded = i;
        alive[crowded] = false;
        // An end has no neighbour on one side to link up; its removal changes the range too.
        if (is_end(crowded)) {
            take_all_again();
            continue;
        }
        for (std::size_t k = 0; k < M; ++k) {
            const std::size_t b = before[k][crowded], a = after[k][crowded];
            after[k][b] = a;
            before[k][a] = b;
            share[k][b] = share_of(b, k);
            share[k][a] = share_of(a, k);
            distance[b] = distance_of(b);
            distance[a] = distance_of(a);
        }
    }
    kept.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (alive[i]) kept.push_back(i);
    return kept;
}

namespace archives {

namespace detail {

template <class T, class = void>
struct is_equality_comparable : std::false_type {};
template <class T>
struct is_equality_comparable<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>>
    : std::true_type {};

}  // namespace detail

// The `size` members of lowest total_cost ever reported, best first; of equal costs, the one
// seen first stands first. A member whose genes equal those of a member already kept is not
// kept twice (so carried-over elites do not fill the hall with copies); gene types without ==
// need a `same` predicate for that, otherwise every member counts as new. Members with a NaN
// cost are passed over. The best cost of the hall never rises.
//
// In IGA the costs are whatever calculate_IGA_total_fitness wrote, often ranks within one
// generation; the hall compares them across generations all the same.
//
// With constraints (members whose constraint_violation is above 0) the hall follows the
// feasibility rules: once it has a feasible member it keeps only feasible ones, by cost; until
// then it keeps the infeasible members of the smallest violations, by violation (their costs
// do not count, but a NaN cost is still passed over).
template <class Solver>
class HallOfFame {
public:
    using Member = typename Solver::thisChromosomeType;
    using Generation = typename Solver::thisGenerationType;
    using Genes = decltype(Member::genes);
    using SameGenes = std::function<bool(const Genes&, const Genes&)>;

    explicit HallOfFame(std::size_t size = 1, SameGenes same = {}) : state(std::make_shared<State>()) {
        if (size == 0) throw std::runtime_error("hall_of_fame: the size is 0; keep at least 1 member");
        state->capacity = size;
        state->same = std::move(same);
    }

    // Fed from the report slot of `ga`, whose mode it checks at each report.
    HallOfFame(const Solver& ga, std::size_t size, SameGenes same = {}) : HallOfFame(size, std::move(same)) {
        state->ga = &ga;
    }

    template <class Third>
    void operator()(int, const Generation& g, const Third&) {
        // NSGA_III leaves total_cost unset: a hall fed from it would rank indeterminate values.
        if (state->ga && state->ga->problem_mode == GA_MODE::NSGA_III)
            throw std::runtime_error("hall_of_fame: the solver is in NSGA_III mode, whose members have no "
                                     "total_cost; use pareto_archive there");
        update(g);
    }

    void update(const Generation& g) {
        for (const Member& X : g.chromosomes) offer(X);
    }

    // Keeps X if it is among the best seen; returns whether it was kept.
    bool offer(const Member& X) {
        std::vector<Member>& kept = state->members;
        if (std::isnan(X.total_cost)) return false;
        const bool feasible = is_feasible(X.constraint_violation);
        if (!kept.empty() && is_feasible(kept.front().constraint_violation) != feasible) {
            if (!feasible) return false;
            kept.clear();  // the first feasible member: the infeasible ones give way
        }
        if (kept.size() == state->capacity && !(rank_value(X) < rank_value(kept.back()))) return false;
        for (const Member& Y : kept)
            if (same_genes(X.genes, Y.genes)) return false;
        const auto place = std::upper_bound(kept.begin(), kept.end(), rank_value(X),
                                            [](double value, const Member& Y) { return value < rank_value(Y); });
        kept.insert(place, X);
        if (kept.size() > state->capacity) kept.pop_back();
        return true;
    }

    const std::vector<Member>& members() const { return state->members; }
    bool empty() const { return state->members.empty(); }
    std::size_t size() const { return state->members.size(); }
    std::size_t capacity() const { return state->capacity; }

    const Member& best() const {
        if (state->members.empty())
            throw std::runtime_error("hall_of_fame: no member has been reported yet (or every cost was NaN)");
        return state->members.front();
    }

    void clear() { state->members.clear(); }

private:
    struct State {
        std::size_t capacity = 1;
        SameGenes same;
        std::vector<Member> members;
        const Solver* ga = nullptr;
    };

    // What the hall ranks by: the cost, and while it holds infeasible members only, the violation.
    static double rank_value(const Member& X) {
        return is_feasible(X.constraint_violation) ? X.total_cost : X.constraint_violation;
    }

    bool same_genes(const Genes& a, const Genes& b) const {
        if (state->same) return state->same(a, b);
        if constexpr (detail::is_equality_comparable<Genes>::value)
            return a == b;
        else
            return false;
    }

    std::shared_ptr<State> state;
};

// Every member of a reported first front that no member kept so far dominates, bounded to
// `capacity` members (0: unbounded). A new member removes the kept members it dominates; a
// member equal in all objectives to a kept one, or with a NaN or no objective, is not kept.
// When a generation leaves more than `capacity` members, the one with the smallest crowding
// distance among the kept members is removed (the earliest kept of equal distances), and the
// distances are taken again, until `capacity` remain. So the extremes of each objective stay
// while capacity allows, and the kept members are always mutually non-dominated; a member that
// was removed for crowding may, however, dominate one that is kept later.
//
// With constraints the dominance is constrained dominance: once a feasible member is kept, only
// feasible members are; until then the archive keeps the infeasible members of the smallest
// violation seen.
template <class Solver>
class ParetoArchive {
public:
    using Member = typename Solver::thisChromosomeType;
    using Generation = typename Solver::thisGenerationType;

    explicit ParetoArchive(std::size_t capacity = 0) : state(std::make_shared<State>()) {
        state->capacity = capacity;
    }

    // Fed from the report slot of `ga`, whose mode it checks at each report.
    ParetoArchive(const Solver& ga, std::size_t capacity) : ParetoArchive(capacity) { state->ga = &ga; }

    template <class Third>
    void operator()(int, const Generation& g, const Third&) {
        // The single-objective modes have no fronts: the archive would stay empty without a word.
        if (state->ga && state->ga->problem_mode != GA_MODE::NSGA_III)
            throw std::runtime_error("pareto_archive: the solver is not in NSGA_III mode; there are no fronts "
                                     "to keep (use hall_of_fame there)");
        update(g);
    }

    // Offers the members of the first front of g, then trims to the capacity.
    void update(const Generation& g) {
        if (!g.fronts.empty())
            for (unsigned int m : g.fronts[0]) add(g.chromosomes[m]);
        trim();
    }

    // Offers one member and trims; returns whether it is kept.
    bool offer(const Member& X) {
        if (!add(X)) return false;
        trim();
        return std::any_of(state->members.begin(), state->members.end(),
                           [&](const Member& Y) { return Y.objectives == X.objectives; });
    }

    const std::vector<Member>& members() const { return state->members; }
    bool empty() const { return state->members.empty(); }
    std::size_t size() const { return state->members.size(); }
    std::size_t capacity() const { return state->capacity; }
    void clear() { state->members.clear(); }

private:
    struct State {
        std::size_t capacity = 0;
        std::vector<Member> members;
        const Solver* ga = nullptr;
    };

    bool add(const Member& X) {
        if (X.objectives.empty()) return false;
        for (double v : X.objectives)
            if (std::isnan(v)) return false;
        std::vector<Member>& kept = state->members;
        const auto dominates = [](const Member& a, const Member& b) {
            return constrained_dominates(a.objectives, a.constraint_violation, b.objectives, b.constraint_violation);
        };
        for (const Member& Y : kept)
            if ((Y.objectives == X.objectives && Y.constraint_violation == X.constraint_violation) || dominates(Y, X))
                return false;
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Member& Y) { return dominates(X, Y); }),
                   kept.end());
        kept.push_back(X);
        return true;
    }

    void trim() {
        std::vector<Member>& kept = state->members;
        if (state->capacity == 0) return;
        if (kept.size() <= state->capacity) return;
        std::vector<const std::vector<double>*> points;
        points.reserve(kept.size());
        for (const Member& Y : kept) points.push_back(&Y.objectives);
        std::vector<Member> thinned;
        thinned.reserve(state->capacity);
        for (std::size_t i : thin_by_crowding(points, state->capacity)) thinned.push_back(std::move(kept[i]));
        kept = std::move(thinned);
    }

    std::shared_ptr<State> state;
};

template <class Solver>
HallOfFame<Solver> hall_of_fame(const Solver& ga, std::size_t size = 1,
                                typename HallOfFame<Solver>::SameGenes same = {}) {
    return HallOfFame<Solver>(ga, size, std::move(same));
}

template <class Solver>
ParetoArchive<Solver> pareto_archive(const Solver& ga, std::size_t capacity = 0) {
    return ParetoArchive<Solver>(ga, capacity);
}

}  // namespace archives
}  // namespace EA

#endif
