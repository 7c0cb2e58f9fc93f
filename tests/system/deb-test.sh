#!/usr/bin/env bash
# The Debian package, as a lab administrator meets it (make test-deb):
#   deb-test.sh <build-dir> <source-dir>
# - lintian finds no error or warning but the accepted ones
#   (packaging/lintian-accepted.txt, each with its reason);
# - the packaged program is stripped and hardened as dpkg-buildflags asks:
#   PIE, relro, BIND_NOW, the stack protector and the fortified C library calls;
# - in a throwaway Debian root (debootstrap, minbase) `apt-get install
#   ./korvidaz_*.deb` brings its dependencies, the program runs headless and
#   draws the build folder's title screen, and a purge leaves the root as it
#   was before the package came.
# A step the machine cannot do (no root, no chroot, no mirror) is skipped with
# a line saying why. The pristine root is kept in the build folder, so only
# the first run waits for debootstrap.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; }
finish() {
  if [ $failures -ne 0 ]; then echo "$failures failed"; exit 1; fi
  echo "the Debian package holds"; exit 0
}

debs=("$build"/deb/korvidaz_*.deb)
deb=${debs[-1]}
[ -f "$deb" ] || { echo "FAIL: no package in $build/deb (make deb)"; exit 1; }
echo "package: $deb"

# 1. lintian: every error and warning must be an accepted one.
accepted=$source/packaging/lintian-accepted.txt
if command -v lintian >/dev/null; then
  lintian --allow-root --display-info --pedantic "$deb" >"$build/lintian.txt" 2>&1
  grep -E '^[EWIPX]: ' "$build/lintian.txt"
  while read -r severity _ tag _; do
    grep -qE "^${tag}( |$)" "$accepted" || fail "lintian $severity $tag is not in $accepted"
  done < <(grep -E '^[EW]: ' "$build/lintian.txt")
else
  skip "lintian is not installed (scripts/setup.sh deb installs it)"
fi

# 2. The hardening, read from the packaged program itself.
if command -v readelf >/dev/null; then
  unpacked=$(mktemp -d)
  dpkg-deb -x "$deb" "$unpacked"
  program=$unpacked/usr/bin/korvidaz
  readelf -h "$program" | grep -qE 'Type: +DYN' || fail "the packaged program is not PIE"
  readelf -SW "$program" | grep -qE ' \.(debug_[a-z]+|symtab) ' && fail "the packaged program is not stripped"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "the packaged program has no relro"
  readelf -dW "$program" | grep -qE 'BIND_NOW|FLAGS_1.* NOW' ||
    fail "the packaged program is not linked with BIND_NOW"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "the packaged program has no stack protector"
  grep -qE '__[a-z]+_chk(@| )' <<<"$symbols" ||
    fail "the packaged program calls no fortified C library function"
  # The Python module is the same core library, built the same way.
  for module in "$unpacked"/usr/lib/python3/dist-packages/korvidaz/*.so; do
    [ -e "$module" ] || continue
    readelf -lW "$module" | grep -q GNU_RELRO || fail "the Python module has no relro"
    readelf -dW "$module" | grep -qE 'BIND_NOW|FLAGS_1.* NOW' ||
      fail "the Python module is not linked with BIND_NOW"
    readelf --dyn-syms -W "$module" | grep -q '__stack_chk_fail' ||
      fail "the Python module has no stack protector"
  done
  rm -rf "$unpacked"
else
  skip "readelf is not installed (binutils)"
fi

# 3. The throwaway root.
. "$source/tests/support/debian-root.sh"
work=$(mktemp -d)
root=$work/root
trap 'debian_root_release "$root" && rm -rf "$work"' EXIT
debian_root "$build" "$root" || { skip "$debian_root_skipped"; finish; }
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C "$@"; }

# The dependencies first, so that what the package itself adds and leaves
# behind can be told apart from them.
depends=$(dpkg-deb -f "$deb" Depends | sed -e 's/([^)]*)//g' -e 's/,/ /g')
in_root apt-get install -y -qq --no-install-recommends $depends >"$work/apt.log" 2>&1 ||
  { tail -5 "$work/apt.log"; fail "installing the dependencies: $depends"; finish; }
snapshot() {  # every path of the root with its type and size, but apt's and dpkg's records
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./var/lib/dpkg \
    -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o \
    -printf '%y %s %p\n' | sort)
}
snapshot >"$work/before"
echo "dependencies in place: $depends"

cp "$deb" "$root/tmp/"
if ! in_root apt-get install -y -qq "/tmp/${deb##*/}" >"$work/apt.log" 2>&1; then
  tail -5 "$work/apt.log"; fail "apt-get install ./${deb##*/}"; finish
fi
printf 'wait 2\nshot title.png\nquit\n' >"$root/tmp/title.kzs"
mkdir -p "$root/tmp/run"
if in_root sh -c 'cd /tmp/run && korvidaz --headless --script /tmp/title.kzs' >"$work/run.log" 2>&1; then
  mkdir -p "$work/built"
  (cd "$work/built" && "$build/korvidaz" --headless --script "$root/tmp/title.kzs" >/dev/null)
  cmp -s "$root/tmp/run/title.png" "$work/built/title.png" ||
    fail "the packaged program's title screen differs from the build folder's"
else
  cat "$work/run.log"; fail "the packaged program did not run headless"
fi
# As a user would, bytecode and all: the purge must take that away too.
in_root python3 -c 'import korvidaz; korvidaz.Simulation().step(10)' >"$work/python.log" 2>&1 ||
  { cat "$work/python.log"; fail "python3 -c 'import korvidaz' after the install"; }
[ -x "$root/usr/bin/korvidaz" ] && man_page=$(in_root sh -c 'ls /usr/share/man/man1/korvidaz.1.gz' 2>&1)
[ -n "${man_page:-}" ] || fail "the package did not install its man page"

echo "installed and ran headless: $(in_root dpkg-query -W korvidaz)"
in_root apt-get purge -y -qq korvidaz >"$work/apt.log" 2>&1 || { tail -5 "$work/apt.log"; fail "apt-get purge korvidaz"; }
snapshot >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/diff"; then
  cat "$work/diff"; fail "the purge left the root changed (- before install, + after purge)"
fi
in_root dpkg -s korvidaz >/dev/null 2>&1 && fail "dpkg still knows korvidaz after the purge"
finish
