#!/usr/bin/env bash
# Keeps the floors of the house where they are:
#   check-boundary.sh [SOURCE_DIR]
# - each folder has a rank and includes only from its own rank or a lower one;
# - no two folders include each other, at any rank (the folders' includes
#   make no loop), and no modules (a .h/.cpp pair) do, inside a folder or
#   across;
# - platform/'s rooms stand in their order: text; screen and files; print;
#   headless; desktop and browser; the root's headers (what the program
#   calls, what a backend feeds in) serve every room, and its sources (the
#   shared driver, the command line) may include every room;
# - the model (simulation/) stands on nothing of ours but itself;
# - only ui/'s doors include platform/ headers;
# - SDL, cairo, libmodbus and sockets appear only in platform/desktop/,
#   Emscripten only in platform/browser/;
# - platform/ knows no rule of the project files or the file commands.
# Tests, benchmarks, fuzz targets and build tools stand outside the house.
set -u
cd "${1:-.}" || exit 2

declare -A rank=(
  [platform]=1
  [ui]=2
  [config]=3 [simulation]=3
  [datalogger]=4 [panels]=4 [archive]=4 [analysis]=4 [assignment]=4
  [app]=5
  [python]=6
)
# platform/'s rooms; "." is the root.
declare -A room=(
  [text]=1
  [screen]=2 [files]=2
  [print]=3
  [headless]=4
  [desktop]=5 [browser]=5
)
# Module loops still to go: "a b" lets a and b include each other.
allowed_loops=(
  "analysis/closed_loop analysis/step_response"
)
fail=0
report() {  # heading, lines
  [ -n "$2" ] || return 0
  echo "$1"
  printf '%s\n' "${2%$'\n'}"
  fail=1
}

folders=("${!rank[@]}")
sources() { find "${folders[@]}" -name '*.h' -o -name '*.cpp' 2>/dev/null | sort; }

# One line per include of ours: "file included-path".
includes=$(sources | xargs grep -n -E '^ *# *include *"[a-z_]+/' 2>/dev/null |
  sed -E 's/^([^:]+):[0-9]+: *# *include *"([^"]+)".*/\1 \2/')

module() { echo "${1%.*}"; }  # a .h/.cpp pair is one module
is_allowed_loop() {
  local pair
  for pair in "${allowed_loops[@]}"; do
    [[ " $pair " == *" $1 "* && " $pair " == *" $2 "* ]] && return 0
  done
  return 1
}

upward="" unranked="" folder_edges="" module_edges="" rooms="" doors=""
while read -r file included; do
  [ -n "$file" ] || continue
  from=${file%%/*}
  to=${included%%/*}
  if [ -z "${rank[$to]+x}" ]; then
    unranked+="$file includes $included: $to/ has no rank"$'\n'
    continue
  fi
  mf=$(module "$file") mt=$(module "$included")
  if [ "$mf" != "$mt" ] && ! is_allowed_loop "$mf" "$mt"; then
    # Across platform/'s rooms their order stands for the module order.
    if [ "$from" != platform ] || [ "$(dirname "$file")" = "$(dirname "$included")" ]; then
      module_edges+="$mf $mt"$'\n'
    fi
  fi
  if [ "$from" != "$to" ]; then
    folder_edges+="$from $to"$'\n'
    if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
      upward+="$file (rank ${rank[$from]}) includes $included (rank ${rank[$to]})"$'\n'
    fi
    if [ "$to" = platform ] && [ "$from" != ui ]; then
      doors+="$file includes $included"$'\n'
    fi
  fi
  if [ "$from" = platform ] && [ "$to" = platform ]; then
    rf=${file#platform/} rt=${included#platform/}
    [[ $rf == */* ]] && rf=${rf%%/*} || rf=.
    [[ $rt == */* ]] && rt=${rt%%/*} || rt=.
    if [ "$rf" != . ] && [ "$rt" != . ] && [ "$rf" != "$rt" ] &&
      { [ -z "${room[$rf]+x}" ] || [ -z "${room[$rt]+x}" ] || [ "${room[$rt]}" -ge "${room[$rf]}" ]; }; then
      rooms+="$file includes $included"$'\n'
    fi
  fi
done <<<"$includes"

report "includes of folders without a rank:" "$unranked"
report "includes against the folder ranks:" "$upward"
# tsort names the members of a loop on standard error.
report "folders include each other in a loop:" "$(printf '%s' "$folder_edges" | tsort 2>&1 >/dev/null)"
report "modules include each other in a loop:" "$(printf '%s' "$module_edges" | tsort 2>&1 >/dev/null)"
report "platform/'s rooms against their order (text; screen, files; print; headless; desktop, browser):" "$rooms"
report "platform/ header included outside ui/'s doors:" "$doors"

report "simulation/ includes a header outside simulation/:" \
  "$(grep -rn -E '# *include *"[a-z_]+/' simulation 2>/dev/null | grep -v '# *include *"simulation/')"
report "SDL, cairo, libmodbus or sockets outside platform/desktop/:" \
  "$(sources | grep -v '^platform/desktop/' | xargs grep -n -E \
    '# *include *<(SDL|cairo|modbus|sys/socket\.h|netinet/|netdb\.h|arpa/)' 2>/dev/null)"
report "Emscripten outside platform/browser/:" \
  "$(sources | grep -v '^platform/browser/' | xargs grep -n -E '__EMSCRIPTEN__|# *include *<emscripten' 2>/dev/null)"
# What the code says, not its comments: a file name's extension or a file
# command's option written into platform/.
report "a project-file or file-command rule in platform/:" \
  "$(find platform -name '*.h' -o -name '*.cpp' | xargs grep -n -i -E '"[^"]*(\.kdz|--analyse|--export-csv|--info\b|--step\b)' 2>/dev/null)"

if [ $fail -eq 0 ]; then echo "folder ranks and the platform boundary hold"; fi
exit $fail
