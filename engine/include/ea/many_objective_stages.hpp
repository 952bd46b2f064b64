#ifndef EA_MANY_OBJECTIVE_STAGES_HPP
#define EA_MANY_OBJECTIVE_STAGES_HPP

// The many-objective mode's part of the generation loop: before generation 0 is ranked, the
// number of reduced objectives and the divisions; after it, a fresh memory; the ranking into
// fronts; and the selection by niching. The loop reaches them through this table, which the
// calculate_MO_objectives slot brings in (see callback_slot.hpp), so that programs that never
// set that slot do not compile them.

#include "callback_slot.hpp"
#include "carry_over.hpp"
#include "records.hpp"
#include "survival.hpp"

namespace EA {

template <class Solver, class GeneType, class MiddleCostType>
class ManyObjectiveStages {
public:
    using Generation = GenerationType<GeneType, MiddleCostType>;
    using Carried = CarriedMembers<ChromosomeType<GeneType, MiddleCostType>>;

    struct Table {
        void (*before_first_ranking)(Solver&, Generation&);
        void (*after_first_ranking)(Solver&, Generation&);
        void (*rank)(Solver&, Generation&);
        void (*select)(Solver&, Generation& merged, Generation& selected, Carried*);
    };

    static const Table& table() {
        static const Table stages{&before_first_ranking, &after_first_ranking, &rank, &select};
        return stages;
    }

    // The table a solver's slot has brought in; a slot assigned around the solver (through a
    // reference to its std::function) brought none.
    static const Table& of(const Table* brought_in) {
        return code_of_slot(brought_in, "calculate_MO_objectives");
    }

private:
    static void before_first_ranking(Solver& ga, Generation& generation0) {
        ga.calculate_N_robj(generation0);
        ga.many_objective.settle_divisions(ga.reference_vector_divisions, ga.population, ga.verbose);
    }

    static void after_first_ranking(Solver& ga, Generation& generation0) {
        ga.update_ideal_objectives(generation0, true);
        ga.many_objective.forget_extreme_points();
    }

    static void rank(Solver& ga, Generation& gen) { ga.rank_population_MO(gen); }

    // The survivors are moved out of the merged generation, which is dropped right after.
    static void select(Solver& ga, Generation& merged, Generation& selected, Carried* carried) {
        ga.update_ideal_objectives(merged, false);
        if (ga.generation_step <= 0) {
            Survival<Solver>::move_survivors({true, {}}, merged, selected, carried);
            return;
        }
        Survival<Solver>::move_survivors(Survival<Solver>(ga).survivors_MO(merged), merged, selected, carried);
    }
};

}  // namespace EA

#endif
