#!/usr/bin/env bash
# A long headless run through every screen and dialog the program has: the
# title, the process screen with its valves, disturbances, RUN/STOP, STATUS,
# HELP, ABOUT and the menu entries not yet built, the logger screen with
# CLEAN and STATUS, EXIT cancelled, and at the end EXIT, OK and the farewell.
# Once on the 480-line screen in English, once on the 350-line one in
# Swedish. Run under the sanitizers by `make test-asan`; any finding, leak or
# exit code other than 0 fails it.
#   scripts/long-run.sh BINARY [ROUNDS]
set -u
bin=$(realpath "$1")
rounds=${2:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

script() {  # $1: the screen's height
  local mid=$(($1 / 2)) dy=$((259 - 240))
  echo "wait 2"
  echo "click 320 300"                                  # the title
  for ((i = 0; i < rounds; ++i)); do
    echo "click 200 18"                                 # RUN/STOP
    echo "mouse 140 50"; echo "press left"; echo "wait 8"; echo "release"   # inlet valve
    echo "mouse 400 318"; echo "press right"; echo "wait 8"; echo "release"  # outlet valve
    echo "mouse 535 $(($1 - 89))"; echo "press left"; echo "wait 6"; echo "release"  # LEVEL+
    echo "click 535 $(($1 - 68))"                       # STEP
    echo "wait 20"
    echo "click 520 18"; echo "wait 5"; echo "click 520 18"   # STATUS open, closed
    echo "click 610 4"; echo "wait 3"; echo "click 320 $mid"  # HELP
    echo "click 25 4"; echo "wait 3"; echo "click 320 $mid"   # ABOUT
    for x in 120 280 360 440; do echo "click $x 18"; done     # not built yet
    echo "click 40 18"; echo "wait 2"; echo "click 369 $((mid + dy))"  # EXIT, CANCEL
    echo "click 600 18"; echo "wait 10"                 # GRAPH: the logger screen
    echo "click 520 18"; echo "wait 5"; echo "click 520 18"   # STATUS there
    for x in 120 200 280 360 440; do echo "click $x 18"; done
    echo "click 610 4"; echo "wait 3"; echo "click 320 $mid"
    [ $((i % 10)) -eq 9 ] && echo "click 40 18"          # CLEAN, now and then
    echo "click 600 18"; echo "wait 10"                 # PROCESS
  done
  echo "state end.json"
  echo "shot end.png"
  echo "click 40 18"; echo "wait 2"; echo "click 289 $((mid + dy))"  # EXIT, OK
  echo "wait 5"
  echo "click 320 $mid"                                 # the farewell
  echo "wait 5"
}

fail=0
for run in "480:" "350:/S --ega"; do
  height=${run%%:*}
  args=${run#*:}
  script "$height" > "$dir/long-$height.kzs"
  start=$(date +%s)
  # shellcheck disable=SC2086
  (cd "$dir" && exec "$bin" $args --headless --script "long-$height.kzs") >"$dir/out" 2>"$dir/err"
  rc=$?
  took=$(($(date +%s) - start))
  ticks=$(grep -o '"Ticks": [0-9]*' "$dir/end.json" 2>/dev/null | grep -o '[0-9]*$')
  passes=$(grep -o '"Passes": [0-9]*' "$dir/end.json" 2>/dev/null | grep -o '[0-9]*$')
  leaks=$(grep -c 'ERROR: LeakSanitizer' "$dir/err")
  echo "long run, $height lines: exit $rc, ${ticks:-?} ticks, ${passes:-?} main-loop passes, $leaks leak reports, ${took} s"
  if [ $rc -ne 0 ] || [ -s "$dir/err" ] || [ -z "$ticks" ] || [ ! -s "$dir/end.png" ]; then
    cat "$dir/err"; fail=1
  fi
  rm -f "$dir/end.json" "$dir/end.png"
done
exit $fail
