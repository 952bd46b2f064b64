#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset and runs each for its share of a bounded time:
# fuzz_solver (bytes become whole runs) and fuzz_checkpoint (valid checkpoints edited as an
# attacker would, then loaded and resumed), half the time each.
#
#   fuzz/run.sh [seconds]          one fuzzing process per target, 60 seconds in all unless told otherwise
#   FUZZ_JOBS=6 fuzz/run.sh 3600   six processes per target in libFuzzer's fork mode, for an hour in all
#
# Each target starts from a copy of its seed corpus (fuzz/corpus, fuzz/corpus_checkpoint) in a
# temporary directory, so the repository is never written. An input that crashes, hangs (over
# 10 s) or runs out of memory is kept in the artifacts directory (build/fuzz-artifacts unless
# FUZZ_ARTIFACTS says otherwise), its name beginning with the target's, and the script then
# exits non-zero. Replay one with
#   EA_FUZZ_TRACE=1 build/fuzz/fuzz/fuzz_solver <artifact>       (or fuzz_checkpoint)
# which prints the decoded run, or the edits and what loading and resuming made of them.
set -euo pipefail

seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
artifacts=${FUZZ_ARTIFACTS:-$root/build/fuzz-artifacts}

cmake --preset fuzz -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target fuzz_solver fuzz_checkpoint
for target in fuzz_solver fuzz_checkpoint; do
    if [[ ! -x $build/fuzz/$target ]]; then
        echo "fuzz/run.sh: $build/fuzz/$target was not built; the fuzz targets need clang++ with libFuzzer" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
share=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))

# fuzz TARGET CORPUS MAX_LEN SECONDS
fuzz() {
    local target=$1 corpus=$2 max_len=$3 time=$4
    cp -r "$root/fuzz/$corpus" "$work/$corpus"
    local options=(-max_total_time="$time" -timeout=10 -rss_limit_mb=2048
                   -len_control=0 -max_len="$max_len" -print_final_stats=1
                   -artifact_prefix="$artifacts/$target-")
    if (( jobs > 1 )); then
        options+=(-fork="$jobs")
    fi
    echo "fuzz/run.sh: $target for ${time} s with ${jobs} process(es); artifacts go to $artifacts"
    (cd "$work" && "$build/fuzz/$target" "${options[@]}" "$work/$corpus")
}

fuzz fuzz_solver corpus 256 "$share"
fuzz fuzz_checkpoint corpus_checkpoint 512 $(( seconds - share > 0 ? seconds - share : 1 ))
