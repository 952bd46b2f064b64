#ifndef EA_STOP_TEST_HPP
#define EA_STOP_TEST_HPP

// The stop test of the generation loop: the stall counters, the criteria in their fixed order,
// and the text of each reason.
//
// The classic criteria (generation_max, the two stalls, the user's request) come first, from
// generation 2 on (earlier only on a request). The criteria beyond them (a target cost, a
// wall-clock budget, an evaluation budget) follow in that order, each off until it is set, and
// are asked in every test from generation 1 on: a budget is a budget, and a target reached is
// reached, also early. A run that sets none of them is tested exactly as without them.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records.hpp"

namespace EA {

inline std::string stop_reason_text(StopReason stop) {
    switch (stop) {
        case StopReason::MaxGenerations: return "Maximum generation reached";
        case StopReason::StallAverage: return "Average stalled";
        case StopReason::StallBest: return "Best stalled";
        case StopReason::UserRequest: return "User request";
        case StopReason::TargetCost: return "Target cost reached";
        case StopReason::TimeBudget: return "Time budget used up";
        case StopReason::EvaluationBudget: return "Evaluation budget used up";
        default: return "Unknown reason";
    }
}

// The settings the criteria compare with, as the solver holds them at the test.
struct StopLimits {
    int generation_max;
    int average_stall_max;
    int best_stall_max;
    double tol_stall_average;
    double tol_stall_best;
    double stop_at_cost = std::numeric_limits<double>::quiet_NaN();  // NaN: off
    double time_budget_seconds = 0.0;                                 // 0: off
    unsigned long long evaluation_budget = 0;                         // 0: off
};

template <class Solver>
StopLimits stop_limits_of(const Solver& s) {
    return {s.generation_max,   s.average_stall_max, s.best_stall_max,      s.tol_stall_average,
            s.tol_stall_best,   s.stop_at_cost,      s.time_budget_seconds, s.evaluation_budget};
}

// What the run has used at the test, for the budgets.
struct StopUsage {
    double seconds = 0.0;
    unsigned long long evaluations = 0;
};

class StopTest {
public:
    int average_stall_count = 0;
    int best_stall_count = 0;

    void reset() {
        average_stall_count = 0;
        best_stall_count = 0;
    }

    // The test after a finished step: the stalls between the last two summaries are counted
    // (single-objective modes; from the third generation on, or when a stop was asked for), then
    // the criteria decide.
    //
    // With constraints a stall needs the violation to stall too: the best member's for a best
    // stall, the mean for an average stall, so that a run still shrinking its violations is not
    // taken for one that stalls. Without constraints the violations are all 0, and the extra
    // test holds whenever the cost test can (a tolerance above 0).
    template <class Summary>
    StopReason after_step(int generation_step, bool single_objective, const std::vector<Summary>& summaries,
                          const StopLimits& limits, bool user_request, const StopUsage& usage) {
        if (generation_step < 2 && !user_request) return beyond_classic(summaries, limits, usage);
        // Fewer than two summaries (a stop before generation 1 was recorded) leave nothing to compare.
        if (single_objective && summaries.size() >= 2) {
            const Summary& g1 = summaries[summaries.size() - 2];
            const Summary& g2 = summaries.back();
            best_stall_count = stalled(g1.best_total_cost, g2.best_total_cost, limits.tol_stall_best) &&
                                       stalled(g1.best_constraint_violation, g2.best_constraint_violation,
                                               limits.tol_stall_best)
                                   ? best_stall_count + 1
                                   : 0;
            average_stall_count = stalled(g1.average_cost, g2.average_cost, limits.tol_stall_average) &&
                                          stalled(g1.average_constraint_violation, g2.average_constraint_violation,
                                                  limits.tol_stall_average)
                                      ? average_stall_count + 1
                                      : 0;
        }
        const StopReason classic = verdict(generation_step, limits, user_request);
        return classic != StopReason::Undefined ? classic : beyond_classic(summaries, limits, usage);
    }

    // The verdict on a generation whose stalls were counted already (a resumed run's last one),
    // without counting them again.
    template <class Summary>
    StopReason held(int generation_step, const std::vector<Summary>& summaries, const StopLimits& limits,
                    const StopUsage& usage) const {
        if (generation_step < 1) return StopReason::Undefined;
        const StopReason classic =
            generation_step < 2 ? StopReason::Undefined : verdict(generation_step, limits, false);
        return classic != StopReason::Undefined ? classic : beyond_classic(summaries, limits, usage);
    }

private:
    // A NaN difference fails the strict test and so resets the counter.
    static bool stalled(double before, double after, double tolerance) {
        return std::abs(after - before) < tolerance;
    }

    // When several criteria hold at once, the earlier one in this list is the reason.
    StopReason verdict(int generation_step, const StopLimits& limits, bool user_request) const {
        if (generation_step >= limits.generation_max) return StopReason::MaxGenerations;
        if (average_stall_count >= limits.average_stall_max) return StopReason::StallAverage;
        if (best_stall_count >= limits.best_stall_max) return StopReason::StallBest;
        if (user_request) return StopReason::UserRequest;
        return StopReason::Undefined;
    }

    // The criteria beyond the classic ones, in their order. The target needs a feasible best
    // member (with constraints, the best is feasible whenever any member is); a NaN target
    // compares false and so is off.
    template <class Summary>
    static StopReason beyond_classic(const std::vector<Summary>& summaries, const StopLimits& limits,
                                     const StopUsage& usage) {
        if (!summaries.empty() && summaries.back().best_constraint_violation == 0.0 &&
            summaries.back().best_total_cost <= limits.stop_at_cost)
            return StopReason::TargetCost;
        if (limits.time_budget_seconds > 0.0 && usage.seconds >= limits.time_budget_seconds)
            return StopReason::TimeBudget;
        if (limits.evaluation_budget > 0 && usage.evaluations >= limits.evaluation_budget)
            return StopReason::EvaluationBudget;
        return StopReason::Undefined;
    }
};

}  // namespace EA

#endif
