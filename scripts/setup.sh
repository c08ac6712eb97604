#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Asks apt only for what is
# missing, so a second run changes nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev libpng-dev libzip-dev libzstd-dev
  liblua5.4-dev libasio-dev libprotobuf-dev protobuf-compiler
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-wqy-microhei
  nginx xvfb xauth openssl libxtst-dev dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: installing packages needs root; run: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "setup: running apt-get update and apt-get install"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
