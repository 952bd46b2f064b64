#ifndef EA_CARRY_OVER_HPP
#define EA_CARRY_OVER_HPP

// Carrying the previous generation's members into the next one by move instead of by copy.
//
// A step that is stopped or fails must leave the previous generation as it was, so the moved
// members are given back unless the step is declared whole: the object that moves them puts
// them back when it is destroyed (an early return, an exception) before keep() was called.
// The step's cost callback writes the carried members' total_cost afresh (with a cost that
// may differ from the one their ranking was made with), and the violation callback their
// constraint_violation, so the costs and violations they came with are kept and given back
// with them.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace EA {

namespace detail {

template <class Member, class = void>
struct has_total_cost : std::false_type {};
template <class Member>
struct has_total_cost<Member, std::void_t<decltype(std::declval<Member&>().total_cost)>> : std::true_type {};

template <class Member, class = void>
struct has_constraint_violation : std::false_type {};
template <class Member>
struct has_constraint_violation<Member, std::void_t<decltype(std::declval<Member&>().constraint_violation)>>
    : std::true_type {};

// What the step's callbacks rewrite in a carried member, as it came.
template <class Member>
struct MemberCosts {
    double total_cost = 0.0;
    double constraint_violation = 0.0;

    static MemberCosts of(const Member& m) {
        MemberCosts c;
        if constexpr (has_total_cost<Member>::value) c.total_cost = m.total_cost;
        if constexpr (has_constraint_violation<Member>::value) c.constraint_violation = m.constraint_violation;
        return c;
    }

    void restore(Member& m) const {
        if constexpr (has_total_cost<Member>::value) m.total_cost = total_cost;
        if constexpr (has_constraint_violation<Member>::value) m.constraint_violation = constraint_violation;
    }
};

}  // namespace detail

template <class Member>
class CarriedMembers {
public:
    CarriedMembers() = default;

    // Moves source[i] into to[first + i] for every member of `source`; the places must exist.
    // `source` keeps its size, its members moved-from until they are given back.
    CarriedMembers(std::vector<Member>& source, std::vector<Member>& to, std::size_t first) : from(&source) {
        places.reserve(source.size());
        if constexpr (keeps_costs) costs.reserve(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            if constexpr (keeps_costs) costs.push_back(detail::MemberCosts<Member>::of(source[i]));
            to[first + i] = std::move(source[i]);
            places.emplace_back(&to, first + i);
        }
    }

    ~CarriedMembers() { give_back(); }

    CarriedMembers(const CarriedMembers&) = delete;
    CarriedMembers& operator=(const CarriedMembers&) = delete;

    // The step is whole: the previous generation's members are not wanted back.
    void keep() { from = nullptr; }

    // The member that was moved to place `at` of the list it was carried into (`at` counts from
    // the first carried member) has moved on to to[index]; anything else at that place is not a
    // carried member and is ignored.
    void moved_on(std::size_t at, std::vector<Member>& to, std::size_t index) {
        if (at < places.size()) places[at] = {&to, index};
    }

    // Puts every held member back at its old place (as far as its new place still exists).
    void give_back() {
        if (!from) return;
        for (std::size_t i = 0; i < places.size() && i < from->size(); ++i) {
            std::vector<Member>& list = *places[i].first;
            if (places[i].second < list.size()) (*from)[i] = std::move(list[places[i].second]);
            if constexpr (keeps_costs) costs[i].restore((*from)[i]);
        }
        from = nullptr;
    }

private:
    static constexpr bool keeps_costs =
        detail::has_total_cost<Member>::value || detail::has_constraint_violation<Member>::value;

    std::vector<Member>* from = nullptr;
    // Where each carried member is now: a list and a place in it.
    std::vector<std::pair<std::vector<Member>*, std::size_t>> places;
    std::vector<detail::MemberCosts<Member>> costs;  // each member's costs when it was carried
};

}  // namespace EA

#endif
