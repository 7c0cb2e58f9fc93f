#!/usr/bin/env bash
# A long headless run through every screen, panel and dialog the program has,
# once on the 480-line screen in English and once on the 350-line one in
# Swedish. After the title and the first project (NOBODY), each round goes
# through:
#   the process screen: RUN/STOP, the tape panel, the valves, LEVEL and STEP,
#     STATUS, HELP, ABOUT, the controller faceplate, the system panel,
#     PROJECT (a new project refused, then created; a name cancelled; a name
#     spoilt by an extended key) and EXIT cancelled;
#   the logger screen: DRAW, the plotter panel, CLEAN, STATUS, HELP, ABOUT,
#     the archive dialog (SAVE, SAVE over a name that exists, ERASE cancelled
#     and done, ERASE and GET of a name that does not exist, GET, PROJECT),
#     the plotter at its limits with DRAW and PRINT, DRAW and PRINT of an
#     empty tape, PRINT of fresh data, and the tape panel;
# with the tape recording for long stretches, so that DRAW and PRINT have
# data. After the rounds, the controller and the system constants go to
# their limits for a stretch, and the archive gets more files than its list
# shows; at the end the tape runs to its end, then EXIT, OK and the
# farewell. Project names hold an Å, file names an Ä. Run under the sanitizers by
# `make test-asan`. It fails, with a line saying why, on an exit code other
# than 0, anything on standard error (every sanitizer finding goes there), a
# missing state file, fewer main-loop passes than the floor, or a place it
# should have passed through and did not (state values at checkpoints of the
# first round and at the end, the project files and reports on disk).
#   scripts/long-run.sh BINARY [ROUNDS]
# LONG_RUN_KEEP=DIR keeps each run's script, shots, state files and projects
# in DIR/480 and DIR/350.
set -u
bin=$(realpath "$1")
rounds=${2:-8}
# Each round makes about 10000 main-loop passes. A click that misses leaves a
# modal dialog open, whose ticks are no passes: the count falls far short.
floor=$((rounds * 9000))
# The whole run takes a few seconds under the sanitizers.
timelimit=$((60 + rounds * 10))
if [ -n "${LONG_RUN_KEEP:-}" ]; then
  mkdir -p "$LONG_RUN_KEEP" || exit 2
  dir=$(realpath "$LONG_RUN_KEEP")
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi

# ---- where things are: all from the code, for a screen of $h lines ----

layout() {
  local maxy=$(($1 - 1))
  mid=$((maxy / 2))
  # Dialogs (ui/dialogs), centred on x 319 and the middle row: the confirm
  # box's OK and CANCEL, the message box's OK between them, the text entry's
  # buttons 15 pixels lower.
  dlgy=$((mid + 20)) entryy=$((mid + 35))
  okx=289 cancelx=369 msgx=324
  # The archive dialog (archive/file_archive): a row of buttons at its foot.
  archy=$((mid + 80))
  getx=151 savex=231 erasex=311 projx=391 archokx=467
  # The disturbance panel and the tape panel: 120 above the foot.
  levely=$((maxy - 87)) stepy=$((maxy - 67))
  tapey=$((maxy - 120))
}

# ---- building blocks ----

say() { printf '%s\n' "$@"; }
repeat() { local n=$1; shift; for ((; n > 0; --n)); do say "$@"; done; }  # N LINE...
menu() { say "click $((40 + 80 * ($1 - 1))) 18" "wait ${2:-3}"; }      # entry 1..8
hold() { say "mouse $1 $2" "press $3" "wait $4" "release" "wait 2"; }  # X Y BUTTON TICKS
both() { hold "$1" "$2" left "$3"; hold "$1" "$2" right "$3"; }        # up, then down
answer() { say "wait 3" "click $1 $dlgy" "wait 3"; }                   # confirm or message
# The text entry: a name and Enter, a name and OK, or CANCEL.
entry() { say "wait 3" "type $1" "key enter" "wait $((${#1} + 4))"; }
entry_ok() { say "wait 3" "type $1" "wait $((${#1} + 2))" "click $okx $entryy" "wait 3"; }
entry_cancel() { say "wait 3" "click $cancelx $entryy" "wait 3"; }
anywhere() { say "wait 3" "click 320 $mid" "wait 3"; }  # closes HELP and ABOUT
check() { say "state $1.json"; }                        # a checkpoint, read by checks
first() { [ "$round" -eq 0 ]; }
shot() { first && say "shot $1.png"; }                  # to look at, with LONG_RUN_KEEP
odd() { [ $((round % 2)) -eq 1 ]; }

# The tape panel (datalogger/tape_panel), at the same place on both screens: a
# click, or the button held for TICKS.
tape() {  # pause|run|rewind|fforw|reset [TICKS]
  local x=60 y
  case $1 in
    pause) y=33 ;; run) y=53 ;; rewind) y=73 ;; fforw) y=93 ;; reset) x=150 y=88 ;;
  esac
  if [ $# -gt 1 ]; then hold $x $((tapey + y)) left "$2"; else say "click $x $((tapey + y))" "wait 2"; fi
}

# ---- the process screen (menu: EXIT CONTROLLER RUN/STOP PROJECT SYSTEM
# LOGGER STATUS GRAPH) ----

# The tape panel opened and the tape started from the beginning; on the
# 350-line screen the faceplate closes the panel again later.
process_tape() {
  menu 6 # LOGGER
  tape reset; tape run
  say "wait 200"
  tape pause; say "wait 40"; tape run
  tape rewind 20; tape fforw 30
  shot tape
}

# The disturbances, while the tape records what they do.
disturbances() {
  both 145 50 8                    # inlet valve
  both 400 313 8                   # outlet valve
  both 535 "$levely" 6             # LEVEL+/-
  say "click 535 $stepy" "wait 300"         # STEP +: the outlet valve half as wide again
  hold 535 "$stepy" right 3; say "wait 300" # STEP -: halved
  say "click 535 $stepy" "wait 300"         # and + once more, so it does not drift shut
}

boxes() {
  menu 7 5; shot status; menu 7           # STATUS open, closed
  say "click 610 4"; shot help; anywhere  # HELP
  say "click 25 4"; anywhere              # ABOUT
}

# The faceplate (panels/faceplate) at (20,100): a column of buttons, each
# held with the left button (up) and then the right one (down).
faceplate() {
  menu 2 # CONTROLLER
  hold 67 168 left 300; hold 67 168 right 10 # OUT, in manual only: the tank fills
  say "click 67 128" "wait 3" # AUTO, on or off each round
  local y
  for y in 148 188 208 228 248; do both 67 $y 15; done # SETP BIAS GAIN RESET RATE
  hold 67 148 left 30         # and the setpoint up for good
  shot faceplate
  odd && menu 2 # closed, or left for GRAPH to close
}

# The system panel (panels/system_panel) at (200,80): modal until OK.
system_panel() {
  menu 5 # SYSTEM
  local y
  for y in 113 133 153 173; do both 247 $y 12; done           # TANK VALVE CONTROLLER GAUGE
  hold 247 193 right 10; hold 247 193 left 12                 # SPEED down, up to its limit
  say "click 247 213" "wait 3" "click 247 213 right" "wait 3" # SAMPLE up, down
  say "click 297 256" "wait 3"                                # EQU%
  first && check system
  say "click 352 256" "wait 3" "click 237 256" "wait 3"       # QUICK, LIN
  shot system
  say "click 347 278" "wait 3" # RESET
  say "click 247 278" "wait 3" # OK
}

# PROJECT: a new name refused, then taken; the entry cancelled keeps the
# name, which exists and is announced; an extended key in the name spoils
# it, and the name stays too. The names hold an Å: code page 437 on the
# screen, UTF-8 on the disk.
project() {
  menu 4; entry "PÅ$round"; answer $cancelx # "Create Directory ?" CANCEL
  menu 4; entry "PÅ$round"; answer $okx     # and OK: made and entered
  menu 4; entry_cancel; answer $msgx        # "Project : PÅ.."
  menu 4; say "wait 3" "type PQ" "key f1" "key enter" "wait 8"; answer $msgx
}

process_screen() {
  menu 3; say "wait 30"; menu 3 # RUN/STOP: stopped, and running again
  process_tape
  faceplate
  disturbances
  boxes
  system_panel
  project
  menu 1; answer $cancelx # EXIT, CANCEL
  first && check process
  odd || menu 6 # LOGGER: shut, or opened where the faceplate shut it
  odd && menu 7 # STATUS left open for GRAPH to close
  menu 8 10     # GRAPH
}

# Once, after the rounds: the controller and the system constants at their
# limits (the smallest tank, the fastest lags, the slowest simulation, a
# long sample time), the loop left to run and record so, and then the
# constants back to their defaults.
process_limits() {
  menu 2 # CONTROLLER
  hold 67 208 right 1500 # GAIN: Xp down to 1
  hold 67 228 right 1500 # RESET: Ti down to 1
  hold 67 248 left 1500  # RATE: Td up to 100
  menu 2
  menu 5 # SYSTEM
  local y
  hold 247 113 right 300 # TANK down to 1
  for y in 133 153 173; do hold 247 $y right 2100; done # VALVE CONTROLLER GAUGE down to 1
  hold 247 193 right 1100 # SPEED down to 1
  repeat 4 "click 247 213" "wait 2" # SAMPLE up to 5
  check constants
  say "click 247 278" "wait 3" # OK
  menu 6; tape reset; tape run; menu 6 # recording
  say "wait 5000"
  menu 5; say "click 347 278" "wait 3" "click 247 278" "wait 3" # SYSTEM: RESET, OK
}

# ---- the logger screen (menu: CLEAN DRAW PLOTTER ARCHIVE PRINT LOGGER
# STATUS PROCESS) ----

# The plotter panel (datalogger/plotter) at (70,50): eight channel buttons,
# STARTPOS and ZOOM at its foot.
channels() { local c; for ((c = 1; c <= 8; ++c)); do say "click 102 $((73 + 20 * c))" "wait 2"; done; }
plotter() {
  menu 3 # PLOTTER
  channels # all off
  say "click 292 258" "wait 3" # ZOOM up
  hold 115 258 left 25         # STARTPOS up
  first && check plotter
  hold 115 258 right 5               # and down a little
  say "click 292 258 right" "wait 3" # ZOOM down
  channels # all on
  shot plotter
  menu 3 # closed
}

# The archive dialog (archive/file_archive): modal until OK.
archive() {
  local a="S${round}A" b="S${round}Ä"
  menu 4 # ARCHIVE
  say "click $savex $archy" "wait 3" "type ${a}X" "key backspace" "key enter" "wait 9"
  say "click $savex $archy"; entry_ok "$b"
  say "click $savex $archy"; entry "$a"; answer $msgx      # "already exists"
  say "click $erasex $archy"; entry "$b"; answer $cancelx  # "ARE YOU SURE ?" CANCEL
  say "click $erasex $archy"; entry "$b"; answer $okx      # and OK: gone
  say "click $erasex $archy"; entry NONE; answer $msgx     # "NO such file"
  say "click $getx $archy"; entry NONE; answer $msgx
  say "click $getx $archy"; entry "$a"; say "wait 3"       # the tape comes back full
  first && check archive
  shot archive
  say "click $projx $archy"; entry_cancel; answer $msgx    # PROJECT: the name as it was
  say "click $archokx $archy" "wait 3"                     # OK
}

# The plotter at its limits over the full tape GET brought back: DRAW and
# PRINT at the largest zoom from the last start position, and DRAW again with
# both at their least.
extremes() {
  menu 3 # PLOTTER
  repeat 6 "click 292 258" "wait 2" # ZOOM up to its limit, and once more
  hold 115 258 left 3000 # STARTPOS to the end of the tape
  first && check limits
  menu 3
  menu 2 5  # DRAW
  print key # the report at that zoom
  menu 3
  repeat 6 "click 292 258 right" "wait 2"
  hold 115 258 right 3000
  menu 3
  menu 2 5 # DRAW
}

# Once, after the rounds: more project files than the archive's list has
# places (70), then GET of one the list has no room for, and ERASE of some.
archive_full() {
  local n
  menu 8 10 # GRAPH
  menu 4    # ARCHIVE
  for ((n = 10; n < 85; ++n)); do say "click $savex $archy"; entry "F$n"; done
  say "shot archive-full.png"
  say "click $getx $archy"; entry F84; say "wait 3"
  for ((n = 10; n < 85; n += 10)); do say "click $erasex $archy"; entry "F$n"; answer $okx; done
  check full
  say "click $archokx $archy" "wait 3"
  menu 8 10 # PROCESS
}

# PRINT: the report drawn and written, then the wait for Enter or a click.
print() {  # key|click
  menu 5 5
  shot "print-$1"
  if [ "$1" = key ]; then say "key enter"; else say "click 320 $mid"; fi
  say "wait 5"
}

# On the 480-line screen the tape panel comes with the logger screen; on the
# 350-line one the LOGGER entry opens it.
tape_panel() { [ "$h" -eq 480 ] || menu 6; }

logger_screen() {
  tape_panel
  say "wait 400" # still recording
  menu 2 5 # DRAW
  shot draw
  plotter
  menu 2 5 # DRAW, with every channel back
  menu 1 # CLEAN
  menu 7 5; menu 7 # STATUS open, closed
  say "click 610 4"; anywhere # HELP
  say "click 25 4"; anywhere # ABOUT
  archive
  extremes
  tape_panel
  tape reset
  menu 2 5; answer $msgx # DRAW: "To few measured points !"
  menu 5 5; answer $msgx; say "key enter" "wait 5" # PRINT: "tape to short"
  tape_panel
  tape run; say "wait 1400" # fresh data for another report
  print click
  tape_panel
  tape fforw 10; tape rewind 5; tape pause
  menu 6; menu 6 # LOGGER: closed and open again
  tape run
  menu 8 10 # PROCESS
}

script() {
  round=0
  say "clock 09:05" "wait 2" "click 320 200" "wait 3" # the title
  say "key enter" "wait 3"                            # the project: NOBODY
  answer $okx                                         # "Create Directory ?" OK
  shot start
  menu 3                                              # RUN/STOP: running
  for ((round = 0; round < rounds; ++round)); do
    process_screen
    logger_screen
  done
  process_limits
  archive_full
  # The tape to its end, and back a few: a GET while recording leaves it at
  # 3001, where one step back is still the end.
  menu 6; tape fforw 3000; say "wait 5"; check tapeend; tape rewind 5; menu 6
  check end
  say "shot end.png"
  menu 1; answer $okx # EXIT, OK
  check farewell
  say "shot farewell.png" "click 320 $mid" "wait 5"
}

# ---- the checks ----

fail=0
why() { echo "long run, $h lines: $*"; fail=1; }

# A value of the state file: a number, a flag, or a text without its quotes.
value() { sed -n "s/^  \"$2\": //p" "$run/$1.json" 2>/dev/null | sed 's/,$//; s/^"\(.*\)"$/\1/'; }
# A missing state file is reported once, by checks, not again for each value.
expect() {  # FILE KEY VALUE
  local got
  [ -s "$run/$1.json" ] || return
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || why "$1: $2 is '${got}', not '$3'"
}
more() {  # FILE KEY LEAST
  local got
  [ -s "$run/$1.json" ] || return
  got=$(value "$1" "$2")
  if [ -z "$got" ] || [ "${got%.*}" -lt "$3" ]; then why "$1: $2 is '${got}', less than $3"; fi
}

checks() {
  local f
  for f in system process plotter archive limits constants full tapeend end farewell; do
    [ -s "$run/$f.json" ] || why "no state file $f.json: the run did not get there"
  done
  expect system SystemPanelOpen true
  expect system CharEqualPercent true
  expect process ProjectName PÅ0
  expect process CurrentDirectory "$run/PÅ0"
  expect process Running true
  expect process RecordingOn true
  expect process AutoMode true
  more process TapePosition 600
  expect plotter PlotterPanelOpen true
  expect plotter ZoomFactor 2
  expect plotter ChannelEnabled "[false, false, false, false, false, false, false, false]"
  more plotter StartPosition 20
  expect archive ProjectFileName S0A
  expect archive TapePosition 3000
  expect limits ZoomFactor 5
  expect limits StartPosition 2999
  local key
  for key in XpValue ResetTime TankVolume ValveTimeConstant ControllerTimeConstant \
    GaugeTimeConstant SimSpeed; do expect constants $key 1; done
  expect constants RateTime 100
  expect constants StepDivider 100
  expect constants SampleTime 5
  expect full ProjectFileName F80
  [ "$(find "$run/PÅ$((rounds - 1))" -name 'F*.KDZ' 2>/dev/null | wc -l)" -eq 67 ] ||
    why "the archive's last project does not hold the 67 files F10 to F84 less 8 erased"
  expect tapeend TapeAtEnd true
  expect end SimSpeed 100
  expect end CurrentScreen 1
  expect end TapeAtEnd false
  more end TapePosition 2990
  expect end ProjectName "PÅ$((rounds - 1))"
  expect end StartPosition 1
  expect end ZoomFactor 1
  expect end ChannelEnabled "[true, true, true, true, true, true, true, true]"
  more end Passes "$floor"
  expect farewell QuitRequested true
  local r p pdfs
  for ((r = 0; r < rounds; ++r)); do
    p="$run/PÅ$r"
    [ "$(stat -c %s "$p/S${r}A.KDZ" 2>/dev/null)" -gt 48000 ] 2>/dev/null ||
      why "PÅ$r/S${r}A.KDZ was not saved"
    [ ! -e "$p/S${r}Ä.KDZ" ] || why "PÅ$r/S${r}Ä.KDZ was not erased"
    pdfs=("$p/PÅ$r"-report-*.pdf)  # two PRINTs a round, each its own file
    [ -e "${pdfs[1]:-}" ] || why "fewer than 2 report PDFs in PÅ$r"
    head -c 5 "${pdfs[0]}" 2>/dev/null | grep -q '^%PDF-' || why "PÅ$r holds no PDF report"
  done
}

for screen in "480:" "350:/S --ega"; do
  h=${screen%%:*}
  args=${screen#*:}
  # Each run in a directory of its own: the projects start afresh.
  run=$dir/$h
  rm -rf "$run" && mkdir "$run" || exit 2
  layout "$h"
  script > "$run/long.kzs"
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  # A script that runs out ends the program, so only a loop that never asks
  # for a tick can hang it: at a limit far above its usual length it is killed.
  (cd "$run" && exec timeout -k 5 "$timelimit" "$bin" $args --headless --script long.kzs) \
    >"$run/out" 2>"$run/err"
  rc=$?
  took=$((($(date +%s%N) - start) / 1000000))
  took=$((took / 1000)).$((took / 100 % 10))
  ticks=$(value end Ticks)
  passes=$(value end Passes)
  leaks=$(grep -c 'ERROR: LeakSanitizer' "$run/err")
  echo "long run, $h lines: exit $rc, ${ticks:-?} ticks, ${passes:-?} main-loop passes, $leaks leak reports, ${took} s"
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    why "still running after $timelimit s: killed"
  elif [ "$rc" -ne 0 ]; then
    why "exit code $rc"
  fi
  [ -s "$run/err" ] && { why "standard error is not empty:"; head -n 200 "$run/err"; }
  checks
done
exit $fail
