#!/usr/bin/python3
"""DEAP's NSGA-III on one DTLZ problem, the peer of the dtlz program in the study.

Prints the final non-dominated set as CSV (header f1,...,fM, one member per line, in the
problem's own units and objective order), which `dtlz --score FILE` scores with the same
hypervolume and IGD as the engine's runs.

    /usr/bin/python3 deap_nsga3.py --problem 7 --seed 3 [--generations 400] [--population 92]
        [--objectives 3] [--factors 1,1,0.25] [--order 1,0,2] [--no-repeated-picks]

The operators are those of the dtlz program: DEAP's cxSimulatedBinaryBounded (distribution
index 30; it crosses each variable with probability 0.5) and mutPolynomialBounded
(distribution index 20, probability 1/n per variable), bounds [0, 1]. Every generation makes
one child per member: the population is shuffled, varAnd crosses consecutive pairs and mutates
every child, and selNSGA3WithMemory (DEAP's NSGA-III with its memory of the best, worst and
extreme points) keeps `population` of parents and children. The reference points are DEAP's
uniform_reference_points with the dtlz program's divisions (12 for three objectives).

--no-repeated-picks (off by default) mends one line of DEAP 1.3.1's niching for comparison:
its `niching` draws the member for a reference point from all the last front's members
associated with it, the ones it has already chosen included, so the same member can be chosen
twice; with the option the draw is among the members not yet chosen, as the published method
has it. The rest of DEAP's selection is left as it is.

--factors multiplies objective m by the m-th factor and --order hands the objectives to the
selection in another order (position i gets objective order[i]), as the dtlz program's options
of the same names do; the printed front is in the problem's units and order again. Needs
Debian's python3-deap (and its numpy).
"""

import argparse
import math
import random
import sys

import numpy
from deap import algorithms, base, creator, tools
from deap.tools import emo


def distance_variables(problem):
    return {1: 5, 7: 20}.get(problem, 10)


def dtlz(problem, M, x):
    """Objectives of DTLZ1 to DTLZ7 as in Deb, Thiele, Laumanns and Zitzler (2005)."""
    k = M - 1
    xm = x[k:]
    if problem in (1, 3):
        g = 100.0 * (len(xm) + sum((v - 0.5) ** 2 - math.cos(20.0 * math.pi * (v - 0.5)) for v in xm))
    elif problem == 6:
        g = sum(v ** 0.1 for v in xm)
    elif problem == 7:
        g = 1.0 + 9.0 / len(xm) * sum(xm)
    else:
        g = sum((v - 0.5) ** 2 for v in xm)
    if problem == 7:
        f = list(x[:k])
        h = M - sum(fi / (1.0 + g) * (1.0 + math.sin(3.0 * math.pi * fi)) for fi in f)
        return f + [(1.0 + g) * h]
    if problem == 1:
        f = []
        for m in range(M):
            v = 0.5 * (1.0 + g)
            for i in range(k - m):
                v *= x[i]
            if m > 0:
                v *= 1.0 - x[k - m]
            f.append(v)
        return f
    if problem in (5, 6):
        # Every position angle but the first is pulled towards pi/4 as g falls: a curve as front.
        theta = [x[0] * math.pi / 2.0] + [math.pi / (4.0 * (1.0 + g)) * (1.0 + 2.0 * g * x[i]) for i in range(1, k)]
    else:
        alpha = 100.0 if problem == 4 else 1.0
        theta = [x[i] ** alpha * math.pi / 2.0 for i in range(k)]
    f = []
    for m in range(M):
        v = 1.0 + g
        for i in range(k - m):
            v *= math.cos(theta[i])
        if m > 0:
            v *= math.sin(theta[k - m])
        f.append(v)
    return f


def niching_without_repeats(individuals, k, niches, distances, niche_counts):
    """deap.tools.emo.niching with the candidates of a niche restricted to the members not
    chosen yet (DEAP 1.3.1 draws from all the niche's members)."""
    selected = []
    available = numpy.ones(len(individuals), dtype=bool)
    while len(selected) < k:
        n = k - len(selected)
        available_niches = numpy.zeros(len(niche_counts), dtype=bool)
        available_niches[numpy.unique(niches[available])] = True
        min_count = numpy.min(niche_counts[available_niches])
        selected_niches = numpy.flatnonzero(numpy.logical_and(available_niches, niche_counts == min_count))
        numpy.random.shuffle(selected_niches)
        selected_niches = selected_niches[:n]
        for niche in selected_niches:
            # The one changed line: only members still available are candidates.
            niche_individuals = numpy.flatnonzero(numpy.logical_and(niches == niche, available))
            numpy.random.shuffle(niche_individuals)
            if niche_counts[niche] == 0:
                sel_index = niche_individuals[numpy.argmin(distances[niche_individuals])]
            else:
                sel_index = niche_individuals[0]
            available[sel_index] = False
            niche_counts[niche] += 1
            selected.append(individuals[sel_index])
    return selected


def reference_divisions(M):
    divisions = 1
    while divisions < 12 and math.comb(M + divisions, M - 1) <= 210:
        divisions += 1
    return divisions


def parse_list(text, kind, name):
    try:
        return [kind(v) for v in text.split(",")]
    except ValueError:
        sys.exit("deap_nsga3.py: %s needs a comma-separated list, got '%s'" % (name, text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--problem", type=int, default=7, choices=range(1, 8))
    parser.add_argument("--objectives", type=int, default=3)
    parser.add_argument("--generations", type=int, default=400)
    parser.add_argument("--population", type=int, default=92)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--factors", default="")
    parser.add_argument("--order", default="")
    parser.add_argument("--no-repeated-picks", action="store_true")
    args = parser.parse_args()
    if args.no_repeated_picks:
        emo.niching = niching_without_repeats

    M = args.objectives
    n = M - 1 + distance_variables(args.problem)
    factors = parse_list(args.factors, float, "--factors") if args.factors else [1.0] * M
    order = parse_list(args.order, int, "--order") if args.order else list(range(M))
    if len(factors) != M or sorted(order) != list(range(M)) or any(not (c > 0.0) for c in factors):
        sys.exit("deap_nsga3.py: --factors needs %d positive numbers and --order a permutation of 0..%d" % (M, M - 1))

    random.seed(args.seed)
    numpy.random.seed(args.seed)

    creator.create("FitnessMin", base.Fitness, weights=(-1.0,) * M)
    creator.create("Individual", list, fitness=creator.FitnessMin)

    def evaluate(ind):
        f = dtlz(args.problem, M, ind)
        return tuple(f[order[i]] * factors[order[i]] for i in range(M))

    toolbox = base.Toolbox()
    toolbox.register("individual", tools.initIterate, creator.Individual, lambda: [random.random() for _ in range(n)])
    toolbox.register("population", tools.initRepeat, list, toolbox.individual)
    toolbox.register("evaluate", evaluate)
    toolbox.register("mate", tools.cxSimulatedBinaryBounded, low=0.0, up=1.0, eta=30.0)
    toolbox.register("mutate", tools.mutPolynomialBounded, low=0.0, up=1.0, eta=20.0, indpb=1.0 / n)
    toolbox.register("select", tools.selNSGA3WithMemory(tools.uniform_reference_points(M, reference_divisions(M))))

    pop = toolbox.population(n=args.population)
    for ind in pop:
        ind.fitness.values = toolbox.evaluate(ind)
    for _ in range(args.generations):
        parents = list(pop)
        random.shuffle(parents)
        offspring = algorithms.varAnd(parents, toolbox, 1.0, 1.0)
        for ind in offspring:
            if not ind.fitness.valid:
                ind.fitness.values = toolbox.evaluate(ind)
        pop = toolbox.select(pop + offspring, args.population)

    first = tools.sortLogNondominated(pop, len(pop), first_front_only=True)
    out = sys.stdout
    out.write(",".join("f%d" % (m + 1) for m in range(M)) + "\n")
    for ind in first:
        f = [0.0] * M
        for i in range(M):
            f[order[i]] = ind.fitness.values[i] / factors[order[i]]
        out.write(",".join(repr(v) for v in f) + "\n")


if __name__ == "__main__":
    main()
