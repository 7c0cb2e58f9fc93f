"""Shared pieces: the headless program and scripts for it."""

import json
import os
import subprocess

BINARY = os.environ.get("KORVIDAZ_BINARY", "korvidaz")

# From the title to the running main loop on the process screen, in the
# project NOBODY (created in the start directory).
TO_PROCESS_SCREEN = ("clock 09:05\nwait 2\nclick 320 200\nwait 2\nkey enter\nwait 2\n"
                     "click OK\nwait 2\n")


def click(x, y):
    return f"mouse {x} {y}\npress left\nwait 1\nrelease\nwait 2\n"


def menu(entry):
    return click(4 + 79 * (entry - 1) + 37, 18)


def save_as(name):
    """GRAPH, ARCHIVE, SAVE with the name typed, OK: on the 480-line screen."""
    return (menu(8) + menu(4) + "click SAVE\nwait 1\n" +
            f"type {name}\nkey enter\nwait {len(name) + 2}\n" + "click ARCHIVE-OK\nwait 1\n")


def run_program(directory, script, *args):
    """Runs korvidaz headless in directory on the script; its exit code,
    standard output and standard error."""
    path = os.path.join(directory, "script.kzs")
    with open(path, "w") as f:
        f.write(script)
    return subprocess.run([BINARY, *args, "--headless", "--script", path], cwd=directory,
                          capture_output=True, text=True, timeout=120)


def run_command(*args, cwd=None):
    return subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=60, cwd=cwd)


def read_state(path):
    with open(path) as f:
        return json.load(f)
