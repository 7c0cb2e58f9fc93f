#!/usr/bin/env python3
"""The window in full screen on projector-sized displays, measured on the
X server's own screenshot.

For each display (a virtual X server of that size, with a window manager or
bare): the program starts in a window, Alt+Enter takes it to full screen,
and the screenshot must show the picture at the largest scale that fits,
aspect kept, centred; drawn sharp where the scale is whole (every pixel one
of the screen's colours) and sharp-bilinear where it is not (a pixel wholly
inside one screen pixel has that pixel's colour; only pixels on a border
between two are blends, of those two). Clicks sent where the picture shows
ABOUT open the about box: the picture is measured against the headless
program's shot of the same clicks.
Alt+Enter again gives the window back.

  window_projector.py PROGRAM
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
from browser_test import read_png  # noqa: E402  (the headless shots' PNG)

# (width, height, window manager, the picture's expected x, y, w, h)
DISPLAYS = [
    (1280, 800, "openbox", (107, 0, 1067, 800)),   # 1.67x, full height
    (1366, 768, None, (171, 0, 1024, 768)),        # bare: 1.6x by a window over it
    (1280, 960, "openbox", (0, 0, 1280, 960)),     # a whole 2x: nearest only
]
# The title's click, Enter for NOBODY, OK to its message, ABOUT near its
# left edge (a click a few pixels off misses it), and the about box.
CLICKS = [(320, 300), "Return", (324, 259), (10, 5)]
ABOUT_BOX = [(0, 0, 499, 10), (106, 190, 513, 308)]


class Failure(Exception):
    pass


def until(check, seconds=15):
    """check() until it passes (a slow machine, a sanitizer build), at most
    so many seconds; then its failure."""
    deadline = time.time() + seconds
    while True:
        try:
            return check()
        except Failure:
            if time.time() > deadline:
                raise
            time.sleep(0.5)


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, timeout=30, **kw)


def start_x(width, height):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                               "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def screenshot(env):
    shot = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                          env=env, capture_output=True, timeout=30)
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot.stdout)
    if shot.returncode != 0 or not match:
        raise Failure("import: " + shot.stderr.decode(errors="replace"))
    data = shot.stdout
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, data[match.end():]


def picture_box(width, height, pixels):
    """The bounding box of everything not black."""
    xs, ys = [], []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        lit = [x for x in range(width) if row[x * 3:x * 3 + 3] != b"\0\0\0"]
        if lit:
            xs += [lit[0], lit[-1]]
            ys.append(y)
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def check_drawing(label, width, pixels, box, truth, places):
    """Against the screen's true pixels (the headless shot of the same
    moment). Whole scale: every pixel its screen pixel's colour. Other
    scales: pixels wholly inside one screen pixel exact, blends only on the
    borders and between the two colours that meet there. Only within the
    places that hold still (not the live values); rows that straddle two
    screen rows are left out."""
    x0, y0, w, h = box
    screen_h = len(truth) // (640 * 3)
    sx, sy = w / 640, h / screen_h
    whole = abs(sx - round(sx)) < 1e-6
    exact = blended = 0
    for oy in range(y0, y0 + h):
        top, bottom = (oy - y0) / sy, (oy - y0 + 1) / sy
        if int(top) != int(bottom - 1e-9):
            continue
        row = pixels[oy * width * 3:(oy + 1) * width * 3]
        line = truth[int(top) * 640 * 3:(int(top) + 1) * 640 * 3]
        for ox in range(x0, x0 + w):
            first, last = int((ox - x0) / sx), min(639, int((ox - x0 + 1) / sx - 1e-9))
            if not any(x1 <= first and last <= x2 and y1 <= top <= y2 + 1
                       for x1, y1, x2, y2 in places):
                continue
            colour = row[ox * 3:ox * 3 + 3]
            a, b = line[first * 3:first * 3 + 3], line[last * 3:last * 3 + 3]
            if first == last or whole:
                if colour != a:
                    raise Failure("%s: the pixel at (%d, %d) inside screen pixel (%d, %d) is %s, "
                                  "not %s" % (label, ox, oy, first, int(top), colour.hex(), a.hex()))
                exact += 1
            elif colour not in (a, b):
                if any(not min(p, q) - 2 <= c <= max(p, q) + 2 for c, p, q in zip(colour, a, b)):
                    raise Failure("%s: the border pixel at (%d, %d) is %s, not between %s and %s"
                                  % (label, ox, oy, colour.hex(), a.hex(), b.hex()))
                blended += 1
    if whole and blended:
        raise Failure("%s: a whole scale drew %d blended pixels" % (label, blended))
    if not whole and blended == 0:
        raise Failure("%s: at %.3fx no border pixel is blended: nearest pixels, lines uneven"
                      % (label, sx))
    return exact, blended


def headless_shot(program, work):
    os.mkdir(os.path.join(work, "NOBODY"))
    script = os.path.join(work, "about.kzs")
    shot = os.path.join(work, "about.png")
    open(script, "w").write("wait 2\nclick 320 300\nwait 2\nkey enter\nwait 2\nclick 324 259\n"
                            "wait 4\nclick 10 5\nwait 4\nshot %s\nquit\n" % shot)
    done = run([program, "--headless", "--script", script], cwd=work)
    if done.returncode != 0:
        raise Failure("headless: " + done.stderr)
    return read_png(shot)


def one_display(program, work, width, height, manager, expected, about):
    label = "%dx%d %s" % (width, height, manager or "without a window manager")
    server, display = start_x(width, height)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    helpers = []
    try:
        if manager:
            helpers.append(subprocess.Popen([manager], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL))
            time.sleep(1)
        home = tempfile.mkdtemp(dir=work)
        os.mkdir(os.path.join(home, "NOBODY"))
        program_run = subprocess.Popen([program], cwd=home, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE)
        helpers.append(program_run)
        found = run(["xdotool", "search", "--sync", "--name", "^KORVIDA-Z$"], env=env)
        window = found.stdout.split()[0] if found.stdout.split() else None
        if not window:
            raise Failure("%s: no window" % label)
        time.sleep(3)  # the title's animation
        run(["xdotool", "key", "--window", window, "alt+Return"], env=env)

        def full_screen():
            shot_w, shot_h, pixels = screenshot(env)
            box = picture_box(shot_w, shot_h, pixels)
            if any(abs(a - b) > 1 for a, b in zip(box, expected)):
                raise Failure("%s: full screen shows the picture at %r, not %r"
                              % (label, box, expected))
            return box

        box = until(full_screen)
        # Clicks where the picture shows the buttons, in display pixels.
        for click in CLICKS:
            if isinstance(click, str):
                run(["xdotool", "key", click], env=env)
            else:
                x = box[0] + (click[0] + 0.5) * box[2] / 640
                y = box[1] + (click[1] + 0.5) * box[3] / 480
                run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "1"], env=env)
            time.sleep(0.8)

        # The about box must be there, drawn as the headless program drew it.
        def about_box():
            shot_w, shot_h, pixels = screenshot(env)
            return check_drawing(label, shot_w, pixels, box, about[2], ABOUT_BOX)

        exact, blended = until(about_box)
        run(["xdotool", "key", "--window", window, "alt+Return"], env=env)

        def window_again():
            geometry = run(["xdotool", "getwindowgeometry", "--shell", window], env=env).stdout
            size = tuple(int(re.search(r"%s=(\d+)" % k, geometry).group(1))
                         for k in ("WIDTH", "HEIGHT"))
            if size != (640, 480):
                raise Failure("%s: after Alt+Enter again the window is %dx%d, not 640x480"
                              % ((label,) + size))

        until(window_again)
        print("%s: full screen %dx%d at (%d, %d), %d exact pixels and %d blended on borders; "
              "ABOUT answered the click; Alt+Enter gave the window back"
              % ((label,) + box[2:] + box[:2] + (exact, blended)))
    finally:
        for p in reversed(helpers):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        server.terminate()
        server.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    for tool in ("Xvfb", "xdotool", "import", "openbox"):
        if not shutil.which(tool):
            print("skipped: no %s" % tool)
            return 0
    work = tempfile.mkdtemp(prefix="korvidaz-projector-")
    try:
        about = headless_shot(program, work)
        for width, height, manager, expected in DISPLAYS:
            one_display(program, work, width, height, manager, expected, about)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
