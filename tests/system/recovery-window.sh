#!/usr/bin/env bash
# The recovery file from the real window under a virtual display, where the
# loop runs at its own pace (100/3 passes a second) and the minute is the
# wall clock's: the title's click, NOBODY created, LOGGER, the tape's RUN.
#   close:  a few seconds of recording, then the window's close button (the
#           window manager's WM_DELETE_WINDOW): exit code 0, the recovery
#           file's path as the last line of standard output.
#   killed: more than the recovery interval of recording (shortened to 2 s
#           through KORVIDAZ_RECOVERY_SECONDS, as a minute would make the test
#           wait a minute), then kill -9: a recovery file written no longer
#           than an interval before.
#   notkept: a file size limit below a project file, then the close button:
#           the window stays with "Recording NOT kept" until its OK, then
#           exit code 3 and no AUTO file anywhere.
# Otherwise a headless run then GETs the file and holds the same samples.
#   tests/system/recovery-window.sh close|killed|notkept KORVIDAZ
set -u
mode=$1
bin=$2
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "skipped: no xvfb-run or xdotool"; exit 0; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
preload=""
if ldd "$bin" | grep -q libasan; then  # as in window-smoke.sh
  preload=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
export KORVIDAZ_PRELOAD=$preload
export KORVIDAZ_RECOVERY_SECONDS=2

# Asks the window to close as a window manager would: the close button.
cat > "$dir/close.py" <<'CLOSE'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
CLOSE

cat > "$dir/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
mode=$1; bin=$2; cd "$3"
# 40 KiB: no project file fits.
[ "$mode" = notkept ] && ulimit -f 40
${KORVIDAZ_PRELOAD:+env LD_PRELOAD=$KORVIDAZ_PRELOAD} "$bin" --scale 1 >out.txt 2>err.txt &
pid=$!
wid=$(timeout 20 xdotool search --sync --name '^KORVIDA-Z$' | head -n 1)
[ -n "$wid" ] || { echo "no window"; kill $pid; exit 1; }
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.6; }
sleep 3        # the title's animation
click 320 300  # the title
xdotool key --window "$wid" Return; sleep 0.6  # the project name: NOBODY
click 289 259  # create the directory
click 436 18   # LOGGER: the tape panel
click 60 412   # its RUN
if [ "$mode" = close ]; then
  sleep 3
  python3 close.py "$wid"
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "still running after the close"; kill -9 $pid; exit 1; fi
  wait $pid || { echo "closed window: exit $?"; exit 1; }
  expected="$PWD/NOBODY/AUTO1.KDZ"
  last=$(tail -n 1 out.txt)
  [ "$last" = "$expected" ] || { echo "standard output ends with '$last', not $expected"; exit 1; }
elif [ "$mode" = notkept ]; then
  sleep 2
  python3 close.py "$wid"
  sleep 2
  kill -0 $pid 2>/dev/null || { echo "the window closed without a word"; exit 1; }
  [ -n "${KORVIDAZ_SHOT:-}" ] && import -window "$wid" "$KORVIDAZ_SHOT"
  click 324 259  # the message's OK
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "still running after OK"; kill -9 $pid; exit 1; fi
  wait $pid
  code=$?
  [ $code = 3 ] || { echo "a recording not kept: exit $code, not 3"; exit 1; }
  ! ls NOBODY/AUTO* AUTO* 2>/dev/null || { echo "an AUTO file was left"; exit 1; }
  exit 0
else
  sleep 5
  kill -9 $pid
  killed=$(date +%s)
  wait $pid 2>/dev/null
  [ -f NOBODY/AUTO1.KDZ ] || { echo "no recovery file after $KORVIDAZ_RECOVERY_SECONDS s"; exit 1; }
  # Whole seconds on both sides: one more than the interval.
  age=$((killed - $(stat -c %Y NOBODY/AUTO1.KDZ)))
  [ $age -le $((KORVIDAZ_RECOVERY_SECONDS + 1)) ] || { echo "the recovery file is $age s old"; exit 1; }
fi
DRIVE
chmod +x "$dir/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$dir/drive.sh" "$mode" "$bin" "$dir" || {
  cat "$dir/out.txt" "$dir/err.txt" 2>/dev/null; exit 1; }
if [ "$mode" = notkept ]; then
  echo "a window run's recording that cannot be kept is said, and the exit code is 3"
  exit 0
fi

kept=$dir/NOBODY/AUTO1.KDZ
[ "$(stat -c %s "$kept")" = 48045 ] || { echo "$kept is no project file"; exit 1; }
# Samples in it: the tank level (channel 2) of the first sample is 1 % x 3.
level=$(od -An -t d2 -j $((45 + 6000)) -N 2 "$kept" | tr -d ' ')
[ "$level" = 3 ] || { echo "no recording in $kept (first level sample $level)"; exit 1; }

# GET in a headless run: the same samples.
cd "$dir" || exit 1
# The project NOBODY and its message, the message that a recording was kept
# there, GRAPH, ARCHIVE, GET, the name.
cat > get.kzs <<'GET'
clock 09:05
wait 2
click 320 200
wait 2
key enter
wait 2
click 324 259
wait 2
click 324 259
wait 2
click 594 18
wait 2
click 278 18
wait 2
click 151 319
wait 2
type AUTO1
key enter
wait 7
log got.bin
GET
"$bin" --headless --script get.kzs >get-out.txt 2>&1 || { echo "GET run failed"; cat get-out.txt; exit 1; }
if ! cmp -s got.bin <(tail -c 48000 "$kept"); then echo "GET does not give the recovery file's samples"; exit 1; fi
echo "recovery file of a window run ($mode) loaded with its samples"
