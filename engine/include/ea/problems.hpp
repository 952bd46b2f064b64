#ifndef EA_PROBLEMS_HPP
#define EA_PROBLEMS_HPP

// Ready benchmark problems, so that a run can be compared with published results and with
// other libraries without writing the problem first. Each problem is a small object that holds
// only its sizes and bounds (no solver state, nothing random):
//
//     const EA::problems::Wfg wfg4(4, 3);                  // WFG4, 3 objectives, k = 4, l = 20
//     ga.eval_solution = [&wfg4](const Genes& x, Costs& c) { c.f = wfg4.objectives(x); return true; };
//     ga.init_genes = [&wfg4](Genes& x, const Solver::Random01& rnd01) {
//         x.resize(wfg4.variable_count());
//         EA::init_uniform_reals(x, rnd01, wfg4.lower_bounds(), wfg4.upper_bounds());
//     };
//     const EA::problems::Front points = wfg4.reference_front(12);   // for IGD
//
// Every problem has variable_count(), lower_bounds() and upper_bounds() and name().
// - Many objectives (Zdt, Dtlz, Wfg, ConstrainedDtlz): objective_count(), objectives(x), all
//   minimised, and reference_front(divisions), points of the true Pareto front for IGD and
//   the like. objectives(x) refuses an x of the wrong length or outside the bounds: the
//   formulas are not defined there (a root or a power of a negative number) or not the
//   published problem.
// - One objective (Sphere, Rastrigin, Rosenbrock, Ackley, Griewank, Schwefel): value(x),
//   best_value() and best_point(). They are defined beyond their bounds, and value(x) only
//   checks the length of x.
// - Constrained (ConstrainedDtlz and the engineering problems WeldedBeam, PressureVessel,
//   TensionSpring, SpeedReducer): constraints(x), the values g_i(x), each <= 0 where x is
//   feasible, and violation(x), the sum of their positive parts: 0 exactly when x is
//   feasible, the amount by which it is not otherwise. The g_i are those of the published
//   problems, in their published scale (not normalised).
//
// Wrong sizes and numbers raise std::invalid_argument naming the problem class,
// "EA::problems::Wfg: ...", and what was wrong.
//
// reference_front(divisions) maps the simplex lattice of `divisions` divisions (the engine's
// reference directions) onto the front where the front is a simplex-like surface (DTLZ1-4,
// WFG4-9, C1-DTLZ1, C3-DTLZ4): C(divisions + M - 1, M - 1) points. Curves (every ZDT, DTLZ5,
// DTLZ6, WFG3) get divisions + 1 points evenly spaced along their parameter, ZDT3 those of
// them on its non-dominated pieces. Fronts in pieces or of a shape without a lattice map
// (DTLZ7, WFG1, WFG2) take the position variables on a
// grid of divisions + 1 values each and keep the non-dominated images, (divisions + 1)^(M-1)
// points before that filter (at most a million). C2-DTLZ2 keeps the sphere points that satisfy
// its constraint.
#include "problems/dtlz.hpp"
#include "problems/single_objective.hpp"
#include "problems/wfg.hpp"
#include "problems/zdt.hpp"

#endif
