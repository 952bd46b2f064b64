#ifndef EA_TESTS_SOLVER_ACCESS_HPP
#define EA_TESTS_SOLVER_ACCESS_HPP

#include <ea/genetic.hpp>

namespace ea_test {

// Opens the solver's protected steps to the tests.
template <typename GeneType, typename MiddleCostType>
class SolverAccess : public EA::Genetic<GeneType, MiddleCostType> {
    using Base = EA::Genetic<GeneType, MiddleCostType>;

public:
    using Base::check_settings;
    using Base::crossover_and_mutation;
    using Base::finalize_generation;
    using Base::finalize_objectives;
    using Base::generate_selection_chance;
    using Base::init_population;
    using Base::is_interactive;
    using Base::is_single_objective;
    using Base::random01;
    using Base::rank_population;
    using Base::rank_population_MO;
    using Base::rank_population_SO;
    using Base::select_parent;
    using Base::select_population;
    using Base::select_population_MO;
    using Base::select_population_SO;
    using Base::stop_critera;
    using Base::transfer;
    using Base::thread_use;
    using Base::update_ideal_objectives;
};

}  // namespace ea_test

#endif
