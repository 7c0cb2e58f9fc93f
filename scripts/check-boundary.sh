#!/usr/bin/env bash
# Keeps the floors of the house where they are. Each folder has a rank and
# includes only from folders of its own rank or a lower one; the folders of
# rank 4 include each other in no loop, and the includes between folders make
# no loop of modules (a .h/.cpp pair) either. The model (simulation/) stands
# on nothing of ours but itself, so it runs without a screen. Nothing above
# platform/ names SDL or cairo, and only ui/services.h reaches into platform/.
set -u
cd "${1:-.}" || exit 2

# rank of each folder: platform lowest, app highest.
declare -A rank=(
  [platform]=1
  [ui]=2
  [config]=3 [simulation]=3
  [datalogger]=4 [panels]=4 [archive]=4 [analysis]=4 [assignment]=4
  [app]=5
)
# Includes against the ranks that are still to go (ui/ reads the colour
# slots and the texts from config/).
allowed_upward=" ui>config "
fail=0

# One line per include of ours: "file included-path".
includes=$(for dir in "${!rank[@]}"; do
  grep -rn -E --include='*.h' --include='*.cpp' '^ *# *include *"[a-z_]+/' "$dir" 2>/dev/null
done | sed -E 's/^([^:]+):[0-9]+: *# *include *"([^"]+)".*/\1 \2/')

upward=""
folder_edges=""
module_edges=""
while read -r file included; do
  [ -n "$file" ] || continue
  from=${file%%/*}
  to=${included%%/*}
  if [ -z "${rank[$to]+x}" ]; then
    upward+="$file includes $included: $to/ has no rank"$'\n'
    continue
  fi
  [ "$from" = "$to" ] && continue
  module_edges+="${file%.*} ${included%.*}"$'\n'
  if [ "${rank[$to]}" -gt "${rank[$from]}" ] && [[ "$allowed_upward" != *" $from>$to "* ]]; then
    upward+="$file (rank ${rank[$from]}) includes $included (rank ${rank[$to]})"$'\n'
  elif [ "${rank[$from]}" -eq 4 ]; then
    folder_edges+="$from $to"$'\n'
  fi
done <<<"$includes"

if [ -n "$upward" ]; then
  echo "includes against the folder ranks:"; printf '%s' "$upward"; fail=1
fi
# tsort names the members of a loop on standard error.
loop=$(printf '%s' "$folder_edges" | tsort 2>&1 >/dev/null)
if [ -n "$loop" ]; then
  echo "rank-4 folders include each other in a loop:"; echo "$loop"; fail=1
fi
loop=$(printf '%s' "$module_edges" | tsort 2>&1 >/dev/null)
if [ -n "$loop" ]; then
  echo "modules include each other in a loop:"; echo "$loop"; fail=1
fi

model=$(grep -rn -E '#include *"[a-z_]+/' simulation 2>/dev/null | grep -v '#include *"simulation/')
if [ -n "$model" ]; then
  echo "simulation/ includes a header outside simulation/:"; echo "$model"; fail=1
fi
above=(analysis app simulation panels datalogger archive ui config)
sdl=$(grep -rn -E '#include *[<"](SDL|cairo)' "${above[@]}" 2>/dev/null)
if [ -n "$sdl" ]; then
  echo "SDL or cairo included outside platform/ and tests/:"; echo "$sdl"; fail=1
fi
plat=$(grep -rn -E '#include *"platform/' "${above[@]}" 2>/dev/null | grep -v '^ui/services\.h:')
if [ -n "$plat" ]; then
  echo "platform/ header included outside ui/services.h:"; echo "$plat"; fail=1
fi
if [ $fail -eq 0 ]; then echo "folder ranks and the platform boundary hold"; fi
exit $fail
