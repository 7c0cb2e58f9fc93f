#!/usr/bin/env bash
# A long headless run through every screen and dialog the program has: the
# title and the project selection, the process screen with its valves,
# disturbances, RUN/STOP, STATUS, HELP, ABOUT, the controller's and the
# logger's panels, SYSTEM and PROJECT, the logger screen with DRAW, the
# plotter's panel, STATUS and CLEAN, now and then ARCHIVE (SAVE, GET) and
# PRINT, EXIT cancelled, and at the end EXIT, OK and the farewell, with the
# tape recording throughout. Once on the 480-line screen in English, once on
# the 350-line one in Swedish. Run under the sanitizers by `make test-asan`;
# any finding, leak, exit code other than 0, or a run that stalls in a dialog
# (too few main-loop passes) fails it.
#   scripts/long-run.sh BINARY [ROUNDS]
set -u
bin=$(realpath "$1")
rounds=${2:-200}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

script() {  # $1: the screen's height
  local mid=$(($1 / 2)) dy=$((259 - 240))
  local ok="click 324 $((mid + dy))"                    # a message box's OK
  local bar=$(((($1 - 1) / 2) - 100 + 180))             # the archive's buttons
  echo "wait 2"
  echo "click 320 300"                                  # the title
  echo "wait 2"; echo "key enter"; echo "wait 2"        # the project: NOBODY
  echo "click 289 $((mid + dy))"; echo "wait 2"         # created, or named (OK)
  echo "set RecordingOn true"                           # the tape runs throughout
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
    echo "click 120 18"; echo "wait 5"; echo "click 120 18"   # the controller's panel
    echo "click 440 18"; echo "wait 5"; echo "click 440 18"   # the logger's panel
    echo "click 360 18"; echo "wait 3"; echo "click 247 278"  # SYSTEM, its OK
    echo "click 280 18"; echo "key enter"; echo "wait 3"; echo "$ok"  # PROJECT: the same one
    echo "click 40 18"; echo "wait 2"; echo "click 369 $((mid + dy))"  # EXIT, CANCEL
    echo "click 600 18"; echo "wait 10"                 # GRAPH: the logger screen
    echo "click 520 18"; echo "wait 5"; echo "click 520 18"   # STATUS there
    echo "click 120 18"; echo "wait 5"                  # DRAW
    echo "click 200 18"; echo "wait 5"; echo "click 200 18"   # the plotter's panel
    echo "click 440 18"; echo "wait 5"; echo "click 440 18"   # the logger's panel
    if [ $((i % 10)) -eq 9 ]; then                      # ARCHIVE: SAVE, GET, OK
      echo "click 280 18"; echo "wait 3"
      echo "click 231 $bar"; echo "type L$i"; echo "key enter"; echo "wait 8"
      echo "click 151 $bar"; echo "type L$i"; echo "key enter"; echo "wait 8"
      echo "click 467 $bar"; echo "wait 3"
    fi
    if [ $((i % 20)) -eq 19 ]; then                     # PRINT, then back
      echo "click 360 18"; echo "wait 3"; echo "key enter"; echo "wait 3"
    fi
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
  # A round takes some 110 passes; a script out of step with the screens
  # ends up waiting in a dialog, and passes stop.
  if [ $rc -ne 0 ] || [ -s "$dir/err" ] || [ -z "$ticks" ] || [ ! -s "$dir/end.png" ] ||
     [ "${passes:-0}" -lt $((rounds * 60)) ]; then
    cat "$dir/err"; fail=1
  fi
  rm -f "$dir/end.json" "$dir/end.png"
done
exit $fail
