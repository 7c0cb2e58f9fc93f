#!/usr/bin/env python3
"""The browser build end to end, in Debian's headless Chromium.

Serves the page from a local port, drives Chromium through its DevTools
protocol (over --remote-debugging-pipe, so nothing but the standard library
is needed) and plays one list of steps twice: in the page, and as a script
of the headless program. At each check the canvas must equal the headless
program's shot at the given places. Then the storage: a saved file and a
report are in IndexedDB when the program goes on and survive a reload, an
uploaded project file too, every kind of file the archive could not take
is refused unread, a full storage gets the program's own messages (as the
headless program's on a full disk) and keeps nothing; the PDF against the
desktop's; the page's controls, two tabs, a small window, the Swedish page,
a write as the page closes, cleared storage, the pass rate; the keys, EXIT,
and the offline copy.

Every wait is bounded (--limit for the whole run); each Chromium has a new
empty profile and is ended with all its processes on every way out.

  browser_test.py --page build-web/site --program build/korvidaz   the test
  browser_test.py --page build-web/site --bench                    the benchmarks
"""

import argparse
import base64
import functools
import gzip
import http.server
import json
import os
import re
import select
import signal
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

# The whole screen, or rectangles (x1, y1, x2, y2 inclusive) that hold
# still while the program runs: the clock and the live values stay out.
WHOLE = "whole"
MENU_AND_FRAME = [(0, 0, 499, 10), (576, 0, 639, 10), (0, 11, 639, 30), (0, 31, 3, -1),
                  (636, 31, 639, -1)]
# The status panel too: its lamp shows whether RUN/STOP took effect.
PANELS = MENU_AND_FRAME + [(478, 48, 612, 100)]

# The about box, centred on either screen height.
def ABOUT_BOX(height):
    return MENU_AND_FRAME + [(106, height // 2 - 50, 513, height // 2 + 68)]


# A message box of so many characters, as the program lays it out, with its
# shadow; masked, a span of characters [first, last) of its text left out
# (the time in a report's name).
def MESSAGE_BOX(chars, masked=None):
    def places(height):
        width = max(8 * chars, 100)
        x1, y1 = 319 - width // 2 - 15, (height - 1) // 2 - 15
        x2, y2 = x1 + width + 40, y1 + 55
        if not masked:
            return [(x1, y1, x2, y2)]
        left = 319 - 4 * chars
        m1, m2 = left + 8 * masked[0] - 1, left + 8 * masked[1] + 1
        return [(x1, y1, x2, y1 + 4), (x1, y1 + 5, m1, y1 + 17), (m2, y1 + 5, x2, y1 + 17),
                (x1, y1 + 18, x2, y2)]
    return places


# The name entry, with its shadow.
def ENTRY_BOX(height):
    y1 = (height - 1) // 2 - 30
    return [(154, y1, 494, y1 + 85)]


# The file archive's list and buttons (its title names the directory, which
# differs between the page and the headless run).
def ARCHIVE_LIST(height):
    top = (height - 1) // 2 - 100
    return [(112, top + 19, 505, top + 196)]


def on_height(vga, ega):
    """A coordinate that differs between the two screen heights."""
    return lambda height: vga if height == 480 else ega


# The steps drive the page and the headless program alike; extend them here.
#   ("click", x, y)            a left click at screen pixel (x, y); x or y may
#                              be on_height(...)
#   ("type", text)             the characters as keys
#   ("key", name)              a key as the script names it (enter, f1, ...)
#   ("wait", n)                n passes of the program
#   ("alt-enter",)             Alt+Enter, which the program must not see
#   ("check", name, places)    the screen must equal the headless shot there
TITLE = [
    ("wait", 2),
    ("check", "title", WHOLE),
    ("click", 320, 300),  # past the title
    ("wait", 2),
    ("key", "enter"),  # the project's name: Enter keeps NOBODY
    ("wait", 2),
]
FIRST_START = TITLE + [
    ("click", 289, on_height(259, 194)),  # "Create Directory ?" OK
    ("wait", 4),
]
NEXT_START = TITLE + [
    ("click", 324, on_height(259, 194)),  # the message naming the project
    ("wait", 4),
]
OPEN_ARCHIVE = [("click", 594, 18), ("wait", 2), ("click", 278, 18), ("wait", 4)]  # GRAPH, ARCHIVE
SAVE_LAB1 = [("click", 231, on_height(319, 254)), ("wait", 2),  # SAVE in the archive
             ("type", "LAB1"), ("key", "enter"), ("wait", 8)]
SESSION = FIRST_START + [
    ("check", "process", PANELS),
    ("click", 199, 18),  # RUN/STOP: the simulation stops
    ("wait", 20),
    ("check", "stopped", PANELS),
    ("click", 30, 5),  # ABOUT: the box and its beep
    ("wait", 4),
    ("check", "about", ABOUT_BOX),
    ("click", 320, 300),  # closes it
    ("wait", 4),
] + OPEN_ARCHIVE + SAVE_LAB1 + [
    ("check", "saved", ARCHIVE_LIST),
    ("click", 467, on_height(319, 254)),  # OK
    ("wait", 4),
]
# After a reload: the project and its saved file are still there.
RELOADED = NEXT_START + OPEN_ARCHIVE + [("check", "reloaded", ARCHIVE_LIST)]
# A recording on the tape, then PRINT: the report's PDF in the project.
RECORD = OPEN_ARCHIVE[:2] + [
    ("click", 61, 411), ("wait", 1300),  # the tape's RUN, long enough for a report
    ("click", 61, 392), ("wait", 2),  # PAUSE
    ("click", 357, 18), ("wait", 6),  # PRINT: the report picture
]
PRINT = RECORD + [("key", "enter"), ("wait", 4)]
MESSAGE_OK = ("click", 324, on_height(259, 194))
# The same with the storage full: the program says that neither the report
# nor the saved file was written. The report's name holds the time of day,
# which the page and the headless program do not share.
FULL_STORAGE = FIRST_START + RECORD + [
    # "Report NOT written: NOBODY-repor...D-HHMMSS.pdf (No space left on device)",
    # the name shortened in its middle to keep the reason within the screen
    ("check", "report not written", MESSAGE_BOX(73, (35, 43))),
    MESSAGE_OK, ("wait", 4), ("key", "enter"), ("wait", 4),
    ("click", 278, 18), ("wait", 4),  # ARCHIVE
] + SAVE_LAB1 + [
    # "Cannot save file : LAB1.KDZ (No space left on device)"
    ("check", "cannot save", MESSAGE_BOX(52)),
    MESSAGE_OK, ("wait", 4),
]
# Keys in the name entry: an extended key arrives as two characters, 0 and
# its scan code (F10 0 'D', left 0 'K'), each taken back by one Backspace
# (every extended key the script language names, four to an entry);
# Alt+Enter is the page's (full screen), not the program's Enter. The entry
# takes one key a pass.
EXTENDED = ["up", "down", "left", "right", "home", "end"] + ["f%d" % n for n in range(1, 11)]
KEYS = [("wait", 2), ("click", 320, 300), ("wait", 2)] + [
    step for group in range(0, len(EXTENDED), 4) for step in
    [("key", k) for k in EXTENDED[group:group + 4]] + [
        ("wait", 12), ("check", "entry: " + ", ".join(EXTENDED[group:group + 4]), ENTRY_BOX)] +
    [("key", "backspace")] * 8 + [("wait", 12)]
] + [
    ("type", "LABX"), ("key", "f10"), ("key", "left"), ("wait", 12),
    ("check", "entry: LABX, F10, left", ENTRY_BOX),
    ("alt-enter",), ("wait", 4),
    ("check", "entry after Alt+Enter", ENTRY_BOX),
] + [("key", "backspace")] * 5 + [
    ("type", "2"), ("wait", 10),
    ("check", "entry: LAB2", ENTRY_BOX),
    ("key", "enter"), ("wait", 2),
    ("click", 289, on_height(259, 194)),  # "Create Directory ?" OK
    ("wait", 4),
    ("check", "process in LAB2", PANELS),
]
# EXIT, OK, and the farewell's click: the program ends.
EXIT_STEPS = [("click", 41, 18), ("wait", 4), ("click", 289, 259), ("wait", 4),
              ("click", 320, 300)]

# Screen variants: the address's query and the same choice on the command line.
VARIANTS = [("", [], 480), ("?lang=sv&ega", ["/S", "--ega"], 350)]

DOM_KEYS = {"enter": "Enter", "backspace": "Backspace", "escape": "Escape", "tab": "Tab",
            "up": "ArrowUp", "down": "ArrowDown", "left": "ArrowLeft", "right": "ArrowRight",
            "home": "Home", "end": "End", **{"f%d" % n: "F%d" % n for n in range(1, 11)}}


class Failure(Exception):
    pass


# ---- PNG (the headless shots: 8-bit RGB, as the program writes them) ----

def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(path + " is not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise Failure(path + ": not 8-bit RGB")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = bytearray()
    for line in rows:
        for x in range(width):
            pixels += line[x * channels:x * channels + 3]
    return width, height, bytes(pixels)


def write_png(path, width, height, pixels):
    raw = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# ---- the local server ----

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/korvidaz.html" % server.server_address[1]


# ---- Chromium through its DevTools protocol ----

class Browser:
    """One Chromium of its own: a new empty profile, its DevTools protocol on
    a pipe, no network of its own. Closed, it leaves no process and no files,
    whatever state it was in."""

    ANSWER_SECONDS = 60  # the longest any one call may take

    def __init__(self, binary):
        if not os.access(binary, os.X_OK):
            raise Failure("no Chromium at %s (scripts/setup.sh web installs it)" % binary)
        self.profile = tempfile.mkdtemp(prefix="korvidaz-chromium-")
        self.process = None
        self.to_browser = self.from_browser = -1
        try:
            self.start(binary)
        except BaseException:
            self.close()
            raise

    def start(self, binary):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-pipe", "--window-size=1400,1100", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")

        def pipes():
            # Chromium talks on descriptors 3 and 4; the pipes may sit there
            # already, so both move out of the way first.
            read, write = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(read, 3)
            os.dup2(write, 4)

        # A session of its own, so that closing ends every process it made.
        self.process = subprocess.Popen([binary] + flags, pass_fds=(3, 4), preexec_fn=pipes,
                                        start_new_session=True, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next((t for t in targets if t["type"] == "page"), None)
        if page is None:
            raise Failure("Chromium opened no page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Runtime.enable", session=True)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session if session is True else session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + self.ANSWER_SECONDS
        while True:
            reply = self.receive(method, deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def send(self, method, **params):
        """A call whose answer is not waited for (one that opens a dialog
        answers only once the dialog is answered); the answer is dropped."""
        self.next_id += 1
        os.write(self.to_browser, json.dumps({"id": self.next_id, "method": method,
                                              "params": params, "sessionId": self.session})
                 .encode() + b"\0")

    def answer_dialog(self, accept):
        """Answers the dialog that comes next; returns what it asked."""
        dialog = self.event("Page.javascriptDialogOpening", 10)["params"]
        self.call("Page.handleJavaScriptDialog", session=True, accept=accept)
        return dialog

    def receive(self, method, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.time()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise Failure("Chromium gave no answer to %s within %d s"
                              % (method, self.ANSWER_SECONDS))
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise Failure("Chromium closed its pipe (exit %s) during %s"
                              % (self.process.poll(), method))
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def evaluate(self, expression, wait=True):
        result = self.call("Runtime.evaluate", session=True, expression=expression,
                           awaitPromise=wait, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure("page: %s: %s" % (expression[:120], json.dumps(result["exceptionDetails"].get("exception", result["exceptionDetails"]))[:400]))
        return result["result"].get("value")

    def event(self, method, seconds=10):
        """The next event of that name (one that came while waiting for an
        answer counts too)."""
        deadline = time.time() + seconds
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self.receive(method, deadline))

    def open_tab(self):
        """A second page of this browser, with the same storage and locks."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        tab = Tab(self, session, target)
        tab.call("Page.enable", session=True)
        tab.call("Runtime.enable", session=True)
        return tab

    def until(self, expression, seconds=20, what=None):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.02)
        raise Failure("timed out waiting for " + (what or expression))

    def load(self, url):
        self.events = []
        before = self.evaluate("performance.timeOrigin")
        self.call("Page.navigate", session=True, url=url)
        self.until("performance.timeOrigin !== %r && window.korvidaz !== undefined"
                   " && korvidaz.ticks() > 0" % before, 30, "the title to wait for its click")

    def close(self):
        if self.process is not None and self.process.poll() is None:
            try:
                self.ANSWER_SECONDS = 5
                self.call("Browser.close")
            except (Failure, OSError):
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        if self.process is not None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)  # what is left of its session
            except ProcessLookupError:
                pass
            self.process.wait()
            self.process = None
        for fd in (self.to_browser, self.from_browser):
            if fd >= 0:
                os.close(fd)
        self.to_browser = self.from_browser = -1
        shutil.rmtree(self.profile, ignore_errors=True)

    def cpu_seconds(self):
        """User and system time of Chromium and every process it started: its
        session's processes and the children of any of their threads."""
        total = 0.0
        tick = os.sysconf("SC_CLK_TCK")
        pids, frontier = {self.process.pid}, [self.process.pid]
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if int(open("/proc/%s/stat" % entry).read().rsplit(")", 1)[1].split()[3]) \
                            == self.process.pid:
                        pids.add(int(entry))
                        frontier.append(int(entry))
                except (OSError, IndexError, ValueError):
                    pass
        while frontier:
            pid = frontier.pop()
            try:
                threads = os.listdir("/proc/%d/task" % pid)
            except OSError:
                threads = []
            for thread in threads:
                try:
                    children = open("/proc/%d/task/%s/children" % (pid, thread)).read().split()
                except OSError:
                    children = []
                for c in map(int, children):
                    if c not in pids:
                        pids.add(c)
                        frontier.append(c)
        for pid in pids:
            try:
                fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / tick
            except OSError:
                pass
        return total, len(pids)


class Tab:
    """Another page of a Browser: its calls go to that page's session."""

    def __init__(self, browser, session, target):
        self.browser, self.session, self.target = browser, session, target
        self.events = []

    def call(self, method, session=False, **params):
        return self.browser.call(method, session=self.session if session else False, **params)

    evaluate = Browser.evaluate
    until = Browser.until
    load = Browser.load

    def close(self):
        self.browser.call("Target.closeTarget", targetId=self.target)


# ---- the page, driven as a user would ----

class Page:
    def __init__(self, browser):
        self.b = browser
        self.target = 0

    def box(self):
        return self.b.evaluate("(() => { const r = document.getElementById('screen')"
                               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height,"
                               " document.getElementById('screen').height]; })()")

    def mouse(self, kind, x, y, buttons):
        left, top, width, height, rows = self.box()
        params = {"type": kind, "x": left + (x + 0.5) * width / 640,
                  "y": top + (y + 0.5) * height / rows, "buttons": buttons}
        if kind != "mouseMoved":
            params.update(button="left", clickCount=1)
        self.b.call("Input.dispatchMouseEvent", session=True, **params)

    def wait(self, passes, seconds=20):
        self.target = max(self.target, int(self.b.evaluate("korvidaz.ticks()"))) + passes
        self.b.until("korvidaz.ticks() >= %d" % self.target, seconds, "%d passes" % self.target)

    def click(self, x, y, last=False):
        self.mouse("mouseMoved", x, y, 0)
        self.mouse("mousePressed", x, y, 1)
        # As a hand would: held for a pass, or a moment while the program
        # paces an animation and counts no passes.
        try:
            self.wait(1, 0.2)
        except Failure:
            pass
        self.mouse("mouseReleased", x, y, 0)
        if not last:
            self.wait(1)

    def click_element(self, selector):
        """A real click on one of the page's own controls."""
        x, y = self.b.evaluate("(() => { const r = document.querySelector(%r)"
                               ".getBoundingClientRect(); return [r.left + r.width / 2,"
                               " r.top + r.height / 2]; })()" % selector)
        for kind, buttons in (("mouseMoved", 0), ("mousePressed", 1), ("mouseReleased", 0)):
            params = {"type": kind, "x": x, "y": y, "buttons": buttons}
            if kind != "mouseMoved":
                params.update(button="left", clickCount=1)
            self.b.call("Input.dispatchMouseEvent", session=True, **params)

    def upload(self, path):
        """The upload button and the browser's file chooser, answered with path."""
        self.b.call("Page.setInterceptFileChooserDialog", session=True, enabled=True)
        try:
            self.click_element("#uploadButton")
            chooser = self.b.event("Page.fileChooserOpened")
            self.b.call("DOM.getDocument", session=True)
            self.b.call("DOM.setFileInputFiles", session=True, files=[path],
                        backendNodeId=chooser["params"]["backendNodeId"])
        finally:
            self.b.call("Page.setInterceptFileChooserDialog", session=True, enabled=False)

    def key(self, name):
        key = DOM_KEYS[name]
        for kind in ("rawKeyDown", "keyUp"):
            self.b.call("Input.dispatchKeyEvent", session=True, type=kind, key=key, code=key)

    def alt_enter(self):
        for kind in ("rawKeyDown", "keyUp"):
            self.b.call("Input.dispatchKeyEvent", session=True, type=kind, key="Enter",
                        code="Enter", windowsVirtualKeyCode=13, modifiers=1)

    def type(self, text):
        for c in text:
            self.b.call("Input.dispatchKeyEvent", session=True, type="keyDown", key=c, text=c)
            self.b.call("Input.dispatchKeyEvent", session=True, type="keyUp", key=c)

    def screen(self):
        value = self.b.evaluate(
            "(() => { const c = document.getElementById('screen');"
            " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 4)"
            " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            " return [c.width, c.height, btoa(s)]; })()")
        return value[0], value[1], base64.b64decode(value[2])


def at(coordinate, height):
    return coordinate(height) if callable(coordinate) else coordinate


def headless_script(steps, shots_dir, height):
    lines, checks = [], []
    for step in steps:
        if step[0] == "click":
            lines.append("click %d %d" % (at(step[1], height), at(step[2], height)))
        elif step[0] == "key":
            lines.append("key " + step[1])
        elif step[0] == "type":
            lines.append("type " + step[1])
        elif step[0] == "wait":
            lines.append("wait %d" % step[1])
        elif step[0] == "check":
            shot = os.path.join(shots_dir, re.sub(r"[^a-z0-9]+", "-", step[1].lower()) + ".png")
            lines.append("shot " + shot)
            checks.append(shot)
    lines.append("quit")
    return "\n".join(lines) + "\n", checks


# Where a check that fails leaves the page's screen and the headless shot.
ARTIFACTS = None


def compare(name, page_screen, shot_path, places):
    width, height, pixels = page_screen
    s_width, s_height, s_pixels = read_png(shot_path)
    if (width, height) != (s_width, s_height):
        raise Failure("%s: the canvas is %dx%d, the shot %dx%d" % (name, width, height,
                                                                   s_width, s_height))
    if callable(places):
        places = places(height)
    rects = [(0, 0, width - 1, height - 1)] if places == WHOLE else places
    wrong, first = 0, None
    for x1, y1, x2, y2 in rects:
        y2 = height - 1 if y2 < 0 else y2
        for y in range(y1, y2 + 1):
            a = pixels[(y * width + x1) * 3:(y * width + x2 + 1) * 3]
            b = s_pixels[(y * width + x1) * 3:(y * width + x2 + 1) * 3]
            if a != b:
                for x in range(x2 - x1 + 1):
                    if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]:
                        wrong += 1
                        first = first or (x1 + x, y, a[x * 3:x * 3 + 3].hex(), b[x * 3:x * 3 + 3].hex())
    if wrong and ARTIFACTS:
        os.makedirs(ARTIFACTS, exist_ok=True)
        stem = os.path.join(ARTIFACTS, re.sub(r"[^a-z0-9]+", "-", name.lower()))
        write_png(stem + "-page.png", width, height, pixels)
        shutil.copy(shot_path, stem + "-headless.png")
    if wrong:
        raise Failure("%s: %d pixels differ from the headless shot, first at (%d, %d): "
                      "page %s, shot %s" % ((name, wrong) + first))


def play(page, steps, shots=(), height=480):
    """Plays the steps in the page; with shots, checks the screen at each check."""
    checks = iter(shots) if shots else None
    for number, step in enumerate(steps, 1):
        try:
            play_step(page, step, checks, height)
        except Failure as failure:
            if step[0] == "check":
                raise
            words = [str(at(p, height)) for p in step]
            raise Failure("step %d of %d (%s): %s" % (number, len(steps), " ".join(words), failure))


def play_step(page, step, checks, height):
    if step[0] == "click":
        page.click(at(step[1], height), at(step[2], height))
    elif step[0] == "key":
        page.key(step[1])
    elif step[0] == "alt-enter":
        page.alt_enter()
    elif step[0] == "type":
        page.type(step[1])
    elif step[0] == "wait":
        page.wait(step[1])
    elif step[0] == "check" and checks is not None:
        compare(step[1], page.screen(), next(checks), step[2])
    elif step[0] == "page-click":
        page.click_element(step[1])
    elif step[0] == "page-upload":
        page.upload(step[1])
        page.b.until("document.getElementById('messageText').textContent", 10, "the upload's message")
    elif step[0] == "page-js":
        page.b.evaluate(step[1])


# The headless program's start directory on a file system of its own, 8 KiB
# small: room for the project's directory, not for a project file or a
# report. A tmpfs in a mount namespace of its own, which needs no root.
FULL_DISK = ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
             'mount -t tmpfs -o size=8k korvidaz-full "$0" && cd "$0" && exec "$@"']


def headless_run(program, options, steps, work, height, name, full_disk=False):
    """Plays the steps in the headless program, in work; returns its shots."""
    script, shots = headless_script(steps, os.path.join(work, name), height)
    os.makedirs(os.path.join(work, name), exist_ok=True)
    script_path = os.path.join(work, name, "steps.kzs")
    open(script_path, "w").write(script)
    command = [os.path.abspath(program)] + options + ["--headless", "--script", script_path]
    if full_disk:
        start = os.path.join(work, name, "start")
        os.makedirs(start)
        command = FULL_DISK + [start] + command
    try:
        run = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise Failure("headless program: %s" % e)
    # On the full disk the recording made there can be kept nowhere: exit 3.
    if run.returncode != (3 if full_disk else 0):
        raise Failure("headless program%s: exit %d: %s" % (
            " on a full file system (unshare, mount)" if full_disk else "", run.returncode,
            run.stderr.strip()))
    return shots


# What IndexedDB holds, as {path under the start directory: bytes}, read
# from the database itself rather than from the page's file system.
STORED = """new Promise((resolve, reject) => {
  const open = indexedDB.open('/korvidaz');
  open.onerror = () => reject(String(open.error));
  open.onsuccess = () => {
    const db = open.result, found = {};
    const walk = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
    walk.onerror = () => reject(String(walk.error));
    walk.onsuccess = () => {
      const c = walk.result;
      if (!c) { db.close(); resolve(found); return; }
      if (c.value.contents) found[c.key.replace(/^\\/korvidaz\\//, '')] = c.value.contents.length;
      c.continue();
    };
  };
})"""


# The page's own copies after a change left out: whatever then reaches
# IndexedDB was stored by the fsyncs of the program's writer.
WRITER_ONLY = "korvidazChanged = function () {}"


MESSAGE = "document.getElementById('messageText').textContent"
CLEAR_MESSAGE = "document.getElementById('messageClose').click()"
RECORD_SIZE = 48045


def upload_file(bytes_expression, name):
    """A File the page's upload takes, made in the page."""
    return "new File([%s], %s)" % (bytes_expression, json.dumps(name))


# Uploads the program must refuse, before their bytes are read, and what the
# page says: (name, length, the page's sentence, or a part of it).
REFUSED_UPLOADS = [
    ("notes.txt", RECORD_SIZE, "notes.txt is not stored: it is not a project file (.KDZ)."),
    ("SHORT.KDZ", 3, "SHORT.KDZ is not stored: it holds 3 bytes, less than a project file "
                     "(48045 bytes)."),
    (".KDZ", RECORD_SIZE, ".KDZ is not stored: it has no name before .KDZ."),
    ("NINECHARS.KDZ", RECORD_SIZE, "its name is longer than the archive's names (8 characters)"),
    ("A\u202eZDK.KDZ", RECORD_SIZE, "a character that the archive cannot show"),
    ("A\tB.KDZ", RECORD_SIZE, "a character that the archive cannot show"),
    ("A.B.KDZ", RECORD_SIZE, "a character that the archive cannot show"),
    ("HUGE.KDZ", 2040109465, "HUGE.KDZ is not stored: it holds 2040109465 bytes, more than a "
                             "project file can (52141 bytes)."),
    ("BIG.KDZ", 100 << 20, "more than a project file can"),
]


def test_refused_uploads(browser):
    """Each refused upload says why in the page's words; none is read (a
    stand-in file that notes being read) or stored."""
    said = []
    for name, length, sentence in REFUSED_UPLOADS:
        outcome = browser.evaluate(
            "(() => { window.wasRead = false; const file = { name: %s, size: %d,"
            " arrayBuffer() { wasRead = true; return Promise.resolve(new ArrayBuffer(%d)); } };"
            " return korvidaz.upload(file).then(() => 'stored', e => [e.message, wasRead]); })()"
            % (json.dumps(name), length, min(length, 1 << 16)))
        if outcome == "stored" or sentence not in outcome[0] or outcome[1]:
            raise Failure("upload of %r (%d bytes): %r, not refused unread with %r"
                          % (name, length, outcome, sentence))
        said.append(outcome[0])
    left = [f["path"] for f in browser.evaluate("korvidaz.files()")
            if not f["path"].endswith(("LAB1.KDZ", "LAB2.KDZ"))]
    if any(p.rsplit("/", 1)[-1] in [r[0] for r in REFUSED_UPLOADS] for p in left):
        raise Failure("a refused upload was stored: %r" % left)
    return said


def test_page_controls(browser, work, payload):
    """The keys reach the program after each of the page's own controls, and
    a click into the canvas takes them back from any control: the name
    entry shows what was typed between them, as in the headless program."""
    upload = os.path.join(work, "PAGE1.KDZ")
    open(upload, "wb").write(payload)
    steps = [
        ("wait", 2),
        ("page-js", "document.getElementById('language').focus()"),
        ("click", 320, 300), ("wait", 2),  # past the title: the name entry
        ("type", "A"), ("wait", 4),
        ("page-click", "#filesButton"), ("type", "B"), ("wait", 4),
        ("page-click", "#filesButton"), ("type", "C"), ("wait", 4),
        ("page-click", "#help summary"), ("type", "D"), ("wait", 4),
        ("page-click", "#help summary"),
        ("page-js", "korvidazPage.message('A message.')"),
        ("page-click", "#messageClose"), ("type", "E"), ("wait", 4),
        ("page-upload", upload), ("type", "F"), ("wait", 4),
        ("page-click", "#messageClose"), ("key", "backspace"), ("wait", 4),
        ("check", "entry after the page's controls", ENTRY_BOX),
    ]
    home = os.path.join(work, "controls")
    os.makedirs(home)
    shots = headless_run(browser.program, [], steps, home, 480, "controls")
    browser.load(browser.url + "?controls")
    play(Page(browser), steps, shots)
    if not browser.evaluate("Module.FS.analyzePath('/korvidaz/PAGE1.KDZ').exists"):
        raise Failure("the upload during the name entry was not stored")


def test_two_tabs(browser, work):
    """One tab owns the files: a second one says so and waits, starts once
    the first is closed, finds what the first saved, and its SAVE of the same
    name is refused as the program refuses it (the headless program saving
    twice)."""
    steps_a = FIRST_START + OPEN_ARCHIVE + SAVE_LAB1 + [("click", 467, 319), ("wait", 4)]
    steps_b = NEXT_START + OPEN_ARCHIVE + SAVE_LAB1 + [("check", "exists", MESSAGE_BOX(38))]
    home = os.path.join(work, "tabs")
    os.makedirs(home)
    headless_run(browser.program, [], steps_a, home, 480, "tabs-a")
    shots = headless_run(browser.program, [], steps_b, home, 480, "tabs-b")
    browser.call("Storage.clearDataForOrigin", session=True, origin=browser.origin,
                 storageTypes="indexeddb")
    browser.load(browser.url + "?tab-a")
    second = browser.open_tab()
    try:
        second.call("Page.navigate", session=True, url=browser.url + "?tab-b")
        said = second.until("location.search === '?tab-b' &&"
                            " document.getElementById('notice')?.textContent", 20,
                            "the second tab's notice")
        if "open in another tab" not in said:
            raise Failure("the second tab says %r" % said)
        # The waiting tab stores nothing: its files would give way to the
        # owner's when it starts.
        refused = second.evaluate("korvidaz.upload('LAB7.KDZ', new Uint8Array(%d))"
                                  ".then(() => 'stored', e => e.message)" % RECORD_SIZE)
        if not refused.startswith("LAB7.KDZ is not stored: the simulator is open in another tab"):
            raise Failure("an upload on the waiting tab: %r" % refused)
        play(Page(browser), steps_a)
        time.sleep(0.5)
        if second.evaluate("window.korvidaz ? korvidaz.ticks() : 0"):
            raise Failure("the second tab ran the program while the first one owned the files")
        browser.call("Page.navigate", session=True, url="about:blank")  # the first tab closes
        second.until("window.korvidaz && korvidaz.ticks() > 0", 30, "the second tab to start")
        files = {f["path"]: f["size"] for f in second.evaluate("korvidaz.files()")}
        if files.get("NOBODY/LAB1.KDZ") != RECORD_SIZE or "NOBODY/LAB7.KDZ" in files:
            raise Failure("the second tab found %r, not the first tab's LAB1" % files)
        if second.evaluate("document.getElementById('notice').textContent"):
            raise Failure("the second tab still shows its notice after it started")
        play(Page(second), steps_b, shots)
    finally:
        second.close()
    return said


def test_viewport(browser, work):
    """A 500 x 400 viewport shows the whole screen, scaled down with its
    aspect kept, and a click at its left edge (ABOUT) reaches the program."""
    steps = NEXT_START + [("click", 30, 5), ("wait", 4), ("check", "about, small", ABOUT_BOX)]
    home = os.path.join(work, "viewport")
    os.makedirs(os.path.join(home, "NOBODY"))
    shots = headless_run(browser.program, [], steps, home, 480, "viewport")
    browser.call("Emulation.setDeviceMetricsOverride", session=True, width=500, height=400,
                 deviceScaleFactor=1, mobile=False)
    try:
        browser.load(browser.url + "?small")
        left, top, width, height, _ = Page(browser).box()
        if left < 0 or top < 0 or left + width > 500.5 or top + height > 400.5 or \
                abs(width / height - 640 / 480) > 0.01:
            raise Failure("in a 500 x 400 viewport the screen lies at %r" % ((left, top, width, height),))
        play(Page(browser), steps, shots)
    finally:
        browser.call("Emulation.clearDeviceMetricsOverride", session=True)
    return width, height


def test_swedish_page(browser):
    """With the program in Swedish the page's texts are Swedish, and the
    page's language choice starts it in English."""
    browser.load(browser.url + "?lang=sv")
    texts = browser.evaluate("[document.documentElement.lang,"
                             " document.getElementById('filesButton').textContent,"
                             " document.getElementById('uploadButton').textContent,"
                             " document.querySelector('#help summary').textContent,"
                             " document.getElementById('language').value,"
                             " document.getElementById('language').getAttribute('aria-label'),"
                             " document.getElementById('screen').getAttribute('aria-label')"
                             ".split(':')[0]]")
    if texts != ["sv", "Filer", "Ladda upp projektfil", "Så här gör du", "sv", "Språk",
                 "KORVIDA-Z-skärmen"]:
        raise Failure("the Swedish page shows %r" % texts)
    refused = browser.evaluate("korvidaz.upload('notes.txt', new Uint8Array(3)).catch(e => e.message)")
    if refused != "notes.txt sparades inte: den är ingen projektfil (.KDZ).":
        raise Failure("the Swedish page refuses an upload with %r" % refused)
    before = browser.evaluate("performance.timeOrigin")
    browser.send("Runtime.evaluate", expression="(() => { const c = document.getElementById("
                 "'language'); c.value = 'en'; c.dispatchEvent(new Event('change')); })()")
    asked = browser.answer_dialog(True)  # the program runs: the page asks first
    if "startar simulatorn igen" not in asked["message"]:
        raise Failure("the Swedish page asks %r before it changes the language" % asked)
    browser.until("performance.timeOrigin !== %r && window.korvidaz && korvidaz.ticks() > 0"
                  % before, 30, "the page to start again in English")
    english = browser.evaluate("[location.search, document.getElementById('filesButton').textContent]")
    if english != ["", "Files"]:
        raise Failure("after choosing English the page shows %r" % english)
    return texts


def test_assignment_page(browser):
    """?assignment=NAME.toml fetches the site's file before the program
    starts and runs it under that assignment; a file the site does not have
    ends the program with its own line naming the file."""
    try:
        browser.load(browser.url + "?assignment=tune-pi.toml")
    except Failure:
        raise Failure("the page under tune-pi.toml: %r" % browser.evaluate(
            "[location.search, window.korvidaz ? korvidaz.ticks() : -1,"
            " document.body.innerText.slice(-300)]"))
    fetched = browser.evaluate("new TextDecoder().decode(korvidaz.read('/assignment/tune-pi.toml'))")
    if 'hand_in = "TUNED"' not in fetched:
        raise Failure("?assignment=tune-pi.toml gave the program %r" % fetched[:80])
    # The program ends before its first tick, which load waits for.
    before = browser.evaluate("performance.timeOrigin")
    browser.call("Page.navigate", session=True, url=browser.url + "?assignment=nothing.toml")
    browser.until("performance.timeOrigin !== %r && document.getElementById('ended') !== null &&"
                  " document.getElementById('ended').className === 'shown'" % before, 30,
                  "the page to end without nothing.toml")
    said = browser.evaluate("document.body.innerText")
    if "nothing.toml" not in said:
        raise Failure("without its assignment the page says %r" % said[-200:])
    browser.load(browser.url)
    browser.until("window.korvidaz && korvidaz.ticks() > 0", 30, "the page again")
    return said


def test_page_furniture(browser):
    """The favicon and the manifest's icons are the program's icon; a
    message can be closed; storage cleared while the page is open is said,
    with a reload offered; a write as the page closes is kept."""
    manifest = browser.evaluate("fetch(document.querySelector('link[rel=manifest]').href)"
                                ".then(r => r.json())")
    listed = manifest.get("icons", [])
    icons = browser.evaluate(
        "Promise.all(%s.map(f => fetch(f).then(r => r.blob()).then(createImageBitmap)"
        ".then(b => b.width + 'x' + b.height)))" % json.dumps([i["src"] for i in listed]))
    favicon = browser.evaluate("document.querySelector('link[rel=icon]').getAttribute('href')")
    kept = browser.evaluate("navigator.serviceWorker.ready.then(() => caches.open('korvidaz'))"
                            ".then(c => c.keys()).then(r => r.map(q => q.url.replace(/^.*\\//, '')))")
    if len(listed) < 2 or icons != [i["sizes"] for i in listed] or \
            favicon not in [i["src"] for i in listed] or manifest.get("name") != "KORVIDA-Z" or \
            not manifest.get("theme_color") or any(i["src"] not in kept for i in listed):
        raise Failure("icons %r drawn %r, favicon %r, manifest %r, kept offline %r"
                      % (listed, icons, favicon, manifest, kept))
    # Written as the page closes, by the page's hook and by a listener of
    # its own: there after the next load.
    browser.evaluate("korvidaz.atClose.push(() => Module.FS.writeFile('/korvidaz/CLOSED.KDZ',"
                     " new Uint8Array(%d).fill(7)));"
                     " addEventListener('pagehide', () => Module.FS.writeFile("
                     "'/korvidaz/LATE.KDZ', new Uint8Array(%d).fill(8)))" % (RECORD_SIZE, RECORD_SIZE))
    browser.load(browser.url + "?after-close")
    for name in ("CLOSED.KDZ", "LATE.KDZ"):
        kept = browser.evaluate("Module.FS.analyzePath('/korvidaz/%s').exists &&"
                                " korvidaz.read('%s').length" % (name, name))
        stored = browser.evaluate("korvidaz.flush().then(() => (%s))" % STORED)
        if kept != RECORD_SIZE or stored.get(name) != RECORD_SIZE:
            raise Failure("%s written as the page closed: %r in the page, IndexedDB %r"
                          % (name, kept, stored))
        browser.evaluate("Module.FS.unlink('/korvidaz/%s'); korvidaz.flush()" % name)
    browser.evaluate(CLEAR_MESSAGE)
    browser.call("Storage.clearDataForOrigin", session=True, origin=browser.origin,
                 storageTypes="indexeddb")
    said = browser.until(MESSAGE, 10, "the page to say its storage was cleared")
    action = browser.evaluate("document.querySelector('#messageAction button')?.textContent")
    if "storage was cleared" not in said or action != "Reload":
        raise Failure("storage cleared: the page says %r, offers %r" % (said, action))
    before = browser.evaluate("performance.timeOrigin")
    Page(browser).click_element("#messageAction button")
    browser.until("performance.timeOrigin !== %r && window.korvidaz && korvidaz.ticks() > 0"
                  % before, 30, "the reload the message offers")
    browser.evaluate("korvidazPage.message('A message.')")
    Page(browser).click_element("#messageClose")
    if browser.evaluate("[document.getElementById('message').className, %s]" % MESSAGE) != ["", ""]:
        raise Failure("the close button left the message")
    browser.evaluate("Module.FS.mkdir('/korvidaz/NOBODY'); korvidaz.flush()")  # as it was
    return said


ACTIVE = "document.activeElement && document.activeElement.id"


def test_keyboard(browser, work):
    """Tab and Shift+Tab leave the screen for the page's controls and type
    nothing; back on the screen by the keyboard it shows its focus ring. The
    language menu gives the keys back to the screen when done with; a change
    of language while the program runs asks first, and declined, changes
    nothing."""
    entry = [("wait", 2), ("click", 320, 300), ("wait", 2)]  # past the title: the name entry
    steps = entry + [("type", "AB"), ("wait", 4), ("check", "entry: AB", ENTRY_BOX)]
    home = os.path.join(work, "keyboard")
    os.makedirs(home)
    shots = headless_run(browser.program, [], steps, home, 480, "keyboard")
    browser.load(browser.url + "?keyboard")
    page = Page(browser)
    role = browser.evaluate("[document.getElementById('screen').getAttribute('role'),"
                            " document.getElementById('screen').getAttribute('aria-label'),"
                            " document.getElementById('language').getAttribute('aria-label')]")
    if role[0] != "application" or not role[1].startswith("KORVIDA-Z screen") or \
            role[2] != "Language":
        raise Failure("the screen's role and name, the menu's name: %r" % role)
    play(page, entry)
    page.type("A")
    went = []
    for modifiers in (0, 8):  # Tab, Shift+Tab
        browser.evaluate("korvidaz.focus()")
        for kind in ("rawKeyDown", "keyUp"):
            browser.call("Input.dispatchKeyEvent", session=True, type=kind, key="Tab",
                         code="Tab", windowsVirtualKeyCode=9, modifiers=modifiers)
        went.append(browser.evaluate(ACTIVE + " || document.activeElement.tagName"))
    if "screen" in went:
        raise Failure("Tab and Shift+Tab left the focus on the screen: %r" % went)
    # Shift+Tab went to a control before the screen: Tab comes back to it.
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", session=True, type=kind, key="Tab", code="Tab",
                     windowsVirtualKeyCode=9)
    ring = browser.evaluate("[%s, getComputedStyle(document.getElementById('screen'))"
                            ".outlineStyle]" % ACTIVE)
    if ring != ["screen", "solid"]:
        raise Failure("Tab back onto the screen: focus and its ring %r" % ring)
    # The menu, Escape: the keys are the screen's again.
    browser.evaluate("document.getElementById('language').focus()")
    page.key("escape")
    if browser.evaluate(ACTIVE) != "screen":
        raise Failure("after Escape on the language menu the focus is on %r"
                      % browser.evaluate(ACTIVE))
    page.type("B")
    page.wait(4)
    play(page, steps[-1:], shots[-1:])  # "AB": the Tabs typed nothing
    # "s" on the menu would choose Svenska and start again: asked, declined.
    browser.evaluate("document.getElementById('language').focus()")
    before = browser.evaluate("performance.timeOrigin")
    browser.send("Input.dispatchKeyEvent", type="keyDown", key="s", text="s")
    dialog = browser.answer_dialog(False)
    browser.call("Input.dispatchKeyEvent", session=True, type="keyUp", key="s")
    time.sleep(0.5)
    after = browser.evaluate("[performance.timeOrigin, location.search,"
                             " document.getElementById('language').value, %s]" % ACTIVE)
    if dialog["type"] != "confirm" or "starts the simulator again" not in dialog["message"] \
            or after != [before, "?keyboard", "en", "screen"]:
        raise Failure("a language change while the program runs: asked %r, then %r"
                      % (dialog, after))
    return went


def test_full_screen(browser, work):
    """Full screen on a 1280 x 800 display: the picture at 1.67x, the full
    height, centred; drawn from a copy enlarged by 2 with nearest pixels and
    scaled down smoothly; a click at ABOUT's left edge where it is drawn
    answers."""
    steps = [s for s in NEXT_START if s[0] != "check"] + [
        ("click", 10, 5), ("wait", 4), ("check", "about, full screen", ABOUT_BOX)]
    home = os.path.join(work, "full-screen")
    os.makedirs(os.path.join(home, "NOBODY"))
    shots = headless_run(browser.program, [], steps, home, 480, "full-screen")
    browser.call("Emulation.setDeviceMetricsOverride", session=True, width=1280, height=800,
                 deviceScaleFactor=1, mobile=False)
    try:
        browser.load(browser.url + "?full-screen")
        page = Page(browser)
        page.alt_enter()
        browser.until("!!document.fullscreenElement && !!document.getElementById('screenLarge')",
                      10, "full screen")
        time.sleep(0.3)
        scale = min(1280 / 640, 800 / 480)
        expected = [(1280 - 640 * scale) / 2, 0, 640 * scale, 800]
        boxes = browser.evaluate(
            "['screen', 'screenLarge'].map(id => { const r = document.getElementById(id)"
            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })")
        large = browser.evaluate("[document.getElementById('screenLarge').width,"
                                 " document.getElementById('screenLarge').height]")
        if any(abs(a - b) > 0.5 for box in boxes for a, b in zip(box, expected)) or \
                large != [1280, 960]:
            raise Failure("full screen at 1280 x 800: the canvas at %r, the picture drawn at %r"
                          " from %r, not at %r from 1280 x 960" % (boxes[0], boxes[1], large,
                                                                  expected))
        # Clicks at the display's pixels where the picture shows them.
        for step in steps:
            if step[0] == "click":
                x = expected[0] + (at(step[1], 480) + 0.5) * scale
                y = expected[1] + (at(step[2], 480) + 0.5) * scale
                for kind, buttons in (("mouseMoved", 0), ("mousePressed", 1), ("mouseReleased", 0)):
                    params = {"type": kind, "x": x, "y": y, "buttons": buttons}
                    if kind != "mouseMoved":
                        params.update(button="left", clickCount=1)
                    browser.call("Input.dispatchMouseEvent", session=True, **params)
                    if kind == "mousePressed":
                        page.wait(1)
                page.wait(1)
            elif step[0] == "check":
                compare(step[1], page.screen(), shots[0], step[2])
                # The drawn copy is the canvas, each pixel two by two.
                same = browser.evaluate(
                    "(() => { const get = (id, w, h) => document.getElementById(id)"
                    ".getContext('2d').getImageData(0, 0, w, h).data;"
                    " const a = get('screen', 640, 480), b = get('screenLarge', 1280, 960);"
                    " for (let y = 0; y < 960; ++y) for (let x = 0; x < 1280; ++x) {"
                    " const i = ((y >> 1) * 640 + (x >> 1)) * 4, j = (y * 1280 + x) * 4;"
                    " if (a[i] !== b[j] || a[i + 1] !== b[j + 1] || a[i + 2] !== b[j + 2])"
                    " return [x, y]; } return true; })()")
                if same is not True:
                    raise Failure("full screen: the enlarged copy differs from the canvas at %r"
                                  % (same,))
            else:
                play_step(page, step, None, 480)
        browser.evaluate("document.exitFullscreen()")
        browser.until("!document.fullscreenElement && !document.getElementById('screenLarge')",
                      10, "the page to leave full screen")
    finally:
        browser.call("Emulation.clearDeviceMetricsOverride", session=True)
    return expected


def test_report_pdf(program, work, pdf_path):
    """The page's PDF against the desktop's for the same clicks: at most
    twice its size, the same text as pdftotext reads it, and its font
    embedded."""
    home = os.path.join(work, "print")
    os.makedirs(home)
    headless_run(program, [], FIRST_START + PRINT, home, 480, "print")
    folder = os.path.join(home, "NOBODY")
    desktop = os.path.join(folder, next(f for f in os.listdir(folder) if f.endswith(".pdf")))

    def text(path):
        run = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True)
        if run.returncode != 0:
            raise Failure("pdftotext %s: %s" % (path, run.stderr))
        # The report's time of day is the page's and the program's own; the
        # two fonts' layouts differ in blanks only.
        return [" ".join(re.sub(r"\d\d:\d\d(:\d\d)?", "hh:mm", line).split())
                for line in run.stdout.splitlines() if line.strip()]

    page_size, desktop_size = os.path.getsize(pdf_path), os.path.getsize(desktop)
    if page_size > 2 * desktop_size:
        raise Failure("the page's PDF is %d bytes, more than twice the desktop's %d"
                      % (page_size, desktop_size))
    page_text, desktop_text = text(pdf_path), text(desktop)
    if page_text != desktop_text:
        differ = next(i for i, (a, b) in enumerate(zip(page_text + [""], desktop_text + [""]))
                      if a != b)
        raise Failure("the page's PDF reads %r where the desktop's reads %r (line %d)"
                      % (page_text[differ:differ + 1], desktop_text[differ:differ + 1], differ))
    fonts = subprocess.run(["pdffonts", pdf_path], capture_output=True, text=True).stdout
    if not re.search(r"Type 3 +Custom +yes", fonts):
        raise Failure("the page's PDF has fonts\n%s" % fonts)
    return page_size, desktop_size, len(page_text)


def pass_rate(browser, rate, seconds=3):
    """Passes a second at the title with ?pass-rate=rate (or the page's message
    when the program refuses it)."""
    browser.load(browser.url + "?pass-rate=%g" % rate)
    ticks0, t0 = browser.evaluate("korvidaz.ticks()"), time.time()
    time.sleep(seconds)
    ticks1, t1 = browser.evaluate("korvidaz.ticks()"), time.time()
    return (ticks1 - ticks0) / (t1 - t0)


def test_offline(args, work):
    """After one visit the page runs with its server stopped; a new build on
    the server replaces the kept one at the next visit."""
    copy = os.path.join(work, "site")
    os.makedirs(copy)
    for name in os.listdir(args.page):
        if name.startswith("korvidaz.") or name == "sw.js" or re.match(r"icon-\d+\.png$", name):
            shutil.copy(os.path.join(args.page, name), copy)
    browser = Browser(args.chromium)
    server, url = serve(copy)
    port = server.server_address[1]
    try:
        browser.load(url)
        browser.until("navigator.serviceWorker.ready.then(() => caches.open('korvidaz'))"
                      ".then(c => c.keys()).then(k => k.length >= 7)", 30, "the offline copy")
        server.shutdown()
        server.server_close()
        browser.load(url + "?offline")
        if not browser.evaluate("!!navigator.serviceWorker.controller"):
            raise Failure("offline: the page was not served by its service worker")
        # A new build: the page with a mark of its own.
        page = os.path.join(copy, "korvidaz.html")
        open(page, "a").write("<!-- build 2 -->\n")
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", port), functools.partial(QuietHandler, directory=copy))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        browser.load(url + "?online")
        fresh = browser.evaluate("new XMLSerializer().serializeToString(document).includes('build 2')")
        server.shutdown()
        server.server_close()
        server = None
        browser.load(url + "?offline-again")
        kept = browser.evaluate("new XMLSerializer().serializeToString(document).includes('build 2')")
        if not fresh or not kept:
            raise Failure("a new build: served fresh %r, kept for offline %r" % (fresh, kept))
        # A network that takes the connection and never answers: the kept
        # copy after a few seconds.
        silent = socket.socket()
        silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        silent.bind(("127.0.0.1", port))
        silent.listen(64)
        held = []
        stop = threading.Event()

        def hold():
            silent.settimeout(0.2)
            while not stop.is_set():
                try:
                    held.append(silent.accept()[0])
                except OSError:
                    pass

        holder = threading.Thread(target=hold, daemon=True)
        holder.start()
        try:
            t0 = time.time()
            browser.load(url + "?silent")
            waited = time.time() - t0
        finally:
            stop.set()
            holder.join()
            for connection in held:
                connection.close()
            silent.close()
        if not held:
            raise Failure("the silent network was never asked")
        return waited
    finally:
        if server is not None:
            server.shutdown()
            server.server_close()
        browser.close()


# The ready assignments are served beside the page (?assignment=NAME.toml).
SERVED = re.compile(r"korvidaz\.(html|js|wasm|webmanifest)$|sw\.js$|icon-\d+\.png$|[a-z-]+\.toml$")


def run_test(args):
    started = time.time()
    stray = [n for n in os.listdir(args.page) if not SERVED.match(n)]
    if stray:
        raise Failure("%s serves more than the page: %s" % (args.page, ", ".join(sorted(stray))))
    server, url = serve(args.page)
    origin = url.rsplit("/", 1)[0]
    browser = Browser(args.chromium)
    browser.url, browser.origin, browser.program = url, origin, args.program
    work = tempfile.mkdtemp(prefix="korvidaz-web-test-")
    try:
        # Each screen variant from empty storage: the same session in the page
        # and in the headless program, a project file saved through the
        # archive, and after a reload the project and its file still there.
        for query, options, height in VARIANTS:
            label = query or "default"
            home = os.path.join(work, label)
            os.makedirs(home)
            browser.call("Storage.clearDataForOrigin", session=True, origin=origin, storageTypes="indexeddb")
            shots = headless_run(args.program, options, SESSION, home, height, "session")
            browser.load(url + query)
            browser.evaluate("window.beeps = 0; const beep = Module.korvidazBeep;"
                             " Module.korvidazBeep = () => { ++beeps; beep(); }")
            browser.evaluate(WRITER_ONLY)
            play(Page(browser), SESSION, shots, height)
            beeps = browser.evaluate("beeps")
            if beeps != 1:
                raise Failure("page %s: the about box beeped %d times, not once" % (label, beeps))
            # The save waited for IndexedDB itself: no copy by the page.
            saved = browser.evaluate(STORED)
            expected = os.path.getsize(os.path.join(home, "NOBODY", "LAB1.KDZ"))
            if saved != {"NOBODY/LAB1.KDZ": expected}:
                raise Failure("page %s: after SAVE IndexedDB holds %r, not NOBODY/LAB1.KDZ of "
                              "%d bytes alone" % (label, saved, expected))
            again = headless_run(args.program, options, RELOADED, home, height, "reloaded")
            browser.load(url + query + ("&" if query else "?") + "again")
            play(Page(browser), RELOADED, again, height)
            print("page %s: %d checks equal the headless shots; the about box beeped; "
                  "the saved project file is there after a reload" % (label, len(shots + again)))

        # Files from the user's disk: a project file lands in the current
        # project, one that is no project file is refused, a taken name is
        # held back, and what is stored survives a reload.
        payload = open(os.path.join(work, "default", "NOBODY", "LAB1.KDZ"), "rb").read()
        browser.load(url + "?uploads")
        play(Page(browser), NEXT_START)
        stored = browser.evaluate(
            "korvidaz.upload('LAB2.KDZ', new Uint8Array(atob('%s').split('').map(c => c.charCodeAt(0))))"
            % base64.b64encode(payload).decode())
        if stored != "/korvidaz/NOBODY/LAB2.KDZ":
            raise Failure("an upload went to %r, not into the current project" % stored)
        refused = test_refused_uploads(browser)
        # A name that is there, in the same letters or in others (which a disk
        # that ignores case could not hold beside it), is held back with a
        # sentence saying so; replacing a twin writes the file under the
        # spelling that is there.
        for name, said in [("LAB2.KDZ", "LAB2.KDZ is not stored: LAB2.KDZ is there already."),
                           ("lab2.kdz", "lab2.kdz is not stored: LAB2.KDZ is there already.")]:
            taken = browser.evaluate(
                "korvidaz.upload(%r, new Uint8Array(%d)).then(() => 'stored', e => [e.exists,"
                " e.message])" % (name, len(payload)))
            if taken != ["LAB2.KDZ", said]:
                raise Failure("a second %s was not held back as taken: %r" % (name, taken))
        replaced = browser.evaluate(
            "korvidaz.upload('lab2.kdz', korvidaz.read('NOBODY/LAB2.KDZ'), true).then(p => [p,"
            " korvidaz.files().map(f => f.path).filter(p => /lab2/i.test(p))], e => e.message)")
        if replaced != ["/korvidaz/NOBODY/LAB2.KDZ", ["NOBODY/LAB2.KDZ"]]:
            raise Failure("lab2.kdz replacing LAB2.KDZ: %r" % (replaced,))
        trouble = browser.evaluate("document.getElementById('messageText').textContent")
        if trouble:
            raise Failure("the page says: " + trouble)
        # A report that appears is offered for download.
        browser.evaluate("Module.FS.writeFile('R-report.pdf', new Uint8Array(4))")
        if "/korvidaz/NOBODY/R-report.pdf" not in browser.evaluate("korvidaz.offered"):
            raise Failure("a new report was not offered for download: %r"
                          % browser.evaluate("korvidaz.offered"))
        browser.evaluate("Module.FS.unlink('R-report.pdf'); korvidaz.flush()")
        browser.load(url + "?uploaded")
        files = {f["path"]: f["size"] for f in browser.evaluate("korvidaz.files()")}
        if "NOBODY/LAB2.KDZ" not in files or any(p.endswith(("notes.txt", "SHORT.KDZ")) for p in files):
            raise Failure("after a reload the storage holds %r" % files)
        back = bytes(browser.evaluate("Array.from(korvidaz.read('NOBODY/LAB2.KDZ'))"))
        if back != payload:
            raise Failure("LAB2.KDZ came back changed after a reload")
        print("upload: a project file lands in the current project and survives a reload; "
              "refused unread:\n  %s" % "\n  ".join(refused))

        # A name with a directory part: the file is stored under its own name,
        # and the page names what it stored.
        odd = os.path.join(work, "a\\b.KDZ")
        open(odd, "wb").write(payload)
        browser.load(url + "?odd-name")
        play(Page(browser), NEXT_START)
        Page(browser).upload(odd)
        said = browser.until(MESSAGE, 10, "the upload's message")
        if said != "a\\b.KDZ is stored as b.KDZ in NOBODY." or \
                not browser.evaluate("Module.FS.analyzePath('/korvidaz/NOBODY/b.KDZ').exists"):
            raise Failure("an upload named a\\b.KDZ: the page says %r" % said)
        browser.evaluate("Module.FS.unlink('/korvidaz/NOBODY/b.KDZ'); korvidaz.flush()")
        print("upload through the page's button: %s" % said)


        # PRINT writes the report into the project, and the page offers it
        # for download (a fast pass rate spares the test the recording's 40 s).
        browser.load(url + "?pass-rate=250")
        browser.evaluate(WRITER_ONLY)
        play(Page(browser), NEXT_START + PRINT)
        reports = [p for p in browser.evaluate("korvidaz.offered")
                   if p.startswith("/korvidaz/NOBODY/NOBODY-report-") and p.endswith(".pdf")]
        if len(reports) != 1:
            raise Failure("PRINT: the page offered %r" % browser.evaluate("korvidaz.offered"))
        pdf = bytes(browser.evaluate("Array.from(korvidaz.read(%r))" % reports[0]))
        pdf_path = os.path.join(work, "report.pdf")
        open(pdf_path, "wb").write(pdf)
        pages = "?"
        if shutil.which("pdfinfo"):
            info = subprocess.run(["pdfinfo", pdf_path], capture_output=True, text=True)
            pages = next((l.split()[-1] for l in info.stdout.splitlines()
                          if l.startswith("Pages:")), "none")
            if info.returncode != 0 or pages not in ("2", "3"):
                raise Failure("PRINT: the report does not read as a PDF of its pages: %s %s"
                              % (info.stdout, info.stderr))
        # Written through the program's writer, whose fsync waited for
        # IndexedDB: there without a copy by the page, and after a reload.
        stored = browser.evaluate(STORED)
        if stored.get(reports[0][len("/korvidaz/"):]) != len(pdf) or any(
                p.endswith(".tmp") for p in stored):
            raise Failure("PRINT: IndexedDB holds %r, not the report of %d bytes" % (stored, len(pdf)))
        browser.load(url + "?printed")
        if bytes(browser.evaluate("Array.from(korvidaz.read(%r))" % reports[0])) != pdf:
            raise Failure("PRINT: the report came back changed after a reload")
        print("PRINT: the report %s (%d bytes, %s pages) is offered for download, is in "
              "IndexedDB and survives a reload" % (reports[0].rsplit("/", 1)[1], len(pdf), pages))
        sizes = test_report_pdf(args.program, work, pdf_path)
        print("PRINT: the page's PDF is %d bytes, the desktop's %d; pdftotext reads the same %d "
              "lines from both; its font is embedded" % sizes)

        test_page_controls(browser, work, payload)
        print("page controls: typing reaches the program after Files, How to use, a message's "
              "close button and Upload, and a click into the canvas takes the keys from the "
              "language choice")
        said = test_two_tabs(browser, work)
        print("two tabs: the second says %r, starts once the first is closed, finds its LAB1 and "
              "its own SAVE of LAB1 is refused as already there" % said)
        width, height = test_viewport(browser, work)
        print("500 x 400 viewport: the whole screen in %.0f x %.0f, ABOUT at its left edge "
              "answers" % (width, height))
        test_assignment_page(browser)
        print("?assignment=tune-pi.toml: fetched from the site and run under; a missing one "
              "ends the program naming it")
        went = test_keyboard(browser, work)
        print("keyboard: Tab and Shift+Tab leave the screen (for %s) and type nothing; Tab "
              "back shows its focus ring; Escape on the language menu gives the keys back; "
              "choosing a language while the program runs asks first" % " and ".join(went))
        box = test_full_screen(browser, work)
        print("full screen at 1280 x 800: the picture %.0f x %.0f at (%.0f, %.0f), sharp-bilinear "
              "from 2x; ABOUT's left edge answers the click" % (box[2], box[3], box[0], box[1]))
        test_swedish_page(browser)
        print("Swedish: the page's texts and messages follow the program's language; the "
              "language choice starts it in English")
        said = test_page_furniture(browser)
        print("favicon and manifest icons drawn; a write as the page closes is kept; storage "
              "cleared while open: %r, with Reload; messages close" % said)
        rate = pass_rate(browser, 1000)
        if rate < 900:  # the browser's timers alone give about 240
            raise Failure("?pass-rate=1000 runs %.0f passes a second" % rate)
        browser.call("Page.navigate", session=True, url=url + "?pass-rate=fast")
        said = browser.until("location.search === '?pass-rate=fast' &&"
                             " document.getElementById('ended')?.className === 'shown' && "
                             + MESSAGE, 20, "the page to say the program refused its pass rate")
        if "--pass-rate" not in said:
            raise Failure("?pass-rate=fast: the page says %r" % said)
        # Starting again does not ask for the same refusal.
        Page(browser).click_element("#again")
        browser.until("location.search === '' && window.korvidaz && korvidaz.ticks() > 0", 30,
                      "Start again to start the program without the refused pass rate")
        print("?pass-rate=1000: %.0f passes a second; ?pass-rate=fast: %s" % (rate, said))

        # Storage full: the program says that neither PRINT's report nor
        # SAVE's file was written, in the same message boxes as the headless
        # program on a full disk; the page adds nothing, and after a reload
        # the project is there but nothing of the report or the save (no
        # file, no temporary file). A browser takes a quota when it first
        # opens the storage: a fresh one.
        shots = headless_run(args.program, [], FULL_STORAGE, work, 480, "full", full_disk=True)
        full = Browser(args.chromium)
        try:
            full.load(url)
            # The offline copy counts against the same quota: gone too.
            full.call("Storage.clearDataForOrigin", session=True, origin=origin,
                      storageTypes="indexeddb,cache_storage,service_workers")
            # Room for the project's directory, not for a project file.
            full.call("Storage.overrideQuotaForOrigin", session=True, origin=origin,
                      quotaSize=10000)
            full.load(url + "?full&pass-rate=250")
            full.evaluate("window.warned = []; const warn = console.warn;"
                          " console.warn = (...a) => { warned.push(String(a[0])); warn(...a); }")
            play(Page(full), FULL_STORAGE, shots)
            warned = full.evaluate("korvidaz.flush().then(() => warned)")
            if warned:
                raise Failure("storage full: the console was warned %r" % warned)
            said = full.evaluate("korvidaz.flush().then(() =>"
                                 " document.getElementById('messageText').textContent)")
            if said:
                raise Failure("storage full: the program said so, and the page adds %r" % said)
            # An upload into the full storage says only that it was not stored.
            upload = os.path.join(work, "LAB9.KDZ")
            open(upload, "wb").write(payload)
            Page(full).upload(upload)
            said = full.until(MESSAGE, 10, "the upload's message")
            if said != "LAB9.KDZ could not be stored: the storage is full.":
                raise Failure("an upload into a full storage: the page says %r" % said)
            stored = full.evaluate(STORED)
            full.load(url + "?after-full")
            # The recording that could not be saved is kept all the same: the
            # program's recovery file, which the close journal held.
            left = [f["path"] for f in full.evaluate("korvidaz.files()")]
            if stored or left != ["NOBODY/AUTO1.KDZ"] or \
                    not full.evaluate("Module.FS.analyzePath('/korvidaz/NOBODY').exists"):
                raise Failure("storage full: IndexedDB holds %r, and after a reload the project "
                              "holds %r" % (stored, left))
        finally:
            full.close()
        print("storage full: the program's messages for PRINT and SAVE equal the headless "
              "program's on a full disk; the project is kept, nothing of the report or the save, "
              "and the unsaved recording in its recovery file")

        # A browser without WebAssembly, or with its storage refused, is told
        # so on the page; without storage the program runs all the same.
        for label, setup, ready in [
                ("no WebAssembly", "delete window.WebAssembly;", "true"),
                ("no storage", "Object.defineProperty(window, 'indexedDB', { get() {"
                 " throw new DOMException('refused', 'SecurityError'); } });",
                 "window.korvidaz && korvidaz.ticks() > 0")]:
            added = browser.call("Page.addScriptToEvaluateOnNewDocument", session=True,
                                 source=setup)
            query = "?" + label.replace(" ", "-")
            browser.call("Page.navigate", session=True, url=url + query)
            # Asked too early, the old page answers, or the new one has no
            # message element yet.
            said = browser.until("location.search === %r && (%s) &&"
                                 " document.getElementById('messageText')?.textContent"
                                 % (query, ready), 20, "the page's message without " + label[3:])
            browser.call("Page.removeScriptToEvaluateOnNewDocument", session=True,
                         identifier=added["identifier"])
            print("%s: the page says %r" % (label, said))

        # EXIT, OK and the farewell's click end the program; the page says so.
        browser.load(url)
        page = Page(browser)
        play(page, NEXT_START + EXIT_STEPS[:-1])
        page.click(*EXIT_STEPS[-1][1:], last=True)
        browser.until("document.getElementById('ended').className === 'shown'", 10,
                      "the page to say that the program ended")
        print("EXIT: the program ended and the page offers to start again")

        # Keys as the headless program takes them: extended keys and
        # Backspace in the name entry; Alt+Enter stays the page's.
        browser.call("Storage.clearDataForOrigin", session=True, origin=origin,
                     storageTypes="indexeddb")
        home = os.path.join(work, "keys")
        os.makedirs(home)
        shots = headless_run(args.program, [], KEYS, home, 480, "keys")
        browser.load(url + "?keys")
        browser.evaluate("window.fullScreens = 0; document.addEventListener('fullscreenchange',"
                         " () => { if (document.fullscreenElement) ++fullScreens; })")
        play(Page(browser), KEYS, shots)
        if not (browser.evaluate("Module.FS.analyzePath('/korvidaz/LAB2').exists")
                and os.path.isdir(os.path.join(home, "LAB2"))):
            raise Failure("keys: the project LAB2 was not made")
        went = browser.evaluate("fullScreens")
        print("keys: the arrows, Home, End and F1 to F10 arrive as 0 and the scan code, "
              "Backspace takes back one character, Enter accepts; Alt+Enter does not reach "
              "the program (the page %s)"
              % ("went full screen" if went else "did not go full screen in headless Chromium"))
        waited = test_offline(args, work)
        print("offline: after one visit the page runs with its server stopped; a new build "
              "replaces the kept one at the next visit with a server; a server that never "
              "answers: the kept copy runs after %.1f s" % waited)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("browser test passed in %.1f s" % (time.time() - started))


def run_bench(args):
    server, url = serve(args.page)
    browser = Browser(args.chromium)
    browser.url = url
    try:
        sizes = {}
        names = sorted(n for n in os.listdir(args.page) if n.startswith("korvidaz.")
                       or n == "sw.js" or re.match(r"icon-\d+\.png$", n))
        for name in names:
            data = open(os.path.join(args.page, name), "rb").read()
            sizes[name] = (len(data), len(gzip.compress(data, 9)))
        raw = sum(s[0] for s in sizes.values())
        packed = sum(s[1] for s in sizes.values())
        for name, (n, z) in sizes.items():
            print("size %-22s %9d bytes, gzip %8d" % (name, n, z))
        print("size of the whole download %9d bytes (%.2f MB; goal under 2 MB), gzip %d (%.2f MB)"
              % (raw, raw / 1e6, packed, packed / 1e6))

        firsts, ups = [], []
        for _ in range(5):
            browser.load(url + "?bench=%d" % len(firsts))
            firsts.append(browser.evaluate("korvidaz.presents[0]"))
            browser.until("korvidaz.titleUp() !== null", 20, "the title")
            ups.append(browser.evaluate("korvidaz.titleUp()"))
        cold = firsts[0]
        firsts.sort()
        ups.sort()
        print("page load to the title's first picture: median %.0f ms, first (cold) load %.0f ms "
              "(goal under 1000 ms)" % (firsts[len(firsts) // 2], cold))
        print("page load to the title complete (its animation and 1.5 s pause included): "
              "median %.0f ms" % ups[len(ups) // 2])

        def cpu(what, seconds=10):
            (before, _), ticks0, t0 = (browser.cpu_seconds(), browser.evaluate("korvidaz.ticks()"),
                                       time.time())
            time.sleep(seconds)
            (after, processes), ticks1, t1 = (browser.cpu_seconds(),
                                              browser.evaluate("korvidaz.ticks()"), time.time())
            print("%s: %.1f %% of one core over all %d of Chromium's processes, %.1f passes a "
                  "second" % (what, 100 * (after - before) / (t1 - t0), processes,
                              (ticks1 - ticks0) / (t1 - t0)))

        play(Page(browser), FIRST_START + [("wait", 10)])  # to the process screen
        cpu("idle on the process screen (goal under 2 %)")
        play(Page(browser), OPEN_ARCHIVE[:2] + [("click", 61, 411), ("wait", 10)])
        cpu("running: the tape recording, its plot drawn on the graph screen")
        for rate in (1000, 5000):
            print("?pass-rate=%d: %.0f passes a second at the title" % (rate, pass_rate(browser, rate)))

        browser.load(url + "?pass-rate=250")
        play(Page(browser), NEXT_START + PRINT)
        report = next(p for p in browser.evaluate("korvidaz.offered") if p.endswith(".pdf"))
        print("PRINT's PDF: %d bytes" % len(browser.evaluate("korvidaz.read(%r)" % report)))
    finally:
        browser.close()
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the folder of korvidaz.html")
    parser.add_argument("--program", help="the desktop program, for its headless shots")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--bench", action="store_true")
    parser.add_argument("--limit", type=int, default=900,
                        help="seconds the whole run may take (default 900)")
    parser.add_argument("--artifacts", help="a folder for the two screens of a check that fails")
    args = parser.parse_args()
    if args.artifacts:
        global ARTIFACTS
        ARTIFACTS = os.path.abspath(args.artifacts)
    # Closed standard descriptors (CI may give no standard input) would let
    # a pipe land on them; /dev/null holds their places.
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            os.open(os.devnull, os.O_RDWR)

    def stop(number, frame):
        raise Failure("stopped by signal %d" % number if number != signal.SIGALRM else
                      "the run took longer than %d s" % args.limit)

    # Every way out goes through the tear-down (the finally blocks).
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(number, stop)
    signal.alarm(args.limit)
    try:
        if args.bench:
            run_bench(args)
        else:
            if not args.program:
                parser.error("--program is needed for the test")
            run_test(args)
    except Failure as failure:
        print("browser test FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
