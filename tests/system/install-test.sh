#!/usr/bin/env bash
# The installed program, as a package or `make install` lays it out:
#   install-test.sh <build-dir> <source-dir>
# - a staged install (DESTDIR, prefix /usr) holds exactly the expected files;
# - the installed program, started headless from elsewhere, draws the same
#   title screens as the build folder's, names neither the source nor the
#   build folder, and writes nothing outside the directory it started in;
# - the example colour file gives the default colours;
# - the desktop entry validates, and both its actions start the program in
#   the home directory, the second in Swedish;
# - the man page renders without warnings; the icons have their sizes;
# - an install into a prefix (as PREFIX=$HOME/.local) uninstalls cleanly.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

root=$work/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "FAIL: the staged install"; exit 1
fi

# 1. Exactly these files, and every example the source tree has.
{
  printf '%s\n' usr/bin/korvidaz usr/share/applications/korvidaz.desktop \
    usr/share/man/man1/korvidaz.1.gz usr/share/doc/korvidaz/copyright \
    usr/share/doc/korvidaz/changelog.gz usr/share/doc/korvidaz/headless.md.gz \
    usr/share/doc/korvidaz/modbus.md.gz
  for size in 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x${size}/apps/korvidaz.png"; done
  for f in "$source"/examples/*; do
    [ -f "$f" ] && echo "usr/share/doc/korvidaz/examples/${f##*/}"
  done
  for f in "$source"/examples/assignments/*.toml; do
    echo "usr/share/doc/korvidaz/examples/assignments/${f##*/}"
  done
  if [ -d "$build/python/korvidaz" ]; then
    for f in "$build"/python/korvidaz/*.py "$build"/python/korvidaz/*.so; do
      echo "usr/lib/python3/dist-packages/korvidaz/${f##*/}"
    done
    for f in "$source"/examples/notebooks/*.ipynb; do
      echo "usr/share/doc/korvidaz/examples/notebooks/${f##*/}"
    done
  fi
} | sort >"$work/expected"
(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed"; then fail "the installed files differ (- expected, + installed)"; fi
[ -x "$root/usr/bin/korvidaz" ] || fail "usr/bin/korvidaz is not executable"

# The installed Python module imports, from its own directory alone.
if [ -d "$build/python/korvidaz" ]; then
  (cd "$work" && PYTHONPATH=$root/usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -c 'import korvidaz, sys; assert korvidaz.__file__.startswith(sys.argv[1]); korvidaz.Simulation().step(10)' \
    "$root/") || fail "the installed Python module does not import"
fi

# 2. The installed program runs like the build folder's, from anywhere.
program=$root/usr/bin/korvidaz
# A sanitizer build keeps its source file names in the instrumentation's own
# data, for its reports; the runs below show that it needs neither folder.
if ! grep -q '^KORVIDAZ_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  for path in "$source" "$build"; do
    if grep -qF "$path" "$program"; then fail "the installed program names $path"; fi
  done
fi
printf 'clock 12:00\nwait 2\nshot title.png\nclick 320 300\nwait 2\nshot first.png\nquit\n' >"$work/shots.kzs"
run() {  # run <dir> <program> <args...>: headless in an empty <dir>, HOME elsewhere
  local dir=$1 binary=$2; shift 2
  mkdir -p "$dir" "$work/home"
  (cd "$dir" && HOME=$work/home "$binary" "$@" --headless --script "$work/shots.kzs" >/dev/null) ||
    fail "$binary $* in $dir ended with $?"
}
(cd "$root" && find . | sort) >"$work/root-before"
for args in "" "/S --ega"; do
  name=${args:-english}; name=${name// /}; name=${name//\//}
  run "$work/built-$name" "$build/korvidaz" $args
  run "$work/installed-$name" "$program" $args
  for shot in title.png first.png; do
    cmp -s "$work/built-$name/$shot" "$work/installed-$name/$shot" ||
      fail "$shot ($args) differs between the build folder and the installed program"
  done
  left=$(cd "$work/installed-$name" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "first.png title.png " ] || fail "the run ($args) left: $left"
done
(cd "$root" && find . | sort) >"$work/root-after"
cmp -s "$work/root-before" "$work/root-after" || fail "running the program changed the installed tree"
[ -z "$(ls -A "$work/home")" ] || fail "running the program wrote into HOME: $(ls -A "$work/home")"

# The example colour file is read without a complaint, as the defaults.
mkdir -p "$work/colours" "$work/defaults"
cp "$root/usr/share/doc/korvidaz/examples/korvidaz.cfg" "$work/colours/"
printf 'state state.json\nquit\n' >"$work/state-now.kzs"
for dir in colours defaults; do
  (cd "$work/$dir" && "$program" --headless --script "$work/state-now.kzs" >out.txt)
  grep -o '"ColourTable": *\[[^]]*\]' "$work/$dir/state.json" >"$work/$dir.table"
done
grep -q "korvidaz.cfg" "$work/colours/out.txt" && fail "the example colour file: $(cat "$work/colours/out.txt")"
cmp -s "$work/colours.table" "$work/defaults.table" || fail "the example colour file is not the defaults"

# 3. The desktop entry: valid, and each Exec line starts the program in HOME.
desktop=$root/usr/share/applications/korvidaz.desktop
if ! desktop-file-validate "$desktop"; then fail "desktop-file-validate"; fi
grep -qx 'Icon=korvidaz' "$desktop" || fail "the desktop entry names another icon"
n=0
while IFS= read -r exec; do
  n=$((n + 1))
  # sh -c "COMMAND": the command as the launcher hands it to sh, aimed at the
  # staged program with a script that records the state where it runs.
  command=${exec#Exec=sh -c \"}; command=${command%\"}
  command=${command//\/usr\/bin\/korvidaz/$program}
  mkdir -p "$work/menu-home$n"
  printf 'wait 2\nstate state.json\nquit\n' >"$work/state.kzs"
  (cd "$work" && HOME=$work/menu-home$n sh -c "$command --headless --script $work/state.kzs" >/dev/null) ||
    fail "$exec ended with $?"
  [ -f "$work/menu-home$n/state.json" ] || fail "$exec did not start in the home directory"
  grep -q "\"Language\": *\"$([ $n -eq 1 ] && echo English || echo Swedish)\"" \
    "$work/menu-home$n/state.json" 2>/dev/null || fail "$exec: wrong language"
done < <(grep '^Exec=' "$desktop")
[ $n -eq 2 ] || fail "the desktop entry has $n Exec lines, not 2"

# 4. The man page renders without a warning; the icons have their sizes.
page=$root/usr/share/man/man1/korvidaz.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt")
[ -z "$warnings" ] || fail "man --warnings: $warnings"
for heading in SYNOPSIS OPTIONS "HEADLESS MODE" FILES "EXIT STATUS"; do
  grep -q "^$heading" "$work/man.txt" || fail "the man page has no $heading"
done
for size in 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/korvidaz.png
  got=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
  side="0 0 $((size >> 8)) $((size & 255))"
  [ "$got" = "$side $side" ] || fail "$icon is not $size x $size ($got)"
done

# 5. An install into a prefix of one's own, then the uninstall.
prefix=$work/prefix
list=$work/installed-files.txt
cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DKORVIDAZ_INSTALLED_LIST="$list" \
  -P "$build/cmake_install.cmake" >"$work/prefix.log" 2>&1 || fail "the install into $prefix"
grep -q "Exec=sh -c \"cd && exec '$prefix/bin/korvidaz'\"" "$prefix/share/applications/korvidaz.desktop" ||
  fail "the desktop entry does not name $prefix/bin/korvidaz"
[ "$(wc -l <"$list")" -eq "$(wc -l <"$work/expected")" ] || fail "the install list is incomplete"
cmake -DMANIFEST="$list" -P "$source/cmake/uninstall.cmake" >"$work/uninstall.log" 2>&1 ||
  fail "the uninstall: $(cat "$work/uninstall.log")"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left: $left"
[ ! -e "$prefix/share/doc/korvidaz" ] || fail "the uninstall left share/doc/korvidaz"
[ -d "$prefix/bin" ] || fail "the uninstall removed the shared bin directory"

if [ $failures -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "the installed tree holds"
