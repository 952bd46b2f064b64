#ifndef EA_STOP_TEST_HPP
#define EA_STOP_TEST_HPP

// The stop test of the generation loop: the stall counters, the criteria in their fixed order,
// and the text of each reason.

#include <cmath>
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
    template <class Summary>
    StopReason after_step(int generation_step, bool single_objective, const std::vector<Summary>& summaries,
                          const StopLimits& limits, bool user_request) {
        if (generation_step < 2 && !user_request) return StopReason::Undefined;
        // Fewer than two summaries (a stop before generation 1 was recorded) leave nothing to compare.
        if (single_objective && summaries.size() >= 2) {
            const Summary& g1 = summaries[summaries.size() - 2];
            const Summary& g2 = summaries.back();
            best_stall_count = stalled(g1.best_total_cost, g2.best_total_cost, limits.tol_stall_best)
                                   ? best_stall_count + 1
                                   : 0;
            average_stall_count = stalled(g1.average_cost, g2.average_cost, limits.tol_stall_average)
                                      ? average_stall_count + 1
                                      : 0;
        }
        return verdict(generation_step, limits, user_request);
    }

    // The verdict on a generation whose stalls were counted already (a resumed run's last one),
    // without counting them again.
    StopReason held(int generation_step, const StopLimits& limits) const {
        if (generation_step < 2) return StopReason::Undefined;
        return verdict(generation_step, limits, false);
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
};

}  // namespace EA

#endif
