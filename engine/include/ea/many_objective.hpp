#ifndef EA_MANY_OBJECTIVE_HPP
#define EA_MANY_OBJECTIVE_HPP

// What the many-objective mode remembers from one selection to the next, over the free
// functions of the normalisation and the reference directions: the number of reduced
// objectives, the ideal point, the extreme points with their scalarising values, the reference
// directions and the bookkeeping of the divisions they were built with.
//
// A generation step may fail after its selection has moved the memory on (a report that
// throws): the memory then goes back to what the last whole generation left, directions
// included, so that a retried step starts from the same frame.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "matrix.hpp"
#include "normalization.hpp"
#include "reference_directions.hpp"
#include "verbose_log.hpp"

namespace EA {

// The memory as plain data, as a checkpoint keeps it.
struct ManyObjectiveState {
    unsigned int N_robj = 0;
    std::vector<double> ideal_objectives;
    Matrix extreme_objectives;
    std::vector<double> scalarized_objectives_min;
    ObjectiveRange objective_range;  // the finite range seen in the run, the last nadir estimate (UnitFree only)
    Matrix reference_vectors;
    // The divisions the engine chose itself and the reduced-objective count it chose them for
    // (0: the setting holds the user's value), and the divisions the directions were built with.
    unsigned int chosen_divisions = 0;
    unsigned int divisions_chosen_for = 0;
    unsigned int reference_vectors_divisions = 0;
};

class ManyObjectiveMemory : public ManyObjectiveState {
public:
    ManyObjectiveState& state() noexcept { return *this; }
    const ManyObjectiveState& state() const noexcept { return *this; }

    void set_reduced_objective_count(std::size_t count) {
        N_robj = static_cast<unsigned int>(count);
        if (N_robj == 0) throw std::runtime_error("Number of the reduced objective is zero");
    }

    // Divisions of the user's are kept. Divisions the engine chose for another number of reduced
    // objectives are chosen again: reused, 39 divisions chosen for 2 objectives and 40 members
    // would ask 10 objectives for C(48, 9) directions. (A value the user sets equal to the
    // engine's last choice is taken for the engine's.)
    void settle_divisions(unsigned int& reference_vector_divisions, unsigned int population, bool verbose) {
        const bool chosen_by_engine = divisions_chosen_for != 0 && reference_vector_divisions == chosen_divisions;
        if (reference_vector_divisions != 0 && !(chosen_by_engine && divisions_chosen_for != N_robj)) return;
        reference_vector_divisions = largest_divisions_that_fit(population);
        if (verbose)
            verbose_lines(banner(), "\n", "reference_vector_divisions: ", reference_vector_divisions, "\n", banner(),
                          "\n");
        chosen_divisions = reference_vector_divisions;
        divisions_chosen_for = N_robj;
    }

    // A new run's ideal point starts from its first member; the extreme points are forgotten.
    void restart_ideal(std::vector<double> first_member) { ideal_objectives = std::move(first_member); }

    void forget_extreme_points() {
        extreme_objectives.clear();
        scalarized_objectives_min.clear();
        objective_range = ObjectiveRange{};
    }

    // Without a restart the ideal point only moves down, component by component; a NaN
    // component never replaces a stored value.
    void lower_ideal(const std::vector<double>& reduced) {
        for (std::size_t i = 0; i < ideal_objectives.size(); ++i)
            if (reduced[i] < ideal_objectives[i]) ideal_objectives[i] = reduced[i];
    }

    // The reduced objectives (one row per member, N_robj columns) in the normalised frame of the
    // chosen method (see normalization.hpp).
    Matrix normalized(const Matrix& reduced_rows, const std::vector<unsigned int>& first_front,
                      NormalizationMethod method, double extreme_point_tolerance, double relative_tolerance) {
        if (method == NormalizationMethod::UnitFree)
            return unit_free_normalized_objectives(reduced_rows, first_front, objective_range, extreme_objectives,
                                                   scalarized_objectives_min, relative_tolerance);
        return classic_normalized(reduced_rows, first_front, extreme_point_tolerance);
    }

    // Translation, extreme points, intercepts and division, in the units of the objectives. A
    // degenerate hyperplane (a zero, negative, infinite or NaN intercept) would send every member
    // to direction 0, so the nadir of the translated objectives stands in for it.
    Matrix classic_normalized(const Matrix& reduced_rows, const std::vector<unsigned int>& first_front,
                      double extreme_point_tolerance) {
        const Matrix zb_objectives = translate_objectives(reduced_rows, ideal_objectives);
        // The memory holds untranslated points and brings them into the frame of the current
        // ideal point at every call, so the reduced objectives are passed as they are.
        scalarize_objectives(reduced_rows, ideal_objectives, extreme_objectives, scalarized_objectives_min,
                             extreme_point_tolerance);
        std::vector<double> intercepts;
        hyperplane_intercepts(intercepts);
        if (!intercepts_are_usable(intercepts)) intercepts = nadir_intercepts(zb_objectives, first_front);
        return normalize_objectives(zb_objectives, intercepts);
    }

    void hyperplane_intercepts(std::vector<double>& xinv) const {
        build_hyperplane_intercepts(
            translated_extreme_points(extreme_objectives, scalarized_objectives_min, ideal_objectives), xinv);
    }

    // The directions for the divisions in force. Directions built in an earlier run for another
    // number of reduced objectives, or other divisions, would niche in the wrong space, so they
    // are built again.
    const Matrix& directions(unsigned int reference_vector_divisions) {
        if (reference_vectors.empty() || reference_vectors.get_n_cols() != N_robj ||
            reference_vectors_divisions != reference_vector_divisions)
            build_directions(reference_vector_divisions);
        return reference_vectors;
    }

    // ---- the step transaction ----------------------------------------------------------------

    // Remembers what a failed step must give back: the small parts as copies, the directions
    // only if the step replaces them.
    void begin_step() {
        saved.emplace(
            Saved{ideal_objectives, extreme_objectives, scalarized_objectives_min, objective_range, {}, 0, false});
    }

    // A whole step keeps what it made of the memory; any other end gives the saved state back.
    void end_step(bool whole) {
        if (!saved) return;
        if (!whole) {
            ideal_objectives = std::move(saved->ideal_objectives);
            extreme_objectives = std::move(saved->extreme_objectives);
            scalarized_objectives_min = std::move(saved->scalarized_objectives_min);
            objective_range = std::move(saved->objective_range);
            if (saved->directions_replaced) {
                reference_vectors = std::move(saved->reference_vectors);
                reference_vectors_divisions = saved->reference_vectors_divisions;
            }
        }
        saved.reset();
    }

private:
    struct Saved {
        std::vector<double> ideal_objectives;
        Matrix extreme_objectives;
        std::vector<double> scalarized_objectives_min;
        ObjectiveRange objective_range;
        Matrix reference_vectors;
        unsigned int reference_vectors_divisions;
        bool directions_replaced;
    };
    std::optional<Saved> saved;  // while a step is open

    // The largest number of divisions, at least 2, whose direction count fits the population.
    unsigned int largest_divisions_that_fit(unsigned int population) const {
        // Checked before the setting changes, so that a failed start leaves it as the user set it.
        if (N_robj == 1)
            throw std::runtime_error("The length of objective vector is 1 in a multi-objective optimization");
        unsigned int divisions = 2;
        while (get_number_reference_vectors(static_cast<int>(N_robj), static_cast<int>(divisions) + 1) <=
               static_cast<std::int64_t>(population))
            ++divisions;
        return divisions;
    }

    // One component per reduced objective of the run, the width of the normalised objectives
    // they are compared with. A member whose reduced vector has grown since start-up (only its
    // first N_robj values count) must not set the dimension: the divisions were chosen for
    // N_robj objectives, and in more dimensions they give combinatorially many directions
    // (2 objectives, 44 divisions and 5 components: 194 580 directions instead of 45).
    void build_directions(unsigned int reference_vector_divisions) {
        if (reference_vector_divisions > static_cast<unsigned int>(std::numeric_limits<int>::max()))
            throw std::runtime_error("reference_vector_divisions is " + std::to_string(reference_vector_divisions) +
                                     ", above the largest supported value " +
                                     std::to_string(std::numeric_limits<int>::max()));
        Matrix built =
            reference_directions_for_selection(static_cast<int>(N_robj), static_cast<int>(reference_vector_divisions));
        if (saved && !saved->directions_replaced) {
            saved->reference_vectors = std::move(reference_vectors);
            saved->reference_vectors_divisions = reference_vectors_divisions;
            saved->directions_replaced = true;
        }
        reference_vectors = std::move(built);
        reference_vectors_divisions = reference_vector_divisions;
    }
};

}  // namespace EA

#endif
