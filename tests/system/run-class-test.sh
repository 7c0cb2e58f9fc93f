#!/usr/bin/env bash
# The class runner example end to end: two step-response scripts with
# different settings and a step test run headless, each recording exported
# and analysed, one table line per run.
set -u
korvidaz=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvidaz-run-class.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$source/examples/step-response.kzs" "$source/examples/step-test.kzs" "$work/scripts/"
sed 's/^set XpValue 100$/set XpValue 50/' "$source/examples/step-response.kzs" \
  > "$work/scripts/xp50.kzs"
echo "quit" > "$work/scripts/nothing.kzs"  # saves nothing: named, and the exit code says so
cp "$work/scripts/xp50.kzs" "$work/scripts/a,b.kzs"  # a comma in a field: quoted
fail=0
# No folder, or one without scripts: one line, exit 2, no table.
mkdir "$work/empty"
for folder in "$work/missing" "$work/empty"; do
  sh "$source/examples/run-class.sh" "$korvidaz" "$folder" "$work/r" > "$work/o.txt" 2> "$work/e.txt"
  code=$?
  [ $code -eq 2 ] && [ "$(wc -l < "$work/e.txt")" -eq 1 ] && [ ! -s "$work/o.txt" ] && [ ! -e "$work/r" ] ||
    { echo "$folder: exit $code"; cat "$work/e.txt"; fail=1; }
done
sh "$source/examples/run-class.sh" "$korvidaz" "$work/scripts" "$work/results" \
  > "$work/out.txt" 2> "$work/err.txt"
[ $? -eq 1 ] || { echo "run-class.sh should end with 1 when a script saved nothing"; fail=1; }
grep -qx "nothing: saved no project file" "$work/err.txt" || { echo "no line for nothing.kzs"; cat "$work/err.txt"; fail=1; }
table="$work/results/figures.csv"
[ -f "$table" ] || { echo "no table"; exit 1; }
header="run,file,rise_s,overshoot_pct,settling_s,offset_pct,sp_settling_s,iae_pct_s,gain,tau_s,dead_s"
header="$header,xp,reset,rate,bias_pct,pred_rise_s,pred_overshoot_pct,pred_sp_settling_s,pred_offset_pct"
[ "$(head -1 "$table")" = "$header,status,exit" ] ||
  { echo "header: $(head -1 "$table")"; fail=1; }
[ "$(wc -l < "$table")" -eq 5 ] || { echo "expected 4 runs:"; cat "$table"; fail=1; }
# A closed-loop run has its figures and no model; the step test the reverse;
# both the advice (Xp, RESET, RATE, BIAS and four predicted figures).
n='-?[0-9.]+'
advice="$n,$n,$n,$n,$n,$n,$n,$n,ok,0"
grep -Eq "^step-response,CLASS/STEP.KDZ,$n,$n,$n,$n,($n)?,$n,,,,$advice\$" "$table" ||
  { echo "step-response line:"; cat "$table"; fail=1; }
grep -Eq "^xp50,CLASS/STEP.KDZ,$n,$n,($n)?,$n,($n)?,$n,,,,$advice\$" "$table" ||
  { echo "xp50 line:"; cat "$table"; fail=1; }
grep -Eq "^\"a,b\",CLASS/STEP.KDZ,$n,$n,($n)?,$n,($n)?,$n,,,,$advice\$" "$table" ||
  { echo "a,b line:"; cat "$table"; fail=1; }
grep -Eq "^step-test,CLASS/TEST.KDZ,,,,,,,$n,$n,$n,$advice\$" "$table" ||
  { echo "step-test line:"; cat "$table"; fail=1; }
for run in step-response xp50; do
  csv="$work/results/$run/CLASS/STEP.csv"
  [ "$(wc -l < "$csv")" -eq 3000 ] || { echo "$csv: $(wc -l < "$csv") lines"; fail=1; }
done
cmp -s "$table" "$work/out.txt" || { echo "the table is also printed"; fail=1; }
# --step and --overshoot go to every analysis; one that gives no advice
# leaves its fields empty, says why, and the run ends with 1.
rm "$work/scripts/nothing.kzs" "$work/scripts/xp50.kzs" "$work/scripts/a,b.kzs"
sh "$source/examples/run-class.sh" "$korvidaz" "$work/scripts" "$work/goal" --overshoot 0 \
  > /dev/null 2>&1 || { echo "--overshoot 0 should give advice"; fail=1; }
grep -Eq ",$n,0.0,$n,$n,ok,0\$" "$work/goal/figures.csv" ||
  { echo "--overshoot 0:"; cat "$work/goal/figures.csv"; fail=1; }
sh "$source/examples/run-class.sh" "$korvidaz" "$work/scripts" "$work/small" --step 0.9 \
  > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || { echo "--step 0.9 should end with 1"; fail=1; }
grep -q "^step-test: CLASS/TEST.KDZ: No prediction: a 0.90 % step" "$work/err.txt" ||
  { echo "no line for the step test:"; cat "$work/err.txt"; fail=1; }
grep -Eq '^step-test,CLASS/TEST.KDZ,,,,,,,[0-9.]+,[0-9.]+,[0-9.]+,,,,,,,,,No prediction: a 0.90 % step is below,1$' \
  "$work/small/figures.csv" || { echo "--step 0.9:"; cat "$work/small/figures.csv"; fail=1; }
# The two examples in one directory: the second finds CLASS made by the first.
mkdir "$work/both"
for example in step-test step-response; do
  (cd "$work/both" && "$korvidaz" --headless --script "$source/examples/$example.kzs" > /dev/null 2>&1) ||
    { echo "$example failed in a shared directory"; fail=1; }
done
[ -f "$work/both/CLASS/TEST.KDZ" ] && [ -f "$work/both/CLASS/STEP.KDZ" ] ||
  { echo "the examples do not both save into CLASS:"; ls -R "$work/both"; fail=1; }
[ $fail -eq 0 ] && echo "run-class.sh makes its table"
exit $fail
