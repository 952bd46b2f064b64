#ifndef EA_RECORDS_HPP
#define EA_RECORDS_HPP

#include <limits>
#include <vector>

namespace EA {

// One candidate solution. total_cost is left uninitialised on purpose: it has no meaning
// until the cost callback has run.
template <typename GeneType, typename MiddleCostType>
struct ChromosomeType {
    GeneType genes;
    MiddleCostType middle_costs;
    double total_cost;
    std::vector<double> objectives;
    // What calculate_constraint_violation gave: 0 for a feasible member, above 0 by as much as
    // it breaks the constraints. Stays 0 without that callback.
    double constraint_violation = 0.0;
};

template <typename GeneType, typename MiddleCostType>
struct GenerationType {
    std::vector<ChromosomeType<GeneType, MiddleCostType>> chromosomes;
    double best_total_cost = std::numeric_limits<double>::infinity();
    double average_cost = 0.0;
    int best_chromosome_index = -1;
    std::vector<int> sorted_indices;
    std::vector<std::vector<unsigned int>> fronts;
    std::vector<double> selection_chance_cumulative;
    double exe_time;
    // With calculate_constraint_violation: the members whose violation is 0, and the violation
    // of the best member and the mean violation; -1, 0 and 0 without it.
    int feasible_count = -1;
    double best_constraint_violation = 0.0;
    double average_constraint_violation = 0.0;
};

// The numbers of a recorded generation that the stall tests compare: the best and the mean
// cost, and with constraints also the best member's violation, the mean violation and the
// count of feasible members (0, 0 and -1 without them, which leave the tests as they are).
template <typename GeneType, typename MiddleCostType>
struct GenerationType_SO_abstract {
    double best_total_cost;
    double average_cost;
    double best_constraint_violation;
    double average_constraint_violation;
    int feasible_count;

    explicit GenerationType_SO_abstract(const GenerationType<GeneType, MiddleCostType>& generation)
        : best_total_cost(generation.best_total_cost),
          average_cost(generation.average_cost),
          best_constraint_violation(generation.best_constraint_violation),
          average_constraint_violation(generation.average_constraint_violation),
          feasible_count(generation.feasible_count) {}
};

enum class GA_MODE : int {
    SOGA = 0,
    IGA = 1,
    NSGA_III = 2,
};

enum class StopReason : int {
    Undefined = 0,
    MaxGenerations = 1,
    StallAverage = 2,
    StallBest = 3,
    UserRequest = 4,
    // The stops beyond the classic ones, each off until its setting is given.
    TargetCost = 5,
    TimeBudget = 6,
    EvaluationBudget = 7,
};

}  // namespace EA

#endif
