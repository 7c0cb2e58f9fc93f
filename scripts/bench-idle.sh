#!/usr/bin/env bash
# CPU share of the idle window: runs the program under a virtual display for a
# few seconds on its title screen and reads its CPU time from /proc.
set -u
bin=${1:-build/korvidaz}
seconds=${2:-5}
if ! command -v xvfb-run >/dev/null; then echo "idle window: skipped (no xvfb-run)"; exit 0; fi
dir=$(mktemp -d)
(cd "$dir" && exec xvfb-run -a "$OLDPWD/$bin" >/dev/null 2>&1) &
runner=$!
sleep 2
pid=$(pgrep -n -f "$(basename "$bin")\$" || true)
[ -z "$pid" ] && pid=$(pgrep -n korvidaz || true)
if [ -z "$pid" ]; then echo "idle window: the program did not start"; kill $runner 2>/dev/null; exit 1; fi
tick=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' /proc/$pid/stat)
sleep "$seconds"
t1=$(awk '{print $14+$15}' /proc/$pid/stat)
kill "$pid" 2>/dev/null; wait $runner 2>/dev/null
rm -rf "$dir"
awk -v a="$t0" -v b="$t1" -v hz="$tick" -v s="$seconds" \
  'BEGIN { printf "idle window: %.2f %% of one core (target under 3 %%)\n", 100*(b-a)/hz/s }'
