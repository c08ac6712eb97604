#!/usr/bin/env bash
# Sets up the machine, builds the shell and runs the demo (scripts/run-demo.sh) on the demo package.
# Usage: scripts/demo.sh [shell options...]   (--window: play it yourself; --screenshot DIR: pictures)
# Runs from the current folder: the demo writes out/demo there, and relative paths in the options
# are taken from it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
for arg in "$@"; do
  case "$arg" in
    --) break ;;
    --help | -h)
      sed -n 's/^# Usage: //p' "$0"
      echo "Sets up the machine (apt-get, as root), builds shell and shell-tool in $repo/build/default and runs the demo;"
      echo "the options go to the shell (see build/default/shell --help)."
      exit 0
      ;;
  esac
done
(
  cd "$repo"
  scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --parallel "$(nproc)" --target shell shell-tool
)
exec "$repo/scripts/run-demo.sh" "$repo/build/default" "$@"
