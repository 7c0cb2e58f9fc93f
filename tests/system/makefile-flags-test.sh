#!/usr/bin/env bash
# The Makefile's configure step against the flags a build folder remembers:
#   makefile-flags-test.sh <source-dir>
# make -n only prints what it would run (the stamp's .new copy it writes is
# left in a throwaway folder).
set -u
# Run from make (make test), the outer make's flags and variables must not reach
# the make under test.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES CMAKE_FLAGS BUILD SETUP
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
failures=0
would_configure() {  # CMAKE_FLAGS...: prints yes when make would run CMake
  make -s -C "$source" -n configure BUILD="$build" CMAKE_FLAGS="$*" 2>&1 |
    grep -q "^cmake -S \. -B $build $*\$" && echo yes || echo no
}
check() {  # what, expected, actual
  [ "$2" = "$3" ] || { echo "FAIL: $1: expected $2, got $3"; failures=$((failures + 1)); }
}
check "a new folder" yes "$(would_configure -DKORVIDAZ_WERROR=ON)"
mkdir -p "$build" && echo "-DKORVIDAZ_WERROR=ON" >"$build/cmake-flags"
check "the same flags again" no "$(would_configure -DKORVIDAZ_WERROR=ON)"
check "other flags" yes "$(would_configure -DKORVIDAZ_WERROR=ON -DKORVIDAZ_FUZZ=OFF)"
check "the flags dropped" yes "$(would_configure)"
make -s -C "$source" -n configure BUILD="$build" 2>&1 | grep -q "^rm -f $build/cmake-flags $build/CMakeCache.txt\$" ||
  { echo "FAIL: other flags do not start from an empty cache"; failures=$((failures + 1)); }
# SETUP=no: every target that installs packages leaves it out.
for target in test deb fuzz web; do
  make -s -C "$source" -n "$target" BUILD="$build" 2>&1 | grep -q "^scripts/setup.sh" ||
    { echo "FAIL: make $target does not install what is missing"; failures=$((failures + 1)); }
  ! make -s -C "$source" -n "$target" BUILD="$build" SETUP=no 2>&1 | grep -q "setup.sh" ||
    { echo "FAIL: make $target SETUP=no installs packages"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "a changed CMAKE_FLAGS reaches CMake; SETUP=no installs nothing"
exit $((failures != 0))
