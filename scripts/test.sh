#!/usr/bin/env bash
# Sets up the machine, builds the default configuration and runs every test suite.
# Usage: scripts/test.sh [preset]   (default: "default"; "asan" for the sanitizer build)
# With CI=true the preset's warnings-as-errors twin is used instead ("ci-default" in
# build/ci-default, ...), so a CI run leaves the developer's build folders as they were.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
if [ "${CI:-}" = "true" ]; then preset="ci-$preset"; fi
# Races inside libraries outside this repository (.ci/tsan.supp says which) are not ours to report.
case "$preset" in
  *tsan) export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}:suppressions=$PWD/.ci/tsan.supp" ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
ctest --preset "$preset" --parallel "$(nproc)"
