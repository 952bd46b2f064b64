#ifndef EA_CONSTRAINED_RANKING_HPP
#define EA_CONSTRAINED_RANKING_HPP

// The single-objective ranking by the feasibility rules (SOGA and IGA with constraints). The
// ranking reaches it through this table, which the calculate_constraint_violation slot brings in
// (see callback_slot.hpp): its sorts, one per order of the members, are the largest part of the
// single-objective code, and programs without constraints need none of them.

#include <cstddef>
#include <vector>

#include "callback_slot.hpp"
#include "constraints.hpp"
#include "records.hpp"

namespace EA {

template <class GeneType, class MiddleCostType>
class ConstrainedRanking {
public:
    using Generation = GenerationType<GeneType, MiddleCostType>;

    struct Table {
        // Sorts `indices` (the members of gen) by the feasibility rules.
        void (*sort)(const Generation& gen, std::vector<int>& indices, bool use_quick_sort);
    };

    static const Table& table() {
        static const Table ranking{&sort};
        return ranking;
    }

    // The table a solver's slot has brought in; a slot assigned around the solver (through a
    // reference to its std::function) brought none.
    static const Table& of(const Table* brought_in) {
        return code_of_slot(brought_in, "calculate_constraint_violation");
    }

private:
    static void sort(const Generation& gen, std::vector<int>& indices, bool use_quick_sort) {
        const auto cost_of = [&gen](int m) { return gen.chromosomes[static_cast<std::size_t>(m)].total_cost; };
        const auto violation_of = [&gen](auto m) {
            return gen.chromosomes[static_cast<std::size_t>(m)].constraint_violation;
        };
        sort_by_feasibility(indices, cost_of, violation_of, use_quick_sort);
    }
};

}  // namespace EA

#endif
