#!/usr/bin/env bash
# Peak memory of a headless run whose script holds 16 MiB of clicks, beyond
# that of a one-line script: the script is parsed whole before the run (which
# then ends at once, on its first line), so this is what a parsed script
# costs. The goal is under 4 times the script's size. GNU time reads the peak
# of the one process it starts.
set -u
bin=$(realpath "${1:-build/korvidaz}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
printf 'quit\n' > small.kzs
{
  printf 'quit\n'
  yes 'click 320 300' | head -n $(( (16 * 1024 * 1024 - 5) / 14 ))
} > big.kzs
peak() { /usr/bin/time -f %M "$bin" --headless --script "$1" 2>&1 >/dev/null | tail -n 1; }
small=$(peak small.kzs)
big=$(peak big.kzs)
size=$(stat -c %s big.kzs)
awk -v s="$small" -v b="$big" -v n="$size" 'BEGIN {
  printf "script of %.1f MiB: peak %.1f MiB, %.1f MiB beyond a one-line script: %.2f times its size (goal under 4)\n",
         n / 1048576, b / 1024, (b - s) / 1024, (b - s) * 1024 / n }'
