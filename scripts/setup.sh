#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# only those that are missing. Runs as root or through sudo.
# `setup.sh web` adds what the web build and its browser test need.
set -eu
packages=(build-essential cmake pkg-config libsdl2-dev libcairo2-dev
          console-setup-linux hershey-fonts-data libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool)
for group in "$@"; do
  case "$group" in
    web) packages+=(emscripten node-acorn chromium) ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
