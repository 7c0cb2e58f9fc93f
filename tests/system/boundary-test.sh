#!/usr/bin/env bash
# The boundary check against one planted fault of each of its rules, each in a
# fresh copy of the sources: the copy as it is passes, every planted one fails
# with the rule's heading.
#   boundary-test.sh <source-dir>
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The sources the check reads, copied once; each case starts from this.
clean=$work/clean
mkdir -p "$clean"
(cd "$source" && git ls-files 2>/dev/null || find . -type f) | grep -E '\.(h|cpp)$' |
  (cd "$source" && xargs cp --parents -t "$clean")

plant() {  # file, line: the line added at the file's end
  printf '%s\n' "$2" >>"$1"
}

# name | file to plant in | the line | a heading the check must print
cases=(
  "an include upward|simulation/plant.cpp|#include \"app/program.h\"|simulation/ includes a header outside"
  "a rank broken|ui/controls.cpp|#include \"panels/faceplate.h\"|against the folder ranks"
  "a folder without a rank|app/main.cpp|#include \"nowhere/thing.h\"|folders without a rank"
  "two folders of one rank|analysis/recording.cpp|#include \"datalogger/plotter.h\"|folders include each other in a loop"
  "a loop inside a folder|app/screens.cpp|#include \"app/program.h\"|modules include each other in a loop"
  "a room below a room above it|platform/text/cp437.cpp|#include \"platform/screen/graphics.h\"|rooms against their order"
  "platform/ past the doors|datalogger/logger.cpp|#include \"platform/screen/graphics.h\"|outside ui/'s doors"
  "python/ past the doors|python/core_state.cpp|#include \"platform/files/write_file.h\"|outside ui/'s doors"
  "SDL outside the desktop|ui/controls.cpp|#include <SDL.h>|outside platform/desktop/"
  "sockets outside the desktop|platform/headless/headless.cpp|#include <sys/socket.h>|outside platform/desktop/"
  "Emscripten outside the browser|analysis/closed_loop.cpp|#if defined(__EMSCRIPTEN__)|Emscripten outside"
  "a project file's rule in platform/|platform/files/directory.cpp|static const char kExt[] = \".KDZ\";|rule in platform/"
  "a file command in platform/|platform/options.cpp|static const char kOption[] = \"--analyse\";|rule in platform/"
)

out=$("$source/scripts/check-boundary.sh" "$clean" 2>&1) ||
  { echo "FAIL: the sources as they are: $out"; failures=$((failures + 1)); }

for c in "${cases[@]}"; do
  IFS='|' read -r name file line heading <<<"$c"
  copy=$work/case
  rm -rf "$copy" && cp -r "$clean" "$copy"
  if [ ! -f "$copy/$file" ]; then
    echo "FAIL: $name: $file is gone; the case needs another file"; failures=$((failures + 1))
    continue
  fi
  plant "$copy/$file" "$line"
  if out=$("$source/scripts/check-boundary.sh" "$copy" 2>&1); then
    echo "FAIL: $name: the check passed"; failures=$((failures + 1))
  elif [[ $out != *"$heading"* ]]; then
    echo "FAIL: $name: no \"$heading\" in:"; echo "$out"; failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "the boundary check fails on each of ${#cases[@]} planted faults"
exit $((failures != 0))
