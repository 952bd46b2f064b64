#ifndef EA_SETTINGS_CHECK_HPP
#define EA_SETTINGS_CHECK_HPP

// The check that every run makes of its settings before any callback runs. The rules stand in
// a fixed order, and the first one broken ends the check with its fixed text: the classic rules
// first (which callbacks each mode needs or forbids, the thread count, the population), then
// the rules of the settings that go beyond them, so that a configuration that breaks a classic
// rule always gets the classic message.
//
// Every rule reads only the solver's public settings and callback slots.

#include <cmath>
#include <stdexcept>
#include <string>

#include "callback_slot.hpp"
#include "mode.hpp"
#include "normalization.hpp"
#include "number_text.hpp"

namespace EA {

namespace settings_detail {

inline void require(bool rule_holds, const char* message) {
    if (!rule_holds) throw std::runtime_error(message);
}

template <class Solver>
void check_interactive_callbacks(const Solver& s) {
    require(bool(s.calculate_IGA_total_fitness), "calculate_IGA_total_fitness is null in interactive mode!");
    require(!s.calculate_SO_total_fitness, "calculate_SO_total_fitness is not null in interactive mode!");
    require(!s.calculate_MO_objectives, "calculate_MO_objectives is not null in interactive mode!");
    require(!s.distribution_objective_reductions, "distribution_objective_reductions is not null in interactive mode!");
    require(!s.MO_report_generation, "MO_report_generation is not null in interactive mode!");
    require(bool(s.eval_solution_IGA), "eval_solution_IGA is null in interactive mode!");
    require(!s.eval_solution, "eval_solution is not null in interactive mode (use eval_solution_IGA instead)!");
}

template <class Solver>
void check_non_interactive_callbacks(const Solver& s, bool single_objective) {
    require(!s.calculate_IGA_total_fitness, "calculate_IGA_total_fitness is not null in non-interactive mode!");
    require(!s.eval_solution_IGA, "eval_solution_IGA is not null in non-interactive mode!");
    require(bool(s.eval_solution), "eval_solution is null!");
    if (single_objective) {
        require(bool(s.calculate_SO_total_fitness), "calculate_SO_total_fitness is null in single objective mode!");
        require(!s.calculate_MO_objectives, "calculate_MO_objectives is not null in single objective mode!");
        require(!s.distribution_objective_reductions,
                "distribution_objective_reductions is not null in single objective mode!");
        require(!s.MO_report_generation, "MO_report_generation is not null in single objective mode!");
    } else {
        require(!s.calculate_SO_total_fitness, "calculate_SO_total_fitness is no null in multi-objective mode!");
        require(bool(s.calculate_MO_objectives), "calculate_MO_objectives is null in multi-objective mode!");
        require(bool(s.MO_report_generation), "MO_report_generation is null in multi-objective mode!");
    }
}

template <class Solver>
void check_common_settings(const Solver& s, bool single_objective) {
    require(bool(s.init_genes), "init_genes is not adjusted.");
    require(bool(s.mutate), "mutate is not adjusted.");
    require(bool(s.crossover), "crossover is not adjusted.");
    require(s.N_threads >= 1, "Number of threads is below 1.");
    require(s.population != 0, "population is below 1.");
    if (single_objective) {
        require(bool(s.SO_report_generation),
                "SO_report_generation is not adjusted while problem mode is single-objective");
        require(!s.MO_report_generation, "MO_report_generation is adjusted while problem mode is single-objective");
    } else {
        require(!s.SO_report_generation, "SO_report_generation is adjusted while problem mode is multi-objective");
        require(bool(s.MO_report_generation),
                "MO_report_generation is not adjusted while problem mode is multi-objective");
    }
}

inline void require(bool rule_holds, const std::string& message) {
    if (!rule_holds) throw std::runtime_error(message);
}

// The stops beyond the classic ones: a target cost (single-objective modes), a wall-clock
// budget, an evaluation budget (every value is one: 0 is off).
template <class Solver>
void check_stop_settings(const Solver& s, bool single_objective) {
    const double target = s.stop_at_cost;
    require(std::isnan(target) || std::isfinite(target),
            "stop_at_cost is " + detail::shortest_text(target) +
                "; use a finite cost, or NaN (the default) for no target");
    require(std::isnan(target) || single_objective,
            "stop_at_cost is " + detail::shortest_text(target) +
                ", but NSGA_III has no single cost to reach; leave it NaN (the default) in NSGA_III");
    require(std::isfinite(s.time_budget_seconds) && s.time_budget_seconds >= 0.0,
            "time_budget_seconds is " + detail::shortest_text(s.time_budget_seconds) +
                "; use 0 (the default, no budget) or a positive number of seconds");
}

// The k-way tournament draws parents from the ranking of the single-objective modes. A child
// needs two different parents: without replacement a tournament of every member always names the
// best one, and with replacement one of far more contestants than members nearly always does
// (200 among 9: all but once in a billion), so the breeding would draw for ever.
template <class Solver>
void check_tournament_settings(const Solver& s, bool single_objective) {
    const unsigned int k = s.tournament_size;
    if (k == 0) return;
    require(k >= 2, "tournament_size is 1; use 0 (the default, the rank roulette) or at least 2 contestants");
    require(single_objective, "tournament_size is " + std::to_string(k) +
                                  ", but NSGA_III draws its parents by the roulette of its fronts; use 0 (the "
                                  "default) in NSGA_III");
    require(!s.tournament_with_replacement || k <= s.population,
            "tournament_size is " + std::to_string(k) + ", but the population is " + std::to_string(s.population) +
                ": more contestants than members nearly always name the best one, and a child needs two "
                "different parents; use at most the population (" +
                std::to_string(s.population) + "), or 0 for the rank roulette");
    require(s.tournament_with_replacement || k < s.population,
            "tournament_size is " + std::to_string(k) +
                " with tournament_with_replacement off, but the population is " + std::to_string(s.population) +
                "; use at most population - 1 (" + std::to_string(s.population - 1) +
                ") contestants, or draw them with replacement");
}

// The settings beyond the classic behaviour, after every classic rule.
template <class Solver>
void check_option_settings(const Solver& s, bool single_objective) {
    if (!single_objective && !(std::isfinite(s.extreme_point_tolerance) && s.extreme_point_tolerance >= 0.0))
        throw std::runtime_error("extreme_point_tolerance is negative or not finite (" +
                                 detail::shortest_text(s.extreme_point_tolerance) +
                                 "); use 0 (off) or a small positive value in the units of the objectives");
    if (!single_objective) check_normalization_settings(s.normalization_method, s.relative_extreme_point_tolerance);
    check_stop_settings(s, single_objective);
    check_tournament_settings(s, single_objective);
}

}  // namespace settings_detail

// An automatic save needs a path and both member callbacks.
template <class Solver>
void check_checkpoint_settings(const Solver& s) {
    if (s.checkpoint_every <= 0) return;
    if (s.checkpoint_path.empty())
        throw std::runtime_error("checkpoint_every is " + std::to_string(s.checkpoint_every) +
                                 " but checkpoint_path is empty; set checkpoint_path to the file to write");
    if (!s.write_member || !s.read_member)
        throw std::runtime_error("checkpoint_every is " + std::to_string(s.checkpoint_every) + " but " +
                                 (s.write_member ? "read_member" : "write_member") +
                                 " is not set; set write_member and read_member to write and read one "
                                 "member's genes and middle costs (EA::serial helps)");
}

// Why an automatic save that was due could not be made without the save's code (write_member
// unset): the settings' fault, or a write_member set where the solver does not see it.
template <class Solver>
std::string checkpoint_settings_fault(const Solver& s) {
    try {
        check_checkpoint_settings(s);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return slot_assigned_around("write_member");
}

template <class Solver>
void check_settings(const Solver& s) {
    // Asked first: a mode outside the three fails here with the engine's fixed text.
    const ModeTraits mode = mode_traits(s.problem_mode);
    if (mode.interactive)
        settings_detail::check_interactive_callbacks(s);
    else
        settings_detail::check_non_interactive_callbacks(s, mode.single_objective);
    settings_detail::check_common_settings(s, mode.single_objective);
    settings_detail::check_option_settings(s, mode.single_objective);
}

}  // namespace EA

#endif
