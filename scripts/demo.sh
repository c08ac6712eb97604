#!/usr/bin/env bash
# Sets up the machine, builds the shell and runs the update scene headless on the demo package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target shell shell-tool
exec scripts/run-demo.sh build/default "$@"
