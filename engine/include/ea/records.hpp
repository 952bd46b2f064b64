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
};

// The two numbers of a recorded generation that the stall tests compare.
template <typename GeneType, typename MiddleCostType>
struct GenerationType_SO_abstract {
    double best_total_cost;
    double average_cost;

    explicit GenerationType_SO_abstract(const GenerationType<GeneType, MiddleCostType>& generation)
        : best_total_cost(generation.best_total_cost), average_cost(generation.average_cost) {}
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
};

}  // namespace EA

#endif
