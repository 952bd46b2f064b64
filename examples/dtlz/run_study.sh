#!/usr/bin/env bash
# Runs the settings of the published NSGA-III study on DTLZ1 to DTLZ4: 30 seeds (1 to 30) per
# problem, three objectives with population 92 and 400/250/1000/600 generations, five
# objectives with population 212 and 600/350/1000/1000 generations (the program's defaults),
# and prints the best, median and worst IGD of each problem and the number of runs ending above
# 0.02 beside the study's median.
#
#   [SEEDS=30] [RESULTS=runs.txt] [DTLZ_ARGS="--recommended"] \
#     examples/dtlz/run_study.sh [path/to/dtlz] [parallel jobs]
#
# STUDY=peers runs DTLZ5 to DTLZ7 (three objectives, population 92, 400 generations) in the
# engine with the program's defaults, in the engine with ENGINE_ARGS (default --recommended,
# the engine's recommended setup), in DEAP's NSGA-III (deap_nsga3.py, Debian's python3-deap) and
# in DEAP with its repeated picks mended (deap_nsga3.py --no-repeated-picks), each plain, with
# the objectives multiplied by factors and in other orders, and prints the median and worst
# hypervolume of each row, every front scored by `dtlz --score`. PROBLEMS="7" and ROWS=1 (the
# plain row only) narrow it, for more seeds. STUDY=units runs DTLZ1 to DTLZ4 (three
# objectives) in the engine with the program's defaults and with ENGINE_ARGS, with the same
# factors and orders, and prints each row's median IGD (in the problem's units) as a ratio to
# the plain problem's. RESULTS=dir keeps every front (peers) or IGD (units) there.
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

engine_args=${ENGINE_ARGS:-"--recommended"}
engine_label=$engine_args
[[ $engine_args == "--recommended" ]] && engine_label="recommended setup"
peer_problems=${PROBLEMS:-"5 6 7"}
# The objectives multiplied by factors and handed over in other orders: "name|options".
variants=("plain|" "factors 1e-4,1,1e4|--factors 1e-4,1,1e4" "factors 1,1,0.25|--factors 1,1,0.25"
  "order 1,0,2|--order 1,0,2" "order 2,1,0|--order 2,1,0")
variants=("${variants[@]:0:${ROWS:-${#variants[@]}}}")
unit_variants=("plain|" "factors 1,10,100|--factors 1,10,100" "factors 1e-4,1,1e4|--factors 1e-4,1,1e4"
  "factors 1e4,1,1e-4|--factors 1e4,1,1e-4" "order 1,0,2|--order 1,0,2" "order 2,1,0|--order 2,1,0"
  "factors 1e-4,1,1e4, order 2,1,0|--factors 1e-4,1,1e4 --order 2,1,0")

# The median of the numbers on standard input (the mean of the two middle ones for an even
# count), and the worst (smallest or, with "max", largest).
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.4g", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
smallest() { sort -g | head -n 1 | awk '{ printf "%.4g", $1 }'; }
largest() { sort -g | tail -n 1 | awk '{ printf "%.4g", $1 }'; }

# peers: one line per run, "solver problem variant seed options"; the fronts go to $store. (A
# line may not end in a blank: xargs -L would join the next line to it.)
if [[ ${STUDY:-published} == peers ]]; then
  # Without DEAP its runs would print nothing, and their empty fronts would score 0.
  if ! /usr/bin/python3 -c 'import deap' 2>/dev/null; then
    echo "run_study.sh: STUDY=peers needs DEAP (apt-get install python3-deap); /usr/bin/python3 cannot import it" >&2
    exit 2
  fi
  store=${RESULTS:-$(mktemp -d)}
  mkdir -p "$store"
  export program store engine_args here
  solvers="defaults recommended deap deap-mended"
  start=$(date +%s.%N)
  for problem in $peer_problems; do
    for v in "${!variants[@]}"; do
      for solver in $solvers; do
        for seed in $(seq 1 "$seeds"); do echo "$solver $problem $v $seed ${variants[$v]#*|}"; done
      done
    done
  done | sed 's/ *$//' | xargs -P "$jobs" -L 1 sh -c '
    solver=$0 problem=$1 v=$2 seed=$3; shift 3
    front="$store/$solver-$problem-$v-$seed.csv"
    deap="$here/deap_nsga3.py"
    case $solver in
      defaults) "$program" --problem "$problem" --seed "$seed" "$@" --csv "$front" >/dev/null ;;
      recommended) "$program" --problem "$problem" --seed "$seed" $engine_args "$@" --csv "$front" >/dev/null ;;
      deap) /usr/bin/python3 "$deap" --problem "$problem" --seed "$seed" "$@" >"$front" 2>/dev/null ;;
      deap-mended) /usr/bin/python3 "$deap" --problem "$problem" --seed "$seed" --no-repeated-picks "$@" >"$front" 2>/dev/null ;;
    esac
    hv=$("$program" --problem "$problem" --score "$front" | sed -n "s/^HV: //p")
    [ -n "$hv" ] || { echo "run_study.sh: $solver DTLZ$problem variant $v seed $seed gave no front" >&2; exit 255; }
    echo "$hv" >"$front.hv"'
  end=$(date +%s.%N)
  echo "| Problem | Objectives | Engine (defaults) median / worst | Engine ($engine_label) median / worst | DEAP NSGA-III median / worst | DEAP, repeated picks mended, median / worst |"
  echo "|---|---|---|---|---|---|"
  for problem in $peer_problems; do
    for v in "${!variants[@]}"; do
      cells=()
      for solver in $solvers; do
        values=$(cat "$store/$solver-$problem-$v-"*.csv.hv)
        if [[ $(echo "$values" | wc -l) -ne $seeds ]]; then
          echo "run_study.sh: $solver DTLZ$problem ${variants[$v]%%|*} has not $seeds results" >&2
          exit 1
        fi
        cells+=("$(echo "$values" | median) / $(echo "$values" | smallest)")
      done
      printf '| DTLZ%s | %s | %s | %s | %s | %s |\n' "$problem" "${variants[$v]%%|*}" "${cells[@]}"
    done
  done
  printf '\n%d runs on %d parallel jobs, wall time %.1f s\n' \
    "$(($(echo $peer_problems | wc -w) * ${#variants[@]} * 4 * seeds))" "$jobs" "$(echo "$end - $start" | bc -l)"
  exit 0
fi

# units: one line per run, "setting problem variant seed"; the IGDs go to $store.
if [[ ${STUDY:-published} == units ]]; then
  store=${RESULTS:-$(mktemp -d)}
  mkdir -p "$store"
  export program store engine_args
  for problem in 1 2 3 4; do
    for v in "${!unit_variants[@]}"; do
      for setting in defaults recommended; do
        for seed in $(seq 1 "$seeds"); do echo "$setting $problem $v $seed ${unit_variants[$v]#*|}"; done
      done
    done
  done | sed 's/ *$//' | xargs -P "$jobs" -L 1 sh -c '
    setting=$0 problem=$1 v=$2 seed=$3; shift 3
    extra=""; [ "$setting" = recommended ] && extra=$engine_args
    igd=$("$program" --problem "$problem" --seed "$seed" $extra "$@" | sed -n "s/^IGD: //p")
    [ -n "$igd" ] || { echo "run_study.sh: $setting DTLZ$problem variant $v seed $seed printed no IGD" >&2; exit 255; }
    echo "$igd" >"$store/$setting-$problem-$v-$seed.igd"'
  header="| Setting | Problem | Plain median | Worst of all rows |"
  rule="|---|---|---|---|"
  for v in "${unit_variants[@]:1}"; do header+=" ${v%%|*} |"; rule+="---|"; done
  echo "$header"
  echo "$rule"
  for setting in defaults recommended; do
    for problem in 1 2 3 4; do
      plain=$(cat "$store/$setting-$problem-0-"*.igd | median)
      worst=$(cat "$store/$setting-$problem-"*.igd | largest)
      row="| $setting | DTLZ$problem | $plain | $worst |"
      for v in $(seq 1 $((${#unit_variants[@]} - 1))); do
        row+=" $(cat "$store/$setting-$problem-$v-"*.igd | median | awk -v p="$plain" '{ printf "%.2f", $1 / p }') |"
      done
      echo "$row"
    done
  done
  exit 0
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
