#!/usr/bin/env bash
# A newcomer's first hour, on a fresh Debian machine (make test-fresh):
#   fresh-root-test.sh <source-dir> <keep-dir>
# In a minimal Debian root (debootstrap minbase, no make, no compiler) that
# holds nothing but a clone of the source's committed tip:
# - scripts/setup.sh run by a user without root and without sudo names the
#   command to run as root and fails;
# - the README's first command, copied as it stands and run as root, installs,
#   builds and opens the simulator's window (on a virtual display of this
#   machine), which is clicked through to its normal end;
# - the README's second command, as it stands, passes every test.
# Prints how long each command took. Slow (the packages come from the Debian
# mirror); a step the machine cannot do is skipped with a line saying why.
# The pristine root is kept in <keep-dir>, shared with the package check.
set -u
source=$(cd "$1" && pwd)
keep=$(mkdir -p "$2" && cd "$2" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; exit 0; }
. "$source/tests/support/debian-root.sh"

mapfile -t commands < <(awk '/^    / {sub(/^    /, ""); sub(/ +#.*/, ""); print; found = 1; next}
  found {exit}' "$source/README.md")
[ ${#commands[@]} -eq 2 ] || { echo "FAIL: the README opens with ${#commands[@]} commands, not 2"; exit 1; }
for tool in Xvfb xdotool git; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d)
root=$work/root
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  debian_root_release "$root" && rm -rf "$work"
}
trap cleanup EXIT
debian_root "$keep" "$root" || skip "$debian_root_skipped"
for tool in make cc cmake; do
  chroot "$root" sh -c "command -v $tool" >/dev/null && fail "the fresh root has $tool already"
done
clone=/srv/korvidaz
git clone --quiet --no-hardlinks "$source" "$root$clone" || { echo "FAIL: git clone $source"; exit 1; }
echo "clone of $(git -C "$source" log -1 --format='%h %s')"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
mount -t sysfs -o ro sysfs "$root/sys"

# as_root INDEX [NAME=VALUE...]: the README's command INDEX in the clone, as
# the machine's administrator meets it: plain root, a login's environment and
# the variables given. A stuck download or build ends after an hour (timeout
# ends the command's whole process group).
as_root() {
  local index=$1; shift
  timeout 3600 chroot "$root" env -i HOME=/root LANG=C.UTF-8 TERM=dumb ${JOBS:+JOBS=$JOBS} "$@" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "cd $clone && ${commands[$index]}"
}

# 1. A user without root or sudo is told what to run as root.
chroot --userspec=65534:65534 "$root" env -i HOME=/tmp PATH=/usr/bin:/bin \
  sh -c "cd $clone && scripts/setup.sh" >"$work/user.log" 2>&1
rc=$?
if [ $rc -eq 0 ] || ! grep -q '^  apt-get update && apt-get install .*build-essential' "$work/user.log"; then
  cat "$work/user.log"; fail "scripts/setup.sh as a user without sudo ended with $rc, naming no command"
fi

# 2. The first command opens the window; it is clicked through to its end.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1400x1100x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
export DISPLAY=:$display
echo "\$ ${commands[0]}"
start=$(date +%s)
as_root 0 DISPLAY=:$display >"$work/first.log" 2>&1 &
first=$!
wid=""
while kill -0 $first 2>/dev/null && [ -z "$wid" ]; do
  sleep 2
  wid=$(xdotool search --name '^KORVIDA-Z$' 2>/dev/null | head -n 1)
done
first_seconds=$(($(date +%s) - start))
if [ -n "$wid" ]; then
  scale=$(($(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^WIDTH=//p') / 640))
  click() { xdotool mousemove --window "$wid" $(($1 * scale)) $(($2 * scale)) click 1; sleep 0.6; }
  sleep 3; click 320 300                            # the title
  xdotool key --window "$wid" Return; sleep 0.6     # the project name: NOBODY
  click 289 259; click 40 18; click 289 259         # create it; EXIT, OK
  sleep 1.5; click 320 300                          # the farewell
  for _ in $(seq 100); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
  kill -0 $first 2>/dev/null && { fail "the window did not end after EXIT"; kill $first; }
fi
wait $first
rc=$?
if [ -z "$wid" ] || [ $rc -ne 0 ]; then
  tail -20 "$work/first.log"; fail "'${commands[0]}' ended with $rc${wid:- before a window opened}"
fi
[ -d "$root$clone/NOBODY" ] || fail "'${commands[0]}' did not make the project NOBODY where it started"
echo "  the window opened after $first_seconds s (the packages and the build), and ended cleanly"

# 3. The second command passes every test.
echo "\$ ${commands[1]}"
start=$(date +%s)
if ! as_root 1 >"$work/second.log" 2>&1; then
  grep -E 'tests passed|Failed|\*\*\*' "$work/second.log" | tail -30
  tail -5 "$work/second.log"; fail "'${commands[1]}' failed"
fi
echo "  took $(($(date +%s) - start)) s: $(grep -E 'tests passed' "$work/second.log" | tail -1)"

if [ $failures -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "a fresh Debian machine runs the README's two commands"
