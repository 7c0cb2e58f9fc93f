#!/bin/sh
# Runs every script of a folder headless, exports each saved recording as CSV
# and collects the step-response figures of all runs into one table.
#
#   sh run-class.sh KORVIDAZ SCRIPTS RESULTS
#
# KORVIDAZ is the program, SCRIPTS a folder of *.kzs scripts that each save a
# project file (as step-response.kzs does), RESULTS a folder for the output.
# Each script runs in RESULTS/<script>/ as its start directory, so its project
# directories and files end up there; every *.KDZ it saved is exported next
# to itself as CSV and analysed. RESULTS/figures.csv gets one line per run:
#
#   run,file,rise_s,overshoot_pct,settling_s,offset_pct,iae_pct_s,gain,tau_s,dead_s
#
# the figures of the last setpoint step, then the model of a step test. A
# figure that does not apply stays empty (no setpoint step, no step test, a
# response that has not settled, a loop that oscillates or runs away). Fields
# are quoted as RFC 4180 has it when they hold a comma, a quote or a line
# break. The exit code is 0 when every script ran and saved a recording, 1
# when one failed or saved nothing (it is named), and 2 when SCRIPTS is no
# folder or holds no script.
set -u

if [ $# -ne 3 ]; then
  echo "usage: sh run-class.sh KORVIDAZ SCRIPTS RESULTS" >&2
  exit 2
fi
case "$1" in /*) korvidaz=$1 ;; *) korvidaz=$(pwd)/$1 ;; esac
scripts=$2
results=$3
if [ ! -d "$scripts" ]; then
  echo "run-class.sh: $scripts: no such folder of scripts" >&2
  exit 2
fi
set -- "$scripts"/*.kzs
if [ ! -f "$1" ]; then
  echo "run-class.sh: $scripts: holds no *.kzs script" >&2
  exit 2
fi
mkdir -p "$results" || exit 2
table="$results/figures.csv"
echo "run,file,rise_s,overshoot_pct,settling_s,offset_pct,iae_pct_s,gain,tau_s,dead_s" > "$table.tmp" || exit 2
status=0

# One CSV field: as it is, or in double quotes with its quotes doubled when it
# holds a comma, a quote or a line break (RFC 4180).
field() {
  case "$1" in
    *[,\"]* | *"
"*) printf '"%s"' "$(printf '%s' "$1" | sed 's/"/""/g')" ;;
    *) printf '%s' "$1" ;;
  esac
}

# The value column of one figure line of --analyse ("  Rise time   5.90 s ...").
figure() {
  awk -v name="$1" '
    substr($0, 1, 2) == "  " {
      n = substr($0, 3, 16); sub(/ +$/, "", n)
      if (n == name) { split(substr($0, 20, 15), v, " "); if (v[1] != "not") print v[1]; exit }
    }' "$2"
}

for script in "$scripts"/*.kzs; do
  [ -f "$script" ] || continue
  run=$(basename "$script" .kzs)
  work="$results/$run"
  rm -rf "$work" && mkdir -p "$work" || exit 2
  cp "$script" "$work/script.kzs"
  if ! (cd "$work" && "$korvidaz" --headless --script script.kzs > run.log 2>&1); then
    echo "$run: the script failed, see $work/run.log" >&2
    status=1
    continue
  fi
  found=0
  for kdz in "$work"/*/*.KDZ "$work"/*.KDZ; do
    [ -f "$kdz" ] || continue
    found=1
    "$korvidaz" --export-csv "$kdz" > /dev/null || status=1
    analysis="${kdz%.*}.txt"
    "$korvidaz" --analyse "$kdz" > "$analysis"
    echo "$(field "$run"),$(field "${kdz#"$work"/}"),$(figure 'Rise time' "$analysis"),$(figure Overshoot "$analysis"),$(figure 'Settling time' "$analysis"),$(figure 'Remaining offset' "$analysis"),$(figure IAE "$analysis"),$(figure Gain "$analysis"),$(figure 'Time constant' "$analysis"),$(figure 'Dead time' "$analysis")" >> "$table.tmp"
  done
  if [ $found -eq 0 ]; then
    echo "$run: saved no project file" >&2
    status=1
  fi
done
mv "$table.tmp" "$table" || exit 2
cat "$table"
exit $status
