#!/usr/bin/env bash
# Speedup of remote evaluation over one local thread: the bench_mpi run (population 64, 10 ms
# evaluations) on 1 rank and on 2, 4, 8 and 14 worker ranks, the counts taking turns so that
# the machine's load falls on all of them alike. Prints each time, then medians and speedups.
# Usage: bench/run_mpi_speedup.sh [repetitions, default 5] [generations, default 3] [busy|sleep]
# WORKERS="0 8" limits the worker counts (0, the local run, must stay among them);
# THREADS_PER_RANK=2 passes 2 to apply_thread_settings.
set -euo pipefail
program=${BENCH_MPI:-build/release/bench/bench_mpi}
repetitions=${1:-5}
generations=${2:-3}
evaluation=${3:-busy}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((r = 1; r <= repetitions; ++r)); do
  for workers in ${WORKERS:-0 2 4 8 14}; do
    line=$(mpiexec -n $((workers + 1)) --oversubscribe "$program" speedup 10 "$generations" "$evaluation" "${THREADS_PER_RANK:-1}")
    echo "$line ($(cut -d' ' -f1 /proc/loadavg) load)"
    echo "$line" >>"$results"
  done
done
awk -v g="$generations" '
  { sub(":", "", $3); t[$3] = t[$3] " " $4 }
  function median(list,   v, n, i, j, x) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; --j) v[j + 1] = v[j]; v[j + 1] = x }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function rounds(n) { return int((64 + n - 1) / n) + g * int((45 + n - 1) / n) }
  END {
    base = median(t[0])
    printf "%8s %10s %8s %10s %12s\n", "workers", "median s", "speedup", "of ideal", "place bound"
    for (n = 0; n <= 14; ++n) if (n in t) {
      m = median(t[n]); s = base / m
      printf "%8d %10.3f %8.2f %10.2f %12.2f\n", n, m, s, n ? s / n : 1, n ? (64 + 45 * g) / rounds(n) : 1
    }
  }' "$results"
