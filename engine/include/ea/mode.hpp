#ifndef EA_MODE_HPP
#define EA_MODE_HPP

// What each problem mode does, asked in one place: the solver, its stages and the checkpoints
// read the same answers.

#include <stdexcept>
#include <string>

#include "records.hpp"

namespace EA {

struct ModeTraits {
    bool single_objective;  // members have one total_cost (SOGA, IGA)
    bool interactive;       // costs of a whole generation at once, all work on the calling thread (IGA)
    // The previous generation is carried into the next by move. Only the single-objective mode
    // does it: its members' costs are given back with them when a step fails, while the
    // objectives that the many-objective cost callback writes afresh could not be given back
    // without a copy of each.
    bool carries_by_move;
    const char* name;
};

// A value outside the three modes is refused with the engine's fixed text.
inline ModeTraits mode_traits(GA_MODE mode) {
    switch (mode) {
        case GA_MODE::SOGA: return {true, false, true, "SOGA"};
        case GA_MODE::IGA: return {true, true, false, "IGA"};
        case GA_MODE::NSGA_III: return {false, false, false, "NSGA_III"};
    }
    throw std::runtime_error("Code should not reach here!");
}

inline bool is_single_objective(GA_MODE mode) { return mode_traits(mode).single_objective; }
inline bool is_interactive(GA_MODE mode) { return mode_traits(mode).interactive; }

// The name of a mode as the checkpoints write it; "unknown" for a value outside the three.
inline const char* mode_name(GA_MODE mode) {
    for (GA_MODE m : {GA_MODE::SOGA, GA_MODE::IGA, GA_MODE::NSGA_III})
        if (m == mode) return mode_traits(m).name;
    return "unknown";
}

inline bool mode_from_name(const std::string& name, GA_MODE& mode) {
    for (GA_MODE m : {GA_MODE::SOGA, GA_MODE::IGA, GA_MODE::NSGA_III})
        if (name == mode_traits(m).name) {
            mode = m;
            return true;
        }
    return false;
}

}  // namespace EA

#endif
