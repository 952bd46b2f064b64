#!/usr/bin/env bash
# Speedup of remote evaluation over one local thread: the bench_mpi run (population 64, 10 ms
# evaluations) on 1 rank and on 2, 4, 8 and 14 worker ranks, the counts taking turns so that
# the machine's load falls on all of them alike. Prints each time, then medians and speedups.
# Usage: bench/run_mpi_speedup.sh [repetitions, default 5] [generations, default 3, at least 2] [busy|sleep]
# WORKERS="0 8" limits the worker counts (0, the local run, must stay among them);
# THREADS_PER_RANK="1 2" runs every worker count with apply_thread_settings(ga, 1) and (ga, 2)
# in turn (default "1").
set -euo pipefail
program=${BENCH_MPI:-build/release/bench/bench_mpi}
repetitions=${1:-5}
generations=${2:-3}
evaluation=${3:-busy}
# The settings with their defaults once, so that set -u holds where they are left unset.
worker_counts=${WORKERS:-0 2 4 8 14}
threads_per_rank=${THREADS_PER_RANK:-1}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((r = 1; r <= repetitions; ++r)); do
  for workers in $worker_counts; do
    for per_rank in $threads_per_rank; do
      if [ "$workers" -eq 0 ] && [ "$per_rank" -ne "${threads_per_rank%% *}" ]; then continue; fi
      line=$(mpiexec -n $((workers + 1)) --oversubscribe "$program" speedup 10 "$generations" "$evaluation" "$per_rank")
      echo "$line, $per_rank thread(s) per rank ($(cut -d' ' -f1 /proc/loadavg) load)"
      echo "$workers $per_rank ${line##*: }" >>"$results"
    done
  done
done
awk -v g="$(( generations < 2 ? 2 : generations ))" '
  { sub(" s$", "", $0); key = $1 " " $2; t[key] = t[key] " " $3; w[key] = $1; p[key] = $2 }
  function median(list,   v, n, i, j, x) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; --j) v[j + 1] = v[j]; v[j + 1] = x }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function rounds(n) { return int((64 + n - 1) / n) + g * int((45 + n - 1) / n) }
  END {
    for (key in t) if (w[key] == 0) base = median(t[key])
    printf "%8s %9s %10s %8s %10s %12s\n", "workers", "per rank", "median s", "speedup", "of ideal", "place bound"
    for (n = 0; n <= 64; ++n) for (q = 1; q <= 8; ++q) if ((n " " q) in t) {
      m = median(t[n " " q]); s = base / m
      printf "%8d %9d %10.3f %8.2f %10.2f %12.2f\n", n, q, m, s, n ? s / n : 1, n ? (64 + 45 * g) / rounds(n) : 1
    }
  }' "$results"
