#!/usr/bin/env bash
# The real window under a virtual display, driven by synthetic clicks at
# twice the screen's scale: the title's click, Enter and OK in the project
# selection (NOBODY is created in the temp dir), EXIT, OK, the farewell's
# click; the program must end with exit code 0 and NOBODY must be there.
# First, a scale too big for that display must be refused.
set -u
bin=$1
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "skipped: no xvfb-run or xdotool"; exit 0; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Under LeakSanitizer: Mesa unloads its driver before the leak check, and
# what the driver keeps then has no module name that tests/support/lsan.supp could
# match. Loaded from the start, it stays and can be named.
preload=""
if ldd "$bin" | grep -q libasan; then
  preload=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
export KORVIDAZ_PRELOAD=$preload
cat > "$dir/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
cd "$2"
# A scale the desktop cannot hold is a bad option value, before any window.
"$1" --scale 25 >/dev/null 2>scale.txt
rc=$?
if [ $rc -ne 2 ] || ! grep -q '^korvidaz: --scale 25 does not fit the screen' scale.txt; then
  echo "--scale 25 on a 1400 x 1100 screen: exit $rc"; cat scale.txt; exit 1
fi
${KORVIDAZ_PRELOAD:+env LD_PRELOAD=$KORVIDAZ_PRELOAD} "$1" --scale 2 >out.txt 2>err.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --name '^KORVIDA-Z$' | head -n 1)
[ -n "$wid" ] || { echo "no window"; kill $pid; exit 1; }
click() { xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)) click 1; sleep 0.6; }
sleep 3        # the title's animation
click 320 300  # the title
xdotool key --window "$wid" Return; sleep 0.6  # the project name: NOBODY
click 289 259  # create the directory
click 40 18    # EXIT
click 289 259  # OK
sleep 1.5      # the farewell's animation
click 320 300  # the farewell
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "still running"; kill $pid; exit 1; fi
wait $pid || exit
[ -d NOBODY ] || { echo "no project directory"; exit 1; }
DRIVE
chmod +x "$dir/drive.sh"
xvfb-run -a -s "-screen 0 1400x1100x24" "$dir/drive.sh" "$bin" "$dir"
rc=$?
if [ $rc -ne 0 ]; then echo "window run ended with $rc"; cat "$dir/out.txt" "$dir/err.txt" 2>/dev/null; exit 1; fi
echo "window run ended cleanly"
