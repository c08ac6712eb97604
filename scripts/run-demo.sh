#!/usr/bin/env bash
# Runs the demo on a built tree: starts `shell-tool serve` on 127.0.0.1 with freshly built content,
# a version list and the game server, the content paced like a phone's connection; makes a package
# folder whose scrambled client configuration points at it and a host file whose timed SDK event
# logs the player in; and runs the shell through the whole update flow into the game scene, where
# the sample module plays a short game and quits by itself.
# Usage: scripts/run-demo.sh BUILD_DIR [shell options...]   (--window: play it yourself)
# BUILD_DIR holds `shell` and `shell-tool` (an installed copy: its bin folder). What the run makes
# goes to out/demo under the current folder; the inputs are found beside this script. Relative
# paths in the shell options (--screenshot DIR, --font FILE, ...) are taken from the current folder.
set -euo pipefail
usage() {
  sed -n 's/^# Usage: //p' "$0"
  echo "Runs the update flow and a short game of the sample module; see README.md (\"The two commands\")."
}
for arg in "$@"; do
  case "$arg" in --) break ;; --help|-h) usage; exit 0 ;; esac
done
build="${1:-build/default}"
shift || true
build="$(cd "$build" && pwd)"
out="$PWD/out/demo"
caller="$PWD"
# The shell runs from the repository; a path the caller gave relative to their folder is made
# absolute first, so that it means what they typed.
absolute() { case "$1" in "" | /*) printf '%s' "$1" ;; *) printf '%s/%s' "$caller" "$1" ;; esac; }
shell_args=()
path_next=0
for arg in "$@"; do
  if [ "$path_next" = 1 ]; then
    shell_args+=("$(absolute "$arg")")
    path_next=0
    continue
  fi
  case "$arg" in
    --screenshot | --font | --host | --package | --data | --module-key | --content-key) shell_args+=("$arg"); path_next=1 ;;
    --screenshot=* | --font=* | --host=* | --package=* | --data=* | --module-key=* | --content-key=*)
      shell_args+=("${arg%%=*}=$(absolute "${arg#*=}")") ;;
    *) shell_args+=("$arg") ;;
  esac
done
set -- ${shell_args[@]+"${shell_args[@]}"}
cd "$(dirname "$0")/.."
tool="$build/shell-tool"
rm -rf "$out"
mkdir -p "$out/package" "$out/data" "$out/served" "$out/src" "$out/src-old"

# 5.7 MB of new content at 2 MB a second: the bar fills over about three seconds.
"$tool" serve --port 0 --content "$out/served" --version-list "$out/VersionList.json" --rate 2M --game-port 0 \
  > "$out/serve.log" 2>&1 &
serve_pid=$!
trap 'kill "$serve_pid" 2>/dev/null || true; wait "$serve_pid" 2>/dev/null || true' EXIT
base=""
for _ in $(seq 1 100); do
  base=$(sed -n 's/^serve: listening on \(http:[^ ]*\)$/\1/p' "$out/serve.log" | head -n 1)
  [ -n "$base" ] && break
  kill -0 "$serve_pid" 2>/dev/null || { cat "$out/serve.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$base" ] || { echo "demo: the server did not start" >&2; exit 1; }
game_port=""
for _ in $(seq 1 100); do
  game_port=$(sed -n 's/^serve: game server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/serve.log" | head -n 1)
  [ -n "$game_port" ] && break
  sleep 0.1
done
[ -n "$game_port" ] || { echo "demo: the game server did not start" >&2; exit 1; }
echo "demo: serving content, the version list, the central server and the log collector at $base"
echo "demo: the game server at 127.0.0.1:$game_port"

# The package ships an older catalog (text only); the server publishes text, ui and media.
cp -r content/demo-src/. "$out/src/"
cp -r content/demo-src/text "$out/src-old/"
# The script module: a demo key pair made for this run only (never reused, never committed), the
# sample module packed and signed into the served content as the asset "FixData".
mkdir -p "$out/keys" "$out/src/FixData"
"$tool" keygen "$out/keys/demo-module.key" "$out/keys/demo-module.pub" > /dev/null
"$tool" pack-module content/script/GameEntrance.lua "$out/src/FixData/module.bytes" --key "$out/keys/demo-module.key" > /dev/null
for i in 1 2 3 4; do
  mkdir -p "$out/src/media$i"
  head -c 1500000 /dev/urandom > "$out/src/media$i/clip.bin"
done
"$tool" build-content "$out/src-old" "$out/old" --remote-base "$base/content" > /dev/null
"$tool" build-content "$out/src" "$out/served" --remote-base "$base/content" > /dev/null
mkdir -p "$out/package/content"
cp "$out/old/catalog.json" "$out/package/content/catalog.json"

cp content/package/VersionList.plain.json "$out/VersionList.json"
sed -e "s#@VERSION_LIST@#$base/versionlist#" -e "s#http://127.0.0.1:@CENTER_PORT@/center#$base/center#" \
  content/package/CClientInfo.plain.json > "$out/CClientInfo.plain.json"
"$tool" scramble "$out/CClientInfo.plain.json" > "$out/package/CClientInfo.json"
cp content/package/ResListInApk content/package/WenZiFan.png "$out/package/"

# The desktop host's answers: where the game server is, and the SDK's login on a timetable, as a
# phone's SDK would send it once the player has signed in. An event sent before the game scene
# exists is lost, as on a phone; the second one is there for a machine slow enough to lose the first.
auto=1
limit=(--seconds 60)  # a stuck demo still ends; the game itself ends after about ten seconds
for arg in "$@"; do
  case "$arg" in --window|--window=1|--headless=0) auto=0; limit=() ;; esac
done
login='{\"uid\":\"u77\",\"name\":\"Ada\",\"token\":\"demo-token-7f3a\"}'
cat > "$out/host.json" <<JSON
{
  "gameServerHost": "127.0.0.1",
  "gameServerPort": "$game_port",
  "serverName": "demo",
  "sampleAutoPlay": "$auto",
  "@events": [
    {"at": 6, "entry": "SDKLoginSuccess", "text": "$login"},
    {"at": 15, "entry": "SDKLoginSuccess", "text": "$login"}
  ]
}
JSON

echo "demo: package folder $out/package (scrambled CClientInfo.json), data folder $out/data, host file $out/host.json"
status=0
"$build/shell" --package "$out/package" --data "$out/data" --log-collector "$base/log" \
  --module-key "$out/keys/demo-module.pub" --host "$out/host.json" "${limit[@]}" "$@" || status=$?
echo "demo: what the server saw:"
sed -e 's/^/  /' "$out/serve.log" | grep -v ' GET /content/' | head -n 40
echo "  ($(grep -c ' GET /content/' "$out/serve.log") content requests)"

# A second version with one media asset changed in one region: the same data folder now holds the
# first version, so the shell fetches a small patch instead of the 1.5 MB bundle. This run only
# updates (no login comes), so the game scene's lobby waits until the time limit.
if [ "$status" -eq 0 ]; then
  dd if=/dev/urandom of="$out/src/media1/clip.bin" bs=65536 count=1 seek=8 conv=notrunc status=none
  served_lines=$(wc -l < "$out/serve.log")
  "$tool" build-content "$out/src" "$out/served" --remote-base "$base/content"
  echo "demo: second version published; the shell updates from the first"
  "$build/shell" --package "$out/package" --data "$out/data" --log-collector "$base/log" \
    --module-key "$out/keys/demo-module.pub" --seconds 4 2>&1 | grep -E "patched from|cannot be used|state: |下载" || true
  echo "demo: bundle and patch requests of the second run:"
  tail -n +"$((served_lines + 1))" "$out/serve.log" | grep -E "/content/(Bundles|Patches)/" | sed -e 's/^/  /'
fi
exit "$status"
