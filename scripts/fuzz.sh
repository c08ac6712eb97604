#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipping the fuzz targets"
  exit 0
fi
cmake --preset fuzz >/dev/null
# Only the fuzz targets: the apps and tools are built and tested by the other builds.
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build --preset fuzz --parallel "$(nproc)" --target "${targets[@]}"
for name in "${targets[@]}"; do
  target="build/fuzz/$name"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  echo "fuzz: $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "$seeds" 2>&1 | tail -n 3
  else
    "$target" -max_total_time="$seconds" "$corpus" 2>&1 | tail -n 3
  fi
done
