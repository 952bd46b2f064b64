#!/usr/bin/env bash
# Runs the settings of the published NSGA-III study on DTLZ1 to DTLZ4: 30 seeds (1 to 30) per
# problem, three objectives with population 92 and 400/250/1000/600 generations, five
# objectives with population 212 and 600/350/1000/1000 generations (the program's defaults),
# and prints the best, median and worst IGD of each problem and the number of runs ending above
# 0.02 beside the study's median.
#
#   [SEEDS=30] [RESULTS=runs.txt] [DTLZ_ARGS="--extreme-point-tolerance 0"] \
#     examples/dtlz/run_study.sh [path/to/dtlz] [parallel jobs]
#
# Build the program first, optimised:
#   cmake --preset release && cmake --build --preset release --target dtlz
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../../build/release/examples/dtlz/dtlz"}
jobs=${2:-$(nproc)}
seeds=${SEEDS:-30}
export DTLZ_ARGS=${DTLZ_ARGS:-}

if [[ ! -x "$program" ]]; then
  echo "run_study.sh: no dtlz program at $program; build it first or pass its path" >&2
  exit 2
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT

start=$(date +%s.%N)
# One line per run, "problem objectives seed": every run is a process of its own, each on one
# thread, so the runs spread over the cores and every seed repeats its result.
for objectives in 3 5; do
  for problem in 1 2 3 4; do
    for seed in $(seq 1 "$seeds"); do echo "$problem $objectives $seed"; done
  done
done | xargs -P "$jobs" -L 1 sh -c '
  igd=$("$0" --problem "$1" --objectives "$2" --seed "$3" $DTLZ_ARGS | sed -n "s/^IGD: //p")
  [ -n "$igd" ] || { echo "run_study.sh: DTLZ$1, $2 objectives, seed $3 printed no IGD" >&2; exit 255; }
  echo "$1 $2 $3 $igd"' "$program" >"$results"
end=$(date +%s.%N)
# RESULTS=file keeps the runs, one "problem objectives seed IGD" line each.
if [[ -n ${RESULTS:-} ]]; then sort -n -k2,2 -k1,1 -k3,3 "$results" >"$RESULTS"; fi

# The study's medians; those marked ≈ are quoted approximately.
published() {
  case "$1 $2" in
    "1 3") echo "1.308e-3" ;;
    "2 3") echo "≈1.36e-3" ;;
    "3 3") echo "≈4.0e-3" ;;
    "4 3") echo "5.970e-4" ;;
    "1 5") echo "≈9.8e-4" ;;
    "2 5") echo "≈4.98e-3" ;;
    "3 5") echo "≈5.96e-3" ;;
    "4 5") echo "1.255e-3" ;;
    *) echo "" ;;
  esac
}

generations() {
  local three=(400 250 1000 600) five=(600 350 1000 1000)
  if [[ $2 == 3 ]]; then echo "${three[$1 - 1]}"; else echo "${five[$1 - 1]}"; fi
}

echo "| Problem | M | Population | Generations | Best IGD | Median IGD | Worst IGD | Runs above 0.02 | Published median |"
echo "|---|---|---|---|---|---|---|---|---|"
for objectives in 3 5; do
  population=$([[ $objectives == 3 ]] && echo 92 || echo 212)
  for problem in 1 2 3 4; do
    # Sorted numerically (general-number sort reads the exponents); with an even count the
    # median is the mean of the two middle values.
    mapfile -t values < <(awk -v p="$problem" -v m="$objectives" '$1 == p && $2 == m { print $4 }' "$results" |
      sort -g)
    if [[ ${#values[@]} -ne $seeds ]]; then
      echo "run_study.sh: DTLZ$problem with $objectives objectives has ${#values[@]} results, not $seeds" >&2
      exit 1
    fi
    median=$(printf '%s\n' "${values[@]}" | awk '{ v[NR] = $1 } END {
      if (NR % 2) printf "%.4e", v[(NR + 1) / 2]; else printf "%.4e", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    above=$(printf '%s\n' "${values[@]}" | awk '$1 > 0.02 { n++ } END { print n + 0 }')
    printf '| DTLZ%s | %s | %s | %s | %s | %s | %s | %s of %s | %s |\n' "$problem" "$objectives" "$population" \
      "$(generations "$problem" "$objectives")" "${values[0]}" "$median" \
      "${values[$((seeds - 1))]}" "$above" "$seeds" "$(published "$problem" "$objectives")"
  done
done
printf '\n%d runs on %d parallel jobs, wall time %.1f s\n' "$((8 * seeds))" "$jobs" \
  "$(echo "$end - $start" | bc -l)"
