#!/usr/bin/env bash
# Builds the fuzz target with the fuzz preset and runs it for a bounded time.
#
#   fuzz/run.sh [seconds]          one fuzzing process, 60 seconds unless told otherwise
#   FUZZ_JOBS=6 fuzz/run.sh 3600   six processes in libFuzzer's fork mode, for an hour
#
# The run starts from a copy of fuzz/corpus in a temporary directory, so the repository is
# never written. An input that crashes, hangs (over 10 s) or runs out of memory is kept in
# the artifacts directory (build/fuzz-artifacts unless FUZZ_ARTIFACTS says otherwise), and
# the script then exits non-zero. Replay one with
#   EA_FUZZ_TRACE=1 build/fuzz/fuzz/fuzz_solver <artifact>
# which prints the decoded settings and callbacks of the run.
set -euo pipefail

seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
artifacts=${FUZZ_ARTIFACTS:-$root/build/fuzz-artifacts}

cmake --preset fuzz -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target fuzz_solver
target=$build/fuzz/fuzz_solver
if [[ ! -x $target ]]; then
    echo "fuzz/run.sh: $target was not built; the fuzz target needs clang++ with libFuzzer" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
mkdir -p "$artifacts"

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
         -len_control=0 -max_len=256 -print_final_stats=1
         -artifact_prefix="$artifacts/")
if (( jobs > 1 )); then
    options+=(-fork="$jobs")
fi

cd "$work"
echo "fuzz/run.sh: fuzzing for ${seconds} s with ${jobs} process(es); artifacts go to $artifacts"
"$target" "${options[@]}" "$work/corpus"
