#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# only those that are missing. Runs as root or through sudo; without either it
# prints the command to run as root and fails. Arguments add
# package groups that only some targets need:
#   scripts/setup.sh          what `make run`, `make test` and `make bench` need
#   scripts/setup.sh deb      that, and what `make deb` and `make test-deb` need
#   scripts/setup.sh fuzz     that, and clang with its libFuzzer and sanitizer runtimes
#   scripts/setup.sh web      that, and what `make web`, `make test-web` and `make bench-web` need
set -eu
packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libcairo2-dev libfontconfig-dev
          console-setup-linux hershey-fonts-data libgtest-dev libgmock-dev zlib1g-dev
          libbenchmark-dev xvfb xauth xdotool desktop-file-utils man-db groff-base
          # full screen measured: a window manager and the X server's screenshot
          openbox imagemagick
          poppler-utils fonts-dejavu-core time clang-format
          # the fault tests: strace injects the faults, fc-match names the font
          strace fontconfig
          # the Modbus link and its clients in the tests
          libmodbus-dev python3-pymodbus python3-serial-asyncio mbpoll
          # assignment files
          libtomlplusplus-dev
          # the Python module, its tests and its notebooks
          pybind11-dev python3-dev python3-numpy python3-pandas python3-matplotlib
          python3-pytest jupyter-nbconvert python3-ipykernel
          # pip's build of the package in a venv, and sweeps on a local Dask cluster
          python3-venv python3-pip python3-setuptools python3-wheel python3-pybind11
          python3-distributed)
for group in "$@"; do
  case $group in
    deb) packages+=(dpkg-dev lintian debootstrap) ;;   # make deb, make test-deb
    fuzz) packages+=(clang libclang-rt-dev) ;;         # make fuzz
    # make web, test-web, bench-web (node runs the icon generator at build
    # time); the test drives Chromium from python3
    # and gives the headless program a full disk with unshare and mount
    web) packages+=(emscripten nodejs node-acorn chromium python3 util-linux mount) ;;
    *) echo "setup.sh: no such group: $group (known: deb, fuzz, web)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: installing the missing Debian packages needs root, and there is no sudo." >&2
    echo "Run this as root, then try again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
