#!/usr/bin/env bash
# The constrained validation: C1-DTLZ1, C2-DTLZ2 and C3-DTLZ4 with three and five objectives at
# the published budgets of C-NSGA-III (Jain and Deb 2014), and the four engineering designs in
# SOGA, SEEDS seeds each (1 to SEEDS, 11 unless told otherwise). Prints one table per kind: for
# the DTLZ rows the best, median and worst IGD of the final first front's feasible members and
# the runs whose last generation is all feasible; for the designs the best, median and worst
# cost, the runs with a feasible best, and the median relative gap to the known optimum.
#
#   [SEEDS=11] [RESULTS=dir] examples/constrained/run_study.sh [path/to/constrained] [parallel jobs]
#
# Build the program first, optimised:
#   cmake --preset release && cmake --build --preset release --target constrained
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../../build/release/examples/constrained/constrained"}
jobs=${2:-6}
seeds=${SEEDS:-11}
if [[ ! -x "$program" ]]; then
  echo "run_study.sh: no constrained program at $program; build it first or pass its path" >&2
  exit 2
fi
store=${RESULTS:-$(mktemp -d)}
mkdir -p "$store"
export program store

# The median of the numbers on standard input (the mean of the two middle ones for an even
# count), the smallest and the largest.
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.4e", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
smallest() { sort -g | head -n 1 | awk '{ printf "%.4e", $1 }'; }
largest() { sort -g | tail -n 1 | awk '{ printf "%.4e", $1 }'; }
value_of() { sed -n "s/^$1: //p" "$2"; }

dtlz_rows=("1 3" "1 5" "2 3" "2 5" "3 3" "3 5")
designs=(welded-beam pressure-vessel tension-spring speed-reducer)

start=$(date +%s)
{
  for row in "${dtlz_rows[@]}"; do
    for seed in $(seq 1 "$seeds"); do echo "dtlz $row $seed"; done
  done
  for design in "${designs[@]}"; do
    for seed in $(seq 1 "$seeds"); do echo "design $design $seed"; done
  done
} | xargs -P "$jobs" -L 1 sh -c '"$program" "$@" >"$store/$(echo "$@" | tr " " "-").txt"' sh
end=$(date +%s)

echo "| Problem | M | Population | Generations | Best IGD | Median IGD | Worst IGD | All feasible |"
echo "|---|---|---|---|---|---|---|---|"
for row in "${dtlz_rows[@]}"; do
  set -- $row
  files=("$store"/dtlz-"$1"-"$2"-*.txt)
  head=$(head -n 1 "${files[0]}")
  name=${head%% *}
  population=$(echo "$head" | sed -n 's/.*population \([0-9]*\),.*/\1/p')
  generations=$(echo "$head" | sed -n 's/.*, \([0-9]*\) generations.*/\1/p')
  igds=$(for f in "${files[@]}"; do value_of IGD "$f"; done)
  feasible=$(for f in "${files[@]}"; do value_of feasible "$f"; done | awk '$1 == $3 { n++ } END { print n + 0 }')
  echo "| $name | $2 | $population | $generations | $(echo "$igds" | smallest) | $(echo "$igds" | median) |" \
       "$(echo "$igds" | largest) | $feasible of ${#files[@]} |"
done
echo
echo "| Problem | Population | Generations | Evaluations | Best | Median | Worst | Feasible best | Median relative gap |"
echo "|---|---|---|---|---|---|---|---|---|"
for design in "${designs[@]}"; do
  files=("$store"/design-"$design"-*.txt)
  head=$(head -n 1 "${files[0]}")
  name=${head%% *}
  population=$(echo "$head" | sed -n 's/.*population \([0-9]*\),.*/\1/p')
  generations=$(echo "$head" | sed -n 's/.*, \([0-9]*\) generations.*/\1/p')
  evaluations=$(echo "$head" | sed -n 's/.*, \([0-9]*\) evaluations.*/\1/p')
  costs=$(for f in "${files[@]}"; do value_of best "$f"; done)
  feasible=$(for f in "${files[@]}"; do value_of violation "$f"; done | awk '$1 == 0 { n++ } END { print n + 0 }')
  gaps=$(for f in "${files[@]}"; do value_of "relative gap" "$f"; done)
  echo "| $name | $population | $generations | $evaluations | $(echo "$costs" | smallest) | $(echo "$costs" | median) |" \
       "$(echo "$costs" | largest) | $feasible of ${#files[@]} | $(echo "$gaps" | median) |"
done
echo
echo "Wall time $((end - start)) s, $jobs in parallel."
