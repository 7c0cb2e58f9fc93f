#!/usr/bin/env bash
# Keeps the platform line where it is: nothing above platform/ names SDL or
# cairo, only ui/services.h reaches into platform/, and the model
# (simulation/) reaches up into none of the modules that show or store it.
set -u
cd "${1:-.}" || exit 2
dirs=(analysis control simulation panels logging archive ui config)
fail=0
sdl=$(grep -rn -E '#include *[<"](SDL|cairo)' "${dirs[@]}" 2>/dev/null)
if [ -n "$sdl" ]; then
  echo "SDL or cairo included outside platform/ and tests/:"; echo "$sdl"; fail=1
fi
plat=$(grep -rn -E '#include *"platform/' "${dirs[@]}" 2>/dev/null | grep -v '^ui/services\.h:')
if [ -n "$plat" ]; then
  echo "platform/ header included outside ui/services.h:"; echo "$plat"; fail=1
fi
up=$(grep -rn -E '#include *"(control|panels|logging|archive)/' simulation 2>/dev/null)
if [ -n "$up" ]; then
  echo "simulation/ includes a module above it:"; echo "$up"; fail=1
fi
if [ $fail -eq 0 ]; then echo "platform boundary holds"; fi
exit $fail
