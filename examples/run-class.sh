#!/bin/sh
# Runs every script of a folder headless, exports each saved recording as CSV
# and collects the step-response figures and the tuning advice of all runs
# into one table.
#
#   sh run-class.sh KORVIDAZ SCRIPTS RESULTS [--step S] [--overshoot P]
#
# KORVIDAZ is the program, SCRIPTS a folder of *.kzs scripts that each save a
# project file (as step-response.kzs does), RESULTS a folder for the output.
# Each script runs in RESULTS/<script>/ as its start directory, so its project
# directories and files end up there; every *.KDZ it saved is exported next
# to itself as CSV and analysed (--analyse, with --step and --overshoot as
# given here). RESULTS/figures.csv gets one line per run:
#
#   run,file,rise_s,overshoot_pct,settling_s,offset_pct,sp_settling_s,iae_pct_s,
#   gain,tau_s,dead_s,xp,reset,rate,bias_pct,pred_rise_s,pred_overshoot_pct,
#   pred_sp_settling_s,pred_offset_pct,status,exit
#
# the figures of the last setpoint step (settling to the final level and to
# the setpoint), the model of a step test, then the advice: the refined
# settings (the PID row where the derivative helps, else the PI row), the
# BIAS to set and their predicted figures. A figure that does not apply
# stays empty (no setpoint step, no step test, a response that has not
# settled, a loop that oscillates or runs away, a step test the analysis
# refuses). status is ok, or the first words of the reason the analysis
# gave; exit is its exit code. Fields are quoted as RFC 4180 has it when
# they hold a comma, a quote or a line break. The exit code is 0 when every
# script ran, saved a recording and got its advice; 1 when one failed, saved
# nothing or its analysis gave no advice (each named on standard error); 2
# when SCRIPTS is no folder or holds no script, or an option is wrong.
set -u

usage() {
  echo "usage: sh run-class.sh KORVIDAZ SCRIPTS RESULTS [--step S] [--overshoot P]" >&2
  exit 2
}
[ $# -ge 3 ] || usage
case "$1" in /*) korvidaz=$1 ;; *) korvidaz=$(pwd)/$1 ;; esac
scripts=$2
results=$3
shift 3
# Passed on to --analyse, which checks the values.
goal=""
while [ $# -gt 0 ]; do
  case "$1" in
    --step | --overshoot) [ $# -ge 2 ] || usage; goal="$goal $1 $2"; shift 2 ;;
    *) usage ;;
  esac
done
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
header="run,file,rise_s,overshoot_pct,settling_s,offset_pct,sp_settling_s,iae_pct_s"
header="$header,gain,tau_s,dead_s,xp,reset,rate,bias_pct,pred_rise_s,pred_overshoot_pct"
header="$header,pred_sp_settling_s,pred_offset_pct,status,exit"
echo "$header" > "$table.tmp" || exit 2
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
      if (n == name) { split(substr($0, 20, 15), v, " "); if (v[1] ~ /^-?[0-9.]+$/) print v[1]; exit }
    }' "$2"
}

# The advice: the last refined row before the hold lines, as
# xp,reset,rate,bias,rise,overshoot,settling,offset (empty fields without).
advice() {
  awk '
    /^Refined on / { refined = 1 }
    /^  Hold each / { refined = 0 }
    refined && /^  PID? +Xp / { row = $0; getline; figures = $0 }
    END {
      if (row == "") { print ",,,,,,,"; exit }
      n = split(row, w, " ")
      for (i = 1; i <= n; i++) {
        if (w[i] == "Xp") xp = w[i + 1]
        if (w[i] == "RESET") reset = w[i + 1]
        if (w[i] == "RATE") rate = w[i + 1]
        if (w[i] == "BIAS") bias = w[i + 1]
      }
      n = split(figures, f, " ")
      for (i = 1; i <= n; i++) {
        if (f[i] == "rise") rise = f[i + 1]
        if (f[i] == "overshoot") over = f[i + 1]
        if (f[i] == "settling") settle = f[i + 1]
        if (f[i] == "offset") offset = f[i + 1]
      }
      print xp "," reset "," rate "," bias "," rise "," over "," settle "," offset
    }' "$1"
}

# Why an analysis gave no advice: the first line that says so, its first
# eight words.
reason() {
  awk '
    /^No usable step\.$/ { next }
    /^(No |The level|OUT sits|The recording|  No setting)/ {
      sub(/^ +/, ""); sub(/\.$/, "")
      n = split($0, w, " "); s = w[1]
      for (i = 2; i <= n && i <= 8; i++) s = s " " w[i]
      print s; exit
    }' "$1"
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
    # shellcheck disable=SC2086  # the goal's options are words
    "$korvidaz" --analyse "$kdz" $goal > "$analysis"
    code=$?
    why=ok
    if [ $code -ne 0 ]; then
      why=$(reason "$analysis")
      [ -n "$why" ] || why="no advice"
      echo "$run: ${kdz#"$work"/}: $why" >&2
      status=1
    fi
    echo "$(field "$run"),$(field "${kdz#"$work"/}"),$(figure 'Rise time' "$analysis"),$(figure Overshoot "$analysis"),$(figure 'Settling time' "$analysis"),$(figure 'Remaining offset' "$analysis"),$(figure 'Settling to SP' "$analysis"),$(figure IAE "$analysis"),$(figure Gain "$analysis"),$(figure 'Time constant' "$analysis"),$(figure 'Dead time' "$analysis"),$(advice "$analysis"),$(field "$why"),$code" >> "$table.tmp"
  done
  if [ $found -eq 0 ]; then
    echo "$run: saved no project file" >&2
    status=1
  fi
done
mv "$table.tmp" "$table" || exit 2
cat "$table"
exit $status
