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
    using Base::is_interactive;
    using Base::is_single_objective;
    using Base::random01;
};

}  // namespace ea_test

#endif
