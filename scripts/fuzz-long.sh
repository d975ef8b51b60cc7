#!/usr/bin/env bash
# Long fuzz runs: each harness the test build made runs until 10 million
# executions or the time limit, two at a time, seeded from fuzz/corpus.
# Usage: scripts/fuzz-long.sh [seconds per harness, default 1800] [harness ...]
# Run scripts/test.sh first (it builds the harnesses into build-test).
# Logs and crash inputs go to build-test/fuzz-long/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
shift || true
out=$PWD/build-test/fuzz-long
mkdir -p "$out"
if [ $# -eq 0 ]; then
  set -- $(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SECONDS_PER_HARNESS=$seconds OUT=$out ROOT=$PWD
printf '%s\n' "$@" | xargs -P2 -I{} bash -c '
  name={}; work="$OUT/work/$name"; mkdir -p "$work" "$OUT/crashes/$name"
  seeds=(); [ -d "$ROOT/fuzz/corpus/$name" ] && seeds=("$ROOT/fuzz/corpus/$name")
  if "$ROOT/build-test/bin/$name" -max_total_time="$SECONDS_PER_HARNESS" -runs=10000000 \
       -print_final_stats=1 -artifact_prefix="$OUT/crashes/$name/" "$work" "${seeds[@]}" \
       >"$OUT/$name.log" 2>&1; then
    echo "$name: $(grep -o "Done [0-9]* runs in [0-9]* second(s)" "$OUT/$name.log")"
  else
    echo "$name: FAILED, see $OUT/$name.log"; exit 255
  fi'
