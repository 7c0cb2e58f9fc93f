#!/usr/bin/env bash
# CPU share of the idle window: runs the program for a few seconds on its
# title screen (under a virtual display when there is none) and reads its CPU
# time from /proc, by the process id it was started with.
set -u
bin=$(realpath "${1:-build/korvidaz}")
seconds=${2:-5}
here=$(dirname "$(realpath "$0")")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! command -v xvfb-run >/dev/null; then
  echo "idle window: skipped (no display and no xvfb-run)"; exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The program is started by this small script, inside the display, which
# writes down the id it got: no search by name, which could find another one.
cat > "$dir/start.sh" <<'START'
#!/usr/bin/env bash
cd "$2" || exit 1
"$1" >/dev/null 2>&1 &
echo $! > "$2/pid"
wait $!
START
chmod +x "$dir/start.sh"
"$here/with-display.sh" "$dir/start.sh" "$bin" "$dir" &
runner=$!
for _ in $(seq 100); do [ -s "$dir/pid" ] && break; sleep 0.1; done
pid=$(cat "$dir/pid" 2>/dev/null)
sleep 2  # past the start-up
if [ -z "$pid" ] || [ ! -r "/proc/$pid/stat" ]; then
  echo "idle window: the program did not start"; kill "$runner" 2>/dev/null; exit 1
fi
tick=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' "/proc/$pid/stat")
sleep "$seconds"
if [ ! -r "/proc/$pid/stat" ]; then echo "idle window: the program ended early"; exit 1; fi
t1=$(awk '{print $14+$15}' "/proc/$pid/stat")
kill "$pid" 2>/dev/null; wait "$runner" 2>/dev/null
awk -v a="$t0" -v b="$t1" -v hz="$tick" -v s="$seconds" \
  'BEGIN { printf "idle window: %.2f %% of one core (target under 3 %%)\n", 100*(b-a)/hz/s }'
