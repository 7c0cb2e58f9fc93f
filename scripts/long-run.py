#!/usr/bin/env python3
"""A long headless run through every screen, panel and dialog the program has,
once on the 480-line screen in English and once on the 350-line one in
Swedish. After the title and the first project (NOBODY), each round goes
through:
  the process screen: RUN/STOP, the tape panel, the valves, LEVEL and STEP,
    STATUS, HELP, ABOUT, the controller faceplate, the system panel,
    PROJECT (a new project refused, then created; a name cancelled; a name
    spoilt by an extended key) and EXIT cancelled;
  the logger screen: DRAW, the plotter panel, CLEAN, STATUS, HELP, ABOUT,
    the archive dialog (SAVE, SAVE over a name that exists, ERASE cancelled
    and done, ERASE and GET of a name that does not exist, GET, PROJECT),
    the plotter at its limits with DRAW and PRINT, DRAW and PRINT of an
    empty tape, PRINT of fresh data, and the tape panel;
with the tape recording for long stretches, so that DRAW and PRINT have
data. After the rounds, the controller and the system constants go to
their limits for a stretch, and the archive gets more files than its list
shows; at the end the tape runs to its end, then EXIT, OK and the
farewell. Project names hold an Å, file names an Ä. Run under the
sanitizers by `make test-asan`. It fails, with a line saying why, on an
exit code other than 0, anything on standard error (every sanitizer finding
goes there), a missing state file, fewer main-loop passes than the floor,
or a place it should have passed through and did not (state values at
checkpoints of the first round and at the end, the project files and
reports on disk).
  scripts/long-run.py BINARY [ROUNDS]
LONG_RUN_KEEP=DIR keeps each run's script, shots, state files and projects
in DIR/480 and DIR/350.

The dialogs', the archive's and the panels' buttons are clicked by name
(docs/headless.md); what is held for a number of ticks or has no name (the
menu, HELP, ABOUT, the valves, the disturbance buttons) by its place.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class Script:
    """The script of one run, for a screen of `height` lines."""

    def __init__(self, height, rounds):
        self.height = height
        self.rounds = rounds
        maxy = height - 1
        self.mid = maxy // 2
        # The disturbance panel and the tape panel: 120 above the foot.
        self.level_y = maxy - 87
        self.step_y = maxy - 67
        self.tape_y = maxy - 120
        self.round = 0
        self.lines = []

    # ---- building blocks ----

    def say(self, *lines):
        self.lines.extend(lines)

    def repeat(self, n, *lines):
        for _ in range(n):
            self.say(*lines)

    def menu(self, entry, wait=3):  # entry 1..8
        self.say(f"click {40 + 80 * (entry - 1)} 18", f"wait {wait}")

    def hold(self, x, y, button, ticks):
        self.say(f"mouse {x} {y}", f"press {button}", f"wait {ticks}", "release", "wait 2")

    def both(self, x, y, ticks):  # up, then down
        self.hold(x, y, "left", ticks)
        self.hold(x, y, "right", ticks)

    def answer(self, name):  # OK or CANCEL of a confirmation or a message
        self.say("wait 3", f"click {name}", "wait 3")

    # The text entry: a name and Enter, a name and OK, or CANCEL.
    def entry(self, name):
        self.say("wait 3", f"type {name}", "key enter", f"wait {len(name) + 4}")

    def entry_ok(self, name):
        self.say("wait 3", f"type {name}", f"wait {len(name) + 2}", "click OK", "wait 3")

    def entry_cancel(self):
        self.say("wait 3", "click CANCEL", "wait 3")

    def anywhere(self):  # closes HELP and ABOUT
        self.say("wait 3", f"click 320 {self.mid}", "wait 3")

    def check(self, name):  # a checkpoint, read by the checks
        self.say(f"state {name}.json")

    def first(self):
        return self.round == 0

    def shot(self, name):  # to look at, with LONG_RUN_KEEP
        if self.first():
            self.say(f"shot {name}.png")

    def odd(self):
        return self.round % 2 == 1

    # The tape panel (datalogger/tape_panel), at the same place on both
    # screens: a click, or the button held for ticks.
    TAPE = {"pause": (60, 33), "run": (60, 53), "rewind": (60, 73), "fforw": (60, 93),
            "reset": (150, 88)}

    def tape(self, button, ticks=None):
        if ticks is None:
            name = "TAPE-RESET" if button == "reset" else button.upper()
            self.say(f"click {name}", "wait 2")
        else:
            x, y = self.TAPE[button]
            self.hold(x, self.tape_y + y, "left", ticks)

    # ---- the process screen (menu: EXIT CONTROLLER RUN/STOP PROJECT SYSTEM
    # LOGGER STATUS GRAPH) ----

    # The tape panel opened and the tape started from the beginning; on the
    # 350-line screen the faceplate closes the panel again later.
    def process_tape(self):
        self.menu(6)  # LOGGER
        self.tape("reset")
        self.tape("run")
        self.say("wait 200")
        self.tape("pause")
        self.say("wait 40")
        self.tape("run")
        self.tape("rewind", 20)
        self.tape("fforw", 30)
        self.shot("tape")

    # The disturbances, while the tape records what they do.
    def disturbances(self):
        self.both(145, 50, 8)  # inlet valve
        self.both(400, 313, 8)  # outlet valve
        self.both(535, self.level_y, 6)  # LEVEL+/-
        self.say(f"click 535 {self.step_y}", "wait 300")  # STEP +: the outlet half as wide again
        self.hold(535, self.step_y, "right", 3)  # STEP -: halved
        self.say("wait 300")
        self.say(f"click 535 {self.step_y}", "wait 300")  # + once more, so it does not drift shut

    def boxes(self):
        self.menu(7, 5)  # STATUS open
        self.shot("status")
        self.menu(7)  # and closed
        self.say("click 610 4")  # HELP
        self.shot("help")
        self.anywhere()
        self.say("click 25 4")  # ABOUT
        self.anywhere()

    # The faceplate (panels/faceplate) at (20,100): a column of buttons, each
    # held with the left button (up) and then the right one (down).
    def faceplate(self):
        self.menu(2)  # CONTROLLER
        self.hold(67, 168, "left", 300)  # OUT, in manual only: the tank fills
        self.hold(67, 168, "right", 10)
        self.say("click AUTO", "wait 3")  # on or off each round
        for y in (148, 188, 208, 228, 248):  # SETP BIAS GAIN RESET RATE
            self.both(67, y, 15)
        self.hold(67, 148, "left", 30)  # and the setpoint up for good
        self.shot("faceplate")
        if self.odd():
            self.menu(2)  # closed, or left for GRAPH to close

    # The system panel (panels/system_panel) at (200,80): modal until OK.
    def system_panel(self):
        self.menu(5)  # SYSTEM
        for y in (113, 133, 153, 173):  # TANK VALVE CONTROLLER GAUGE
            self.both(247, y, 12)
        self.hold(247, 193, "right", 10)  # SPEED down, up to its limit
        self.hold(247, 193, "left", 12)
        self.say("click SAMPLE", "wait 3", "click SAMPLE right", "wait 3")  # up, down
        self.say("click EQUAL", "wait 3")
        if self.first():
            self.check("system")
        self.say("click QUICK", "wait 3", "click LINEAR", "wait 3")
        self.shot("system")
        self.say("click SYS-RESET", "wait 3")
        self.say("click SYS-OK", "wait 3")

    # PROJECT: a new name refused, then taken; the entry cancelled keeps the
    # name, which exists and is announced; an extended key in the name spoils
    # it, and the name stays too. The names hold an Å: code page 437 on the
    # screen, UTF-8 on the disk.
    def project(self):
        name = f"PÅ{self.round}"
        self.menu(4)
        self.entry(name)
        self.answer("CANCEL")  # "Create Directory ?"
        self.menu(4)
        self.entry(name)
        self.answer("OK")  # made and entered
        self.menu(4)
        self.entry_cancel()
        self.answer("OK")  # "Project : PÅ.."
        self.menu(4)
        self.say("wait 3", "type PQ", "key f1", "key enter", "wait 8")
        self.answer("OK")

    def process_screen(self):
        self.menu(3)  # RUN/STOP: stopped
        self.say("wait 30")
        self.menu(3)  # and running again
        self.process_tape()
        self.faceplate()
        self.disturbances()
        self.boxes()
        self.system_panel()
        self.project()
        self.menu(1)  # EXIT
        self.answer("CANCEL")
        if self.first():
            self.check("process")
        if not self.odd():
            self.menu(6)  # LOGGER: shut, or opened where the faceplate shut it
        if self.odd():
            self.menu(7)  # STATUS left open for GRAPH to close
        self.menu(8, 10)  # GRAPH

    # Once, after the rounds: the controller and the system constants at
    # their limits (the smallest tank, the fastest lags, the slowest
    # simulation, a long sample time), the loop left to run and record so,
    # and then the constants back to their defaults.
    def process_limits(self):
        self.menu(2)  # CONTROLLER
        self.hold(67, 208, "right", 1500)  # GAIN: Xp down to 1
        self.hold(67, 228, "right", 1500)  # RESET: Ti down to 1
        self.hold(67, 248, "left", 1500)  # RATE: Td up to 100
        self.menu(2)
        self.menu(5)  # SYSTEM
        self.hold(247, 113, "right", 300)  # TANK down to 1
        for y in (133, 153, 173):  # VALVE CONTROLLER GAUGE down to 1
            self.hold(247, y, "right", 2100)
        self.hold(247, 193, "right", 1100)  # SPEED down to 1
        self.repeat(4, "click SAMPLE", "wait 2")  # up to 5
        self.check("constants")
        self.say("click SYS-OK", "wait 3")
        self.menu(6)  # recording
        self.tape("reset")
        self.tape("run")
        self.menu(6)
        self.say("wait 5000")
        self.menu(5)  # SYSTEM: RESET, OK
        self.say("click SYS-RESET", "wait 3", "click SYS-OK", "wait 3")

    # ---- the logger screen (menu: CLEAN DRAW PLOTTER ARCHIVE PRINT LOGGER
    # STATUS PROCESS) ----

    def channels(self):  # the plotter panel's eight channel buttons
        for c in range(1, 9):
            self.say(f"click CH{c}", "wait 2")

    # The plotter panel (datalogger/plotter) at (70,50): STARTPOS is held.
    def plotter(self):
        self.menu(3)  # PLOTTER
        self.channels()  # all off
        self.say("click ZOOM", "wait 3")  # up
        self.hold(115, 258, "left", 25)  # STARTPOS up
        if self.first():
            self.check("plotter")
        self.hold(115, 258, "right", 5)  # and down a little
        self.say("click ZOOM right", "wait 3")  # down
        self.channels()  # all on
        self.shot("plotter")
        self.menu(3)  # closed

    # The archive dialog (archive/file_archive): modal until its OK.
    def archive(self):
        a, b = f"S{self.round}A", f"S{self.round}Ä"
        self.menu(4)  # ARCHIVE
        self.say("click SAVE", "wait 3", f"type {a}X", "key backspace", "key enter", "wait 9")
        self.say("click SAVE")
        self.entry_ok(b)
        self.say("click SAVE")
        self.entry(a)
        self.answer("OK")  # "already exists"
        self.say("click ERASE")
        self.entry(b)
        self.answer("CANCEL")  # "ARE YOU SURE ?"
        self.say("click ERASE")
        self.entry(b)
        self.answer("OK")  # and OK: gone
        self.say("click ERASE")
        self.entry("NONE")
        self.answer("OK")  # "NO such file"
        self.say("click GET")
        self.entry("NONE")
        self.answer("OK")
        self.say("click GET")
        self.entry(a)
        self.say("wait 3")  # the tape comes back full
        if self.first():
            self.check("archive")
        self.shot("archive")
        self.say("click PROJECT")
        self.entry_cancel()
        self.answer("OK")  # the name as it was
        self.say("click ARCHIVE-OK", "wait 3")

    # The plotter at its limits over the full tape GET brought back: DRAW and
    # PRINT at the largest zoom from the last start position, and DRAW again
    # with both at their least.
    def extremes(self):
        self.menu(3)  # PLOTTER
        self.repeat(6, "click ZOOM", "wait 2")  # up to its limit, and once more
        self.hold(115, 258, "left", 3000)  # STARTPOS to the end of the tape
        if self.first():
            self.check("limits")
        self.menu(3)
        self.menu(2, 5)  # DRAW
        self.print("key")  # the report at that zoom
        self.menu(3)
        self.repeat(6, "click ZOOM right", "wait 2")
        self.hold(115, 258, "right", 3000)
        self.menu(3)
        self.menu(2, 5)  # DRAW

    # Once, after the rounds: more project files than the archive's list has
    # places (70), then GET of one the list has no room for, and ERASE of
    # some.
    def archive_full(self):
        self.menu(8, 10)  # GRAPH
        self.menu(4)  # ARCHIVE
        for n in range(10, 85):
            self.say("click SAVE")
            self.entry(f"F{n}")
        self.say("shot archive-full.png")
        self.say("click GET")
        self.entry("F84")
        self.say("wait 3")
        for n in range(10, 85, 10):
            self.say("click ERASE")
            self.entry(f"F{n}")
            self.answer("OK")
        self.check("full")
        self.say("click ARCHIVE-OK", "wait 3")
        self.menu(8, 10)  # PROCESS

    # PRINT: the report drawn and written, then the wait for Enter or a click.
    def print(self, how):
        self.menu(5, 5)
        self.shot(f"print-{how}")
        self.say("key enter" if how == "key" else f"click 320 {self.mid}")
        self.say("wait 5")

    # On the 480-line screen the tape panel comes with the logger screen; on
    # the 350-line one the LOGGER entry opens it.
    def tape_panel(self):
        if self.height != 480:
            self.menu(6)

    def logger_screen(self):
        self.tape_panel()
        self.say("wait 400")  # still recording
        self.menu(2, 5)  # DRAW
        self.shot("draw")
        self.plotter()
        self.menu(2, 5)  # DRAW, with every channel back
        self.menu(1)  # CLEAN
        self.menu(7, 5)  # STATUS open, closed
        self.menu(7)
        self.say("click 610 4")  # HELP
        self.anywhere()
        self.say("click 25 4")  # ABOUT
        self.anywhere()
        self.archive()
        self.extremes()
        self.tape_panel()
        self.tape("reset")
        self.menu(2, 5)  # DRAW: "To few measured points !"
        self.answer("OK")
        self.menu(5, 5)  # PRINT: "tape to short"
        self.answer("OK")
        self.say("key enter", "wait 5")
        self.tape_panel()
        self.tape("run")
        self.say("wait 1400")  # fresh data for another report
        self.print("click")
        self.tape_panel()
        self.tape("fforw", 10)
        self.tape("rewind", 5)
        self.tape("pause")
        self.menu(6)  # LOGGER: closed and open again
        self.menu(6)
        self.tape("run")
        self.menu(8, 10)  # PROCESS

    def text(self):
        self.round = 0
        self.say("clock 09:05", "wait 2", "click 320 200", "wait 3")  # the title
        self.say("key enter", "wait 3")  # the project: NOBODY
        self.answer("OK")  # "Create Directory ?"
        self.shot("start")
        self.menu(3)  # RUN/STOP: running
        for self.round in range(self.rounds):
            self.process_screen()
            self.logger_screen()
        self.round = self.rounds
        self.process_limits()
        self.archive_full()
        # The tape to its end, and back a few: a GET while recording leaves it
        # at 3001, where one step back is still the end.
        self.menu(6)
        self.tape("fforw", 3000)
        self.say("wait 5")
        self.check("tapeend")
        self.tape("rewind", 5)
        self.menu(6)
        self.check("end")
        self.say("shot end.png")
        self.menu(1)  # EXIT
        self.answer("OK")
        self.check("farewell")
        self.say("shot farewell.png", f"click 320 {self.mid}", "wait 5")
        return "".join(line + "\n" for line in self.lines)


# ---- the checks ----


class Checks:
    def __init__(self, height, run, rounds, floor):
        self.height, self.run, self.rounds, self.floor = height, run, rounds, floor
        self.failed = False
        self.states = {}

    def why(self, text):
        print(f"long run, {self.height} lines: {text}")
        self.failed = True

    def state(self, name):
        if name not in self.states:
            try:
                with open(os.path.join(self.run, name + ".json"), encoding="utf-8") as f:
                    self.states[name] = json.load(f)
            except (OSError, ValueError):
                self.states[name] = None
        return self.states[name]

    @staticmethod
    def shown(value):
        if isinstance(value, bool):
            return "true" if value else "false"
        if isinstance(value, list):
            return "[" + ", ".join(Checks.shown(v) for v in value) + "]"
        return str(value)

    # A missing state file is reported once, not again for each value.
    def expect(self, name, key, value):
        s = self.state(name)
        if s is None:
            return
        got = self.shown(s.get(key, ""))
        if got != value:
            self.why(f"{name}: {key} is '{got}', not '{value}'")

    def more(self, name, key, least):
        s = self.state(name)
        if s is None:
            return
        got = s.get(key)
        if not isinstance(got, (int, float)) or isinstance(got, bool) or got < least:
            self.why(f"{name}: {key} is '{self.shown(got if got is not None else '')}', "
                     f"less than {least}")

    def all(self):
        for f in ("system", "process", "plotter", "archive", "limits", "constants", "full",
                  "tapeend", "end", "farewell"):
            path = os.path.join(self.run, f + ".json")
            if not os.path.isfile(path) or os.path.getsize(path) == 0:
                self.why(f"no state file {f}.json: the run did not get there")
        last = self.rounds - 1
        self.expect("system", "SystemPanelOpen", "true")
        self.expect("system", "CharEqualPercent", "true")
        self.expect("process", "ProjectName", "PÅ0")
        self.expect("process", "CurrentDirectory", os.path.join(self.run, "PÅ0"))
        self.expect("process", "Running", "true")
        self.expect("process", "RecordingOn", "true")
        self.expect("process", "AutoMode", "true")
        self.more("process", "TapePosition", 600)
        self.expect("plotter", "PlotterPanelOpen", "true")
        self.expect("plotter", "ZoomFactor", "2")
        self.expect("plotter", "ChannelEnabled", "[" + ", ".join(["false"] * 8) + "]")
        self.more("plotter", "StartPosition", 20)
        self.expect("archive", "ProjectFileName", "S0A")
        self.expect("archive", "TapePosition", "3000")
        self.expect("limits", "ZoomFactor", "5")
        self.expect("limits", "StartPosition", "2999")
        for key in ("XpValue", "ResetTime", "TankVolume", "ValveTimeConstant",
                    "ControllerTimeConstant", "GaugeTimeConstant", "SimSpeed"):
            self.expect("constants", key, "1")
        self.expect("constants", "RateTime", "100")
        self.expect("constants", "StepDivider", "100")
        self.expect("constants", "SampleTime", "5")
        self.expect("full", "ProjectFileName", "F80")
        files = glob.glob(os.path.join(self.run, f"PÅ{last}", "**", "F*.KDZ"), recursive=True)
        if len(files) != 67:
            self.why("the archive's last project does not hold the 67 files F10 to F84 less 8 "
                     "erased")
        self.expect("tapeend", "TapeAtEnd", "true")
        self.expect("end", "SimSpeed", "100")
        self.expect("end", "CurrentScreen", "1")
        self.expect("end", "TapeAtEnd", "false")
        self.more("end", "TapePosition", 2990)
        self.expect("end", "ProjectName", f"PÅ{last}")
        self.expect("end", "StartPosition", "1")
        self.expect("end", "ZoomFactor", "1")
        self.expect("end", "ChannelEnabled", "[" + ", ".join(["true"] * 8) + "]")
        self.more("end", "Passes", self.floor)
        self.expect("farewell", "QuitRequested", "true")
        for r in range(self.rounds):
            p = os.path.join(self.run, f"PÅ{r}")
            saved = os.path.join(p, f"S{r}A.KDZ")
            if not (os.path.isfile(saved) and os.path.getsize(saved) > 48000):
                self.why(f"PÅ{r}/S{r}A.KDZ was not saved")
            if os.path.exists(os.path.join(p, f"S{r}Ä.KDZ")):
                self.why(f"PÅ{r}/S{r}Ä.KDZ was not erased")
            pdfs = sorted(glob.glob(os.path.join(p, f"PÅ{r}-report-*.pdf")))
            if len(pdfs) < 2:  # two PRINTs a round, each its own file
                self.why(f"fewer than 2 report PDFs in PÅ{r}")
            if not pdfs or not open(pdfs[0], "rb").read(5) == b"%PDF-":
                self.why(f"PÅ{r} holds no PDF report")


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: long-run.py BINARY [ROUNDS]", file=sys.stderr)
        return 2
    binary = os.path.realpath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 8
    # Each round makes about 10000 main-loop passes. A click that misses
    # leaves a modal dialog open, whose ticks are no passes: the count falls
    # far short.
    floor = rounds * 9000
    # The whole run takes a few seconds under the sanitizers.
    time_limit = 60 + rounds * 10
    keep = os.environ.get("LONG_RUN_KEEP")
    if keep:
        os.makedirs(keep, exist_ok=True)
        top = os.path.realpath(keep)
    else:
        top = tempfile.mkdtemp()
    failed = False
    try:
        for height, args in ((480, []), (350, ["/S", "--ega"])):
            # Each run in a directory of its own: the projects start afresh.
            run = os.path.join(top, str(height))
            shutil.rmtree(run, ignore_errors=True)
            os.mkdir(run)
            with open(os.path.join(run, "long.kzs"), "w", encoding="utf-8") as f:
                f.write(Script(height, rounds).text())
            start = time.monotonic()
            checks = Checks(height, run, rounds, floor)
            with open(os.path.join(run, "out"), "wb") as out, \
                    open(os.path.join(run, "err"), "wb") as err:
                # A script that runs out ends the program, so only a loop that
                # never asks for a tick can hang it: at a limit far above its
                # usual length it is killed.
                try:
                    rc = subprocess.run([binary, *args, "--headless", "--script", "long.kzs"],
                                        cwd=run, stdout=out, stderr=err,
                                        timeout=time_limit).returncode
                except subprocess.TimeoutExpired:
                    rc = None
            took = time.monotonic() - start
            end = checks.state("end") or {}
            with open(os.path.join(run, "err"), encoding="utf-8", errors="replace") as f:
                errors = f.read()
            leaks = errors.count("ERROR: LeakSanitizer")
            print(f"long run, {height} lines: exit {rc if rc is not None else 'none'}, "
                  f"{end.get('Ticks', '?')} ticks, {end.get('Passes', '?')} main-loop passes, "
                  f"{leaks} leak reports, {took:.1f} s")
            if rc is None:
                checks.why(f"still running after {time_limit} s: killed")
            elif rc != 0:
                checks.why(f"exit code {rc}")
            if errors:
                checks.why("standard error is not empty:")
                print("\n".join(errors.splitlines()[:200]))
            checks.all()
            failed = failed or checks.failed
    finally:
        if not keep:
            shutil.rmtree(top, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
