#!/usr/bin/env bash
# Runs the demo on a built tree: makes a package folder from content/package (scrambling the
# client configuration and the version list with shell-tool) and runs the shell on it headless.
# Usage: scripts/run-demo.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
out="out/demo"
rm -rf "$out"
mkdir -p "$out/package" "$out/data"
package="$(cd "$out/package" && pwd)"

sed -e "s#@VERSION_LIST@#file://$package/VersionList.txt#" -e "s#@CENTER_PORT@#9#" \
  content/package/CClientInfo.plain.json > "$out/CClientInfo.plain.json"
"$build/shell-tool" scramble "$out/CClientInfo.plain.json" > "$package/CClientInfo.json"
"$build/shell-tool" scramble content/package/VersionList.plain.json > "$package/VersionList.txt"
cp content/package/ResListInApk content/package/WenZiFan.png "$package/"

echo "demo: package folder $package (scrambled CClientInfo.json and version list)"
echo "demo: running the update scene headless for 3 seconds"
"$build/shell" --package "$package" --data "$out/data" --seconds 3 --connect-timeout 1
echo "demo: the content check and the game scene come with the content service; the flow stops there today"
