#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly, as many at once as there are
# cores (each target is one process on one core).
# Usage: scripts/fuzz.sh [SECONDS]        every target for SECONDS (default 60)
#        scripts/fuzz.sh --budget TOTAL   TOTAL core-seconds spread evenly over the targets, at least
#                                         5 seconds each, so a new target never drops out of a short run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
budget=""
case "${1:-}" in
  --budget) budget="${2:?--budget needs a number of seconds}" ;;
  --help|-h) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) seconds="$1" ;;
esac
for n in "$seconds" "$budget"; do
  if [ -n "$n" ] && ! [[ "$n" =~ ^[0-9]+$ && "$n" -gt 0 ]]; then
    echo "fuzz: '$n' is not a positive whole number of seconds" >&2
    exit 2
  fi
done
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipping the fuzz targets"
  exit 0
fi
# With CI=true the CI twin of the preset is used (build/ci-fuzz), as scripts/test.sh does.
preset=fuzz
if [ "${CI:-}" = "true" ]; then preset="ci-fuzz"; fi
build="build/$preset"
cmake --preset "$preset" >/dev/null
# Only the fuzz targets: the apps and tools are built and tested by the other builds.
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build --preset "$preset" --parallel "$(nproc)" --target "${targets[@]}"
if [ -n "$budget" ]; then
  seconds=$((budget / ${#targets[@]}))
  if [ "$seconds" -lt 5 ]; then seconds=5; fi
fi

logs="$build/logs"
mkdir -p "$logs"
# One target: its corpus grows in the build folder, its seeds come from fuzz/seeds; the exit
# status is libFuzzer's (non-zero on a crash, a leak or a timeout).
run_one() {
  local name="$1" corpus="$build/corpus/$1" seeds="fuzz/seeds/$1"
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then
    "$build/$name" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "$seeds"
  else
    "$build/$name" -max_total_time="$seconds" "$corpus"
  fi
}

declare -A pids=()
failed=()
# Waits for one running target and reports it; its log's end shows the coverage reached, or the
# crash and the input that made it.
reap() {
  local done_pid name status
  status=0
  wait -n -p done_pid "${!pids[@]}" || status=$?
  name="${pids[$done_pid]}"
  unset "pids[$done_pid]"
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name ran ${seconds}s"
    tail -n 3 "$logs/$name.log"
  else
    echo "fuzz: $name failed (status $status):"
    tail -n 40 "$logs/$name.log"
    failed+=("$name")
  fi
}

slots="$(nproc)"
for name in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$slots" ]; do reap; done
  run_one "$name" >"$logs/$name.log" 2>&1 &
  pids[$!]="$name"
done
while [ "${#pids[@]}" -gt 0 ]; do reap; done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each"
