#ifndef EA_SURVIVAL_HPP
#define EA_SURVIVAL_HPP

// Ranking a generation and choosing its survivors, in both families of modes, over the free
// algorithms of single_objective.hpp (quicksort, selection chances, roulette) and of the
// many-objective headers (fronts, normalisation, niching). The survivors are first chosen as
// member indices; the solver's own selection copies them, a generation step moves them out of
// the merged generation it drops right after.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "carry_over.hpp"
#include "constraints.hpp"
#include "matrix.hpp"
#include "niching.hpp"
#include "pareto.hpp"
#include "single_objective.hpp"
#include "verbose_log.hpp"

namespace EA {

// Which members of a generation survive: all of it as it stands, or the listed ones in order.
struct SurvivorPlan {
    bool whole = false;
    std::vector<unsigned int> indices;
};

template <class Solver>
class Survival {
public:
    using Generation = typename Solver::thisGenerationType;
    using Chromosome = typename Solver::thisChromosomeType;
    using Carried = CarriedMembers<Chromosome>;

    explicit Survival(Solver& solver) noexcept : ga(solver) {}

    // ---- single-objective modes ----------------------------------------------------------------

    void rank_SO(Generation& gen) {
        const int N = static_cast<int>(gen.chromosomes.size());
        gen.sorted_indices.clear();
        gen.sorted_indices.reserve(static_cast<std::size_t>(N));
        for (int i = 0; i < N; ++i) gen.sorted_indices.push_back(i);
        if (constrained())
            ga.constrained_ranking().sort(gen, gen.sorted_indices, ga.use_quick_sort);
        else if (ga.use_quick_sort)
            quicksort_indices_SO(gen.sorted_indices, cost_of(gen), 0, N - 1);
        else
            sort_indices_unstable(gen.sorted_indices, cost_of(gen));
        generate_selection_chance(ranks_from_sorted(gen.sorted_indices), gen.selection_chance_cumulative);
    }

    // The elites, then the drawn survivors, as members of g; all of g before the first step.
    SurvivorPlan survivors_SO(const Generation& g) {
        if (ga.generation_step <= 0) return {true, {}};
        // Elites plus draws make population - elite_count survivors when elite_count < 0, and
        // elite_count survivors when it exceeds the population: either way a generation of
        // another size than the setting, which every later step would carry on.
        if (ga.elite_count < 0 || std::int64_t(ga.elite_count) > std::int64_t(ga.population))
            throw std::runtime_error("select_population_SO: elite_count is " + std::to_string(ga.elite_count) +
                                     ", but it must lie between 0 and the population (" +
                                     std::to_string(ga.population) +
                                     ") so that every generation keeps population members");
        const int n_draws = static_cast<int>(ga.population) - ga.elite_count;
        const std::vector<int> chosen = select_survivor_indices(g.sorted_indices, g.chromosomes.size(),
                                                                ga.elite_count, n_draws,
                                                                [&] { return ga.select_parent(g, ga.calling_thread_draw()); });
        if (ga.verbose) print_elites(chosen, ga.elite_count);
        return {false, std::vector<unsigned int>(chosen.begin(), chosen.end())};
    }

    // ---- many-objective mode -------------------------------------------------------------------

    void rank_MO(Generation& gen) {
        const auto N = static_cast<unsigned int>(gen.chromosomes.size());
        const auto objectives_of = [&gen](unsigned int i) -> const std::vector<double>& {
            return gen.chromosomes[i].objectives;
        };
        gen.fronts = constrained() ? constrained_fronts(N, objectives_of, violation_of(gen))
                                   : non_dominated_fronts(N, objectives_of);
        generate_selection_chance(front_ranks(gen.fronts, N), gen.selection_chance_cumulative);
    }

    std::vector<double> reduced_objectives(const Chromosome& X) const {
        return ga.distribution_objective_reductions ? ga.distribution_objective_reductions(X.objectives)
                                                    : X.objectives;
    }

    // Every member's reduced vector must be at least as long as the run's.
    std::vector<double> reduced_objectives_of_run_length(const Chromosome& X, std::size_t length) const {
        std::vector<double> reduced = reduced_objectives(X);
        if (reduced.size() < length)
            throw std::runtime_error("A member's reduced objective vector has " + std::to_string(reduced.size()) +
                                     " values, fewer than the " + std::to_string(length) +
                                     " of this run; calculate_MO_objectives and distribution_objective_reductions "
                                     "must return vectors of one length");
        return reduced;
    }

    // With constraints only feasible members move the ideal point: infeasible ones may lie
    // beyond the feasible front (below it), where they would stretch the frame. A run starts
    // it at +infinity then, until its first feasible member.
    void update_ideal(const Generation& g, bool reset) {
        if (reset) {
            if (g.chromosomes.empty()) throw std::runtime_error("Code should not reach here. A87946516564");
            // The translation reads N_robj components of the ideal point, so the vector that
            // seeds it must be as long as the one calculate_N_robj counted.
            std::vector<double> first = reduced_objectives_of_run_length(g.chromosomes[0], ga.many_objective.N_robj);
            if (constrained()) first.assign(first.size(), std::numeric_limits<double>::infinity());
            ga.many_objective.restart_ideal(std::move(first));
        }
        const std::size_t N_r_objectives = ga.many_objective.ideal_objectives.size();
        for (const auto& X : g.chromosomes) {
            const std::vector<double> reduced = reduced_objectives_of_run_length(X, N_r_objectives);
            if (!constrained() || is_feasible(X.constraint_violation)) ga.many_objective.lower_ideal(reduced);
        }
    }

    // After the ideal point has taken in g, and before the first step all of g. With
    // constraints (as in the constrained NSGA-III of Jain and Deb): the fronts of constrained
    // dominance hold the feasible members first, so while no more than population members are
    // feasible, all of them survive and the infeasible ones of the smallest violations fill the
    // rest; only when more are feasible does the niching choose, among feasible members, in
    // the frame of the feasible members.
    SurvivorPlan survivors_MO(const Generation& g) {
        auto& memory = ga.many_objective;
        if (memory.N_robj == 0) throw std::runtime_error("Number of the reduced objectives is zero. A68756541321");
        const auto N_chromosomes = static_cast<unsigned int>(g.chromosomes.size());
        const Matrix norm_objectives = normalized_members(g);
        if (ga.population == N_chromosomes) return {true, {}};
        require_enough_members_to_select(N_chromosomes);
        const Matrix& directions = memory.directions(ga.reference_vector_divisions);

        std::vector<unsigned int> associated_ref_vector;
        std::vector<double> distance_ref_vector;
        std::vector<unsigned int> niche_count;
        associate_to_references(norm_objectives, directions, associated_ref_vector, distance_ref_vector, niche_count);

        SurvivorPlan plan;
        const unsigned int last_front_index = count_whole_fronts(g.fronts, ga.population);
        for (unsigned int k = 0; k < last_front_index; ++k)
            plan.indices.insert(plan.indices.end(), g.fronts[k].begin(), g.fronts[k].end());
        niche_count =
            survivor_niche_counts(g.fronts, last_front_index, associated_ref_vector, directions.get_n_rows());
        if (plan.indices.size() >= ga.population) return plan;

        const auto n_to_add = static_cast<unsigned int>(ga.population - plan.indices.size());
        const std::vector<unsigned int>& last_front = g.fronts[last_front_index];
        // Members of one violation: none is better than another, so the first ones are taken.
        if (constrained() && !is_feasible(g.chromosomes[last_front[0]].constraint_violation)) {
            plan.indices.insert(plan.indices.end(), last_front.begin(), last_front.begin() + n_to_add);
            return plan;
        }
        const auto draw = [this] { return ga.calling_thread_draw(); };
        const std::vector<unsigned int> to_add =
            ga.enable_reference_vectors
                ? niche_fill(n_to_add, last_front, associated_ref_vector, niche_count, distance_ref_vector,
                             N_chromosomes, draw,
                             ga.random_niche_ties ? NicheTieBreak::random : NicheTieBreak::lowest_index)
                : random_fill(n_to_add, last_front, draw);
        plan.indices.insert(plan.indices.end(), to_add.begin(), to_add.end());
        return plan;
    }

    // ---- the survivors as members --------------------------------------------------------------

    static void copy_survivors(const SurvivorPlan& plan, const Generation& g, Generation& g2) {
        if (plan.whole) {
            g2 = g;
            return;
        }
        g2.chromosomes.reserve(plan.indices.size());
        for (unsigned int m : plan.indices) g2.chromosomes.push_back(g.chromosomes[m]);
    }

    // Moves the survivors out of g, which is dropped right after. Carried members keep being
    // tracked, so that a failure after the selection still gives them back.
    static void move_survivors(const SurvivorPlan& plan, Generation& g, Generation& g2, Carried* carried) {
        if (plan.whole) {
            // Rare (no step has begun yet): a copy keeps the carried members where they are tracked.
            if (carried)
                g2 = g;
            else
                g2 = std::move(g);
            return;
        }
        g2.chromosomes.reserve(plan.indices.size());
        for (std::size_t slot = 0; slot < plan.indices.size(); ++slot) {
            const std::size_t m = plan.indices[slot];
            g2.chromosomes.push_back(std::move(g.chromosomes[m]));
            if (carried) carried->moved_on(m, g2.chromosomes, slot);
        }
    }

private:
    bool constrained() const { return bool(ga.calculate_constraint_violation); }

    static auto cost_of(const Generation& gen) {
        return [&gen](int member) { return gen.chromosomes[static_cast<std::size_t>(member)].total_cost; };
    }

    static auto violation_of(const Generation& gen) {
        return [&gen](auto member) { return gen.chromosomes[static_cast<std::size_t>(member)].constraint_violation; };
    }

    // Every member's reduced objectives in the normalised frame, which the memory moves on to
    // take in g. With constraints the frame is that of the feasible members (their rows, their
    // first front); the rows of infeasible members stay 0, and with no feasible member the
    // memory stays as it was. Only the rows of feasible members are read then: the niching
    // runs only on a last front of feasible members, behind whole fronts of feasible members.
    Matrix normalized_members(const Generation& g) {
        const std::vector<unsigned int> first_front = g.fronts.empty() ? std::vector<unsigned int>{} : g.fronts[0];
        const Matrix reduced_rows = reduced_objectives_matrix(g);
        if (!constrained()) return normalized(reduced_rows, first_front);
        std::vector<unsigned int> feasible, feasible_first_front;
        for (unsigned int i = 0; i < reduced_rows.get_n_rows(); ++i)
            if (is_feasible(g.chromosomes[i].constraint_violation)) feasible.push_back(i);
        Matrix norm_objectives(reduced_rows.get_n_rows(), reduced_rows.get_n_cols());
        if (feasible.empty()) return norm_objectives;
        // Before a selection the first front holds feasible members only, when there are any.
        for (unsigned int member : first_front)
            feasible_first_front.push_back(static_cast<unsigned int>(
                std::lower_bound(feasible.begin(), feasible.end(), member) - feasible.begin()));
        const Matrix feasible_norm = normalized(rows_of(reduced_rows, feasible), feasible_first_front);
        for (unsigned int k = 0; k < feasible.size(); ++k)
            for (unsigned int j = 0; j < feasible_norm.get_n_cols(); ++j)
                norm_objectives(feasible[k], j) = feasible_norm(k, j);
        return norm_objectives;
    }

    Matrix normalized(const Matrix& reduced_rows, const std::vector<unsigned int>& first_front) {
        return ga.many_objective.normalized(reduced_rows, first_front, ga.normalization_method,
                                            ga.extreme_point_tolerance, ga.relative_extreme_point_tolerance);
    }

    static Matrix rows_of(const Matrix& m, const std::vector<unsigned int>& rows) {
        Matrix picked(static_cast<unsigned int>(rows.size()), m.get_n_cols());
        for (unsigned int k = 0; k < rows.size(); ++k)
            for (unsigned int j = 0; j < m.get_n_cols(); ++j) picked(k, j) = m(rows[k], j);
        return picked;
    }

    // The first N_robj reduced objectives of every member, one row each.
    Matrix reduced_objectives_matrix(const Generation& g) const {
        const auto& memory = ga.many_objective;
        // calculate_N_robj is public: a call between two steps can raise N_robj above the
        // ideal point the run started with.
        if (memory.ideal_objectives.size() < memory.N_robj)
            throw std::runtime_error("select_population_MO: the ideal point has " +
                                     std::to_string(memory.ideal_objectives.size()) + " components, fewer than the " +
                                     std::to_string(memory.N_robj) +
                                     " reduced objectives; call solve_init to start again");
        Matrix reduced_rows(static_cast<unsigned int>(g.chromosomes.size()), memory.N_robj);
        for (unsigned int i = 0; i < reduced_rows.get_n_rows(); ++i) {
            const std::vector<double> reduced = reduced_objectives_of_run_length(g.chromosomes[i], memory.N_robj);
            for (unsigned int j = 0; j < memory.N_robj; ++j) reduced_rows(i, j) = reduced[j];
        }
        return reduced_rows;
    }

    void require_enough_members_to_select(unsigned int N_chromosomes) const {
        if (N_chromosomes < ga.population)
            throw std::runtime_error("select_population_MO: " + std::to_string(ga.population) +
                                     " survivors requested from a generation of " + std::to_string(N_chromosomes) +
                                     " members");
    }

    Solver& ga;
};

}  // namespace EA

#endif
