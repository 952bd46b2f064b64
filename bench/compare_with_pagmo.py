#!/usr/bin/env python3
"""Runs bench_vs_pagmo's benchmarks in alternating order, round after round, one process per
benchmark, and prints the time per generation and the ratio to pagmo's time of the same round.

    bench/compare_with_pagmo.py build/release/bench/bench_vs_pagmo --rounds 9 --populations 200 2000

On a shared machine a single run says little; the ratio per round (both programs measured within
seconds of each other) and its median across rounds are the figures to quote.
"""

import argparse
import json
import statistics
import subprocess

CONFIGURATIONS = [
    ("pagmo sga", "BM_Pagmo/population:{p}"),
    ("engine, std::array, quicksort", "BM_Engine<ArrayGenes>/population:{p}/quicksort:1/setup:0"),
    ("engine, std::array, use_quick_sort = false", "BM_Engine<ArrayGenes>/population:{p}/quicksort:0/setup:0"),
    ("engine, std::vector, quicksort", "BM_Engine<VectorGenes>/population:{p}/quicksort:1/setup:0"),
    ("engine, std::array, repeatable_threading", "BM_Engine<ArrayGenes>/population:{p}/quicksort:1/setup:1"),
    ("engine, std::array, recommended setup", "BM_Engine<ArrayGenes>/population:{p}/quicksort:1/setup:2"),
]


def per_generation(binary, name, min_time):
    output = subprocess.run(
        [binary, "--benchmark_filter=^" + name + "$", "--benchmark_format=json",
         "--benchmark_min_time=" + str(min_time)],
        check=True, capture_output=True, text=True).stdout
    runs = json.loads(output)["benchmarks"]
    return runs[0]["per_generation"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--populations", type=int, nargs="+", default=[200, 2000, 20000])
    parser.add_argument("--min-time", type=float, default=0.5)
    args = parser.parse_args()

    for population in args.populations:
        times = {label: [] for label, _ in CONFIGURATIONS}
        ratios = {label: [] for label, _ in CONFIGURATIONS[1:]}
        for round_index in range(args.rounds):
            # Alternate the order: pagmo first in even rounds, last in odd ones.
            order = CONFIGURATIONS if round_index % 2 == 0 else CONFIGURATIONS[::-1]
            this_round = {}
            for label, pattern in order:
                this_round[label] = per_generation(args.binary, pattern.format(p=population), args.min_time)
                times[label].append(this_round[label])
            for label in ratios:
                ratios[label].append(this_round[label] / this_round["pagmo sga"])
        print(f"population {population}, {args.rounds} rounds")
        print(f"  {'configuration':45} {'median per generation':>22} {'ratio to pagmo: median (range)':>32}")
        for label, _ in CONFIGURATIONS:
            median_us = statistics.median(times[label]) * 1e6
            ratio = ""
            if label in ratios:
                r = ratios[label]
                ratio = f"{statistics.median(r):.2f} ({min(r):.2f}-{max(r):.2f})"
            print(f"  {label:45} {median_us:>19.1f} us {ratio:>32}")
        vector = [v / a for v, a in zip(times["engine, std::vector, quicksort"],
                                          times["engine, std::array, quicksort"])]
        print(f"  std::vector over std::array genes: median {statistics.median(vector):.3f} "
              f"({min(vector):.3f}-{max(vector):.3f})")


if __name__ == "__main__":
    main()
