#!/usr/bin/env bash
# The installed program, as a package or `make install` lays it out:
#   install-test.sh <build-dir> <source-dir>
# - a staged install (DESTDIR, prefix /usr) holds exactly the expected files;
# - the installed program, started headless from elsewhere, draws the same
#   title screens as the build folder's, names neither the source nor the
#   build folder, and writes nothing outside the directory it started in;
# - the example colour file gives the default colours;
# - the desktop entry validates, and both its actions start the program in a
#   folder of its own under the documents folder, the second in Swedish;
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
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "FAIL: the staged install"; exit 1
fi

# 1. Exactly these files, and every example the source tree has.
{
  printf '%s\n' usr/bin/korvidaz usr/libexec/korvidaz/korvidaz-from-menu \
    usr/share/applications/korvidaz.desktop \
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
    for f in "$build"/python/korvidaz/*.py "$build"/python/korvidaz/*.pyi \
      "$build"/python/korvidaz/py.typed "$build"/python/korvidaz/*.so; do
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
# An install strips what it installs, whatever the build folder keeps.
for binary in "$root"/usr/bin/korvidaz "$root"/usr/lib/python3/dist-packages/korvidaz/*.so; do
  [ -e "$binary" ] || continue
  readelf -SW "$binary" | grep -qE ' \.(debug_[a-z]+|symtab) ' && fail "${binary#$root/} is not stripped"
done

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

# 3. The desktop entry: valid, and both its Exec lines start the menu's
# launcher (run in section 5), the second with /S.
desktop=$root/usr/share/applications/korvidaz.desktop
if ! desktop-file-validate "$desktop"; then fail "desktop-file-validate"; fi
grep -qx 'Icon=korvidaz' "$desktop" || fail "the desktop entry names another icon"
launcher=/usr/libexec/korvidaz/korvidaz-from-menu
[ "$(grep '^Exec=' "$desktop")" = "$(printf 'Exec="%s"\nExec="%s" /S' $launcher $launcher)" ] ||
  fail "the desktop entry's Exec lines: $(grep '^Exec=' "$desktop")"
grep -q "^exec '/usr/bin/korvidaz' \"\$@\"$" "$root$launcher" || fail "the launcher does not start /usr/bin/korvidaz"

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

# Started from the menu, the program starts in a folder of its own under the
# documents folder, which the user-dirs file names, made when missing; its
# project and the files it writes land there, not in the top of HOME.
mapfile -t menu < <(sed -n 's/^Exec=//p' "$prefix/share/applications/korvidaz.desktop")
printf 'wait 2\nclick 320 300\nkey enter\nwait 2\nclick 289 259\nwait 2\nstate state.json\nquit\n' >"$work/menu.kzs"
menu_case() {  # name, Exec line (0 English, 1 Swedish), where it must start (under
               # HOME), what HOME's top holds after, set-up run in HOME, VAR=VALUE...
  local name=$1 index=$2 start=$3 top=$4 setup=$5 home=$work/menu/$1
  shift 5
  mkdir -p "$home" && (cd "$home" && eval "$setup")
  start=$home${start:+/$start}
  local -a words
  eval "words=(${menu[$index]})"  # as a launcher splits it: its quoting is the shell's
  (cd / && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$home" "$@" \
    "${words[@]}" --headless --script "$work/menu.kzs" >/dev/null) || fail "menu, $name: ended with $?"
  grep -qF "\"StartDirectory\": \"$start\"" "$start/state.json" 2>/dev/null ||
    fail "menu, $name: did not start in $start"
  [ -d "$start/NOBODY" ] || fail "menu, $name: no project NOBODY in $start"
  grep -q "\"Language\": *\"$([ "$index" -eq 0 ] && echo English || echo Swedish)\"" "$start/state.json" 2>/dev/null ||
    fail "menu, $name: wrong language"
  [ "$(ls -A "$home" | tr '\n' ' ')" = "$top" ] || fail "menu, $name: HOME holds $(ls -A "$home" | tr '\n' ' ')"
}
menu_case no-user-dirs 0 Documents/KORVIDA-Z "Documents " ""
menu_case swedish 1 Documents/KORVIDA-Z "Documents " ""
menu_case user-dirs 0 Dokument/KORVIDA-Z ".config Dokument " \
  'mkdir .config && echo "XDG_DOCUMENTS_DIR=\"\$HOME/Dokument\"" >.config/user-dirs.dirs'
menu_case config-home 0 Skola/Reglerteknik/KORVIDA-Z "Skola cfg " \
  "mkdir cfg && echo 'XDG_DOCUMENTS_DIR=\"$work/menu/config-home/Skola/Reglerteknik\"' >cfg/user-dirs.dirs" \
  XDG_CONFIG_HOME="$work/menu/config-home/cfg"
menu_case environment 0 Papers/KORVIDA-Z "Papers " "" XDG_DOCUMENTS_DIR="$work/menu/environment/Papers"
menu_case folder-kept 0 Documents/KORVIDA-Z "Documents " \
  'mkdir -p Documents/KORVIDA-Z/NOBODY && echo kept >Documents/KORVIDA-Z/NOBODY/notes.txt'
[ "$(cat "$work/menu/folder-kept/Documents/KORVIDA-Z/NOBODY/notes.txt" 2>/dev/null)" = kept ] ||
  fail "menu, folder-kept: the project's file is gone"
menu_case cannot-make 0 "" "Documents NOBODY state.json " 'echo "a file" >Documents'
[ "$(wc -l <"$list")" -eq "$(wc -l <"$work/expected")" ] || fail "the install list is incomplete"
cmake -DMANIFEST="$list" -P "$source/cmake/uninstall.cmake" >"$work/uninstall.log" 2>&1 ||
  fail "the uninstall: $(cat "$work/uninstall.log")"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left: $left"
for dir in share/doc/korvidaz libexec/korvidaz; do
  [ ! -e "$prefix/$dir" ] || fail "the uninstall left $dir"
done
[ -d "$prefix/bin" ] || fail "the uninstall removed the shared bin directory"

if [ $failures -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "the installed tree holds"
