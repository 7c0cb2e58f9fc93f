#!/usr/bin/env bash
# Runs a command with a display: the desktop's when there is one, otherwise a
# virtual one (Xvfb through xvfb-run), so window benchmarks and checks work on
# a machine without a screen. Without either the command runs as it is.
#   scripts/with-display.sh COMMAND [ARGS...]
set -u
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1400x1100x24" "$@"
