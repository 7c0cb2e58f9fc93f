"""Assignments for a class: a teacher's TOML file (docs/teaching.md), each
student's plant drawn from it by the documented hash, a recording checked
against its goals and a class graded, as ``korvidaz --grade`` does."""

from __future__ import annotations

import math
import os
import tomllib

from . import _core
from ._core import Simulation
from ._paths import file_name as _file_name

# The constants the hash varies, in the order it draws them.
_VARIED = ("tank_volume", "valve_time_constant", "gauge_time_constant")
# Their ranges, as the system panel keeps them.
_LIMITS = {"tank_volume": (1.0, 25.0), "valve_time_constant": (1.0, 200.0),
           "gauge_time_constant": (1.0, 100.0)}
_CURVES = {"linear": "linear", "equal-percentage": "equal-percentage",
           "quick-opening": "quick-opening"}


def _fnv1a64(data: bytes) -> int:
    h = 14695981039346656037
    for byte in data:
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


class Assignment:
    """An assignment file, checked as the program checks it (ValueError with
    FILE:LINE: reason) and read with tomllib. ``title``, ``hand_in``,
    ``plant``, ``start``, ``task`` and ``goals`` are its tables as written."""

    def __init__(self, path: str | bytes | os.PathLike):
        self._name, self.path = _file_name(path)
        _core._read_assignment(self._name)
        with open(self._name, "rb") as f:
            data = tomllib.load(f)
        self.hand_in = data["hand_in"]
        self.title = data.get("title") or self.hand_in
        self.plant = dict(data.get("plant", {}))
        self.start = dict(data.get("start", {}))
        self.task = dict(data["task"])
        self.goals = dict(data.get("goals", {}))

    def __repr__(self) -> str:
        return f"<korvidaz.Assignment {self.title!r} hand_in={self.hand_in!r}>"

    def plant_of(self, student: str) -> dict:
        """The student's plant: the characteristic and the system constants
        the file sets, each varied one drawn from the name (docs/teaching.md)."""
        plant = {k: v for k, v in self.plant.items() if k not in ("vary", "hidden", "locked")}
        vary = float(self.plant.get("vary", 0.0))
        base = Simulation()
        for i, key in enumerate(_VARIED):
            value = float(self.plant.get(key, getattr(base, key)))
            if vary:
                text = f"{self.title}\n{self.hand_in}\n{student}\n{key}".encode()
                u = (_fnv1a64(text) >> 11) / 2.0**53
                low, high = _LIMITS[key]
                value = min(max(math.floor(100.0 * value * (1 - vary + 2 * vary * u) + 0.5) / 100.0,
                                low), high)
            plant[key] = value
        return plant

    def simulation(self, student: str) -> Simulation:
        """A new simulation with the student's plant and the start values, set
        through the same checks as the panels' buttons."""
        sim = Simulation()
        for key, value in self.plant_of(student).items():
            if key == "characteristic":
                sim.characteristic = _CURVES[value]
            else:
                setattr(sim, key, value)
        flags = {k: v for k, v in self.start.items() if isinstance(v, bool)}
        for key, value in self.start.items():
            if key not in flags:
                setattr(sim, key, value)
        for key, value in flags.items():
            setattr(sim, key, value)
        return sim

    def check(self, recording) -> dict:
        """The graded figures of a Recording (or a Simulation's tape) against
        the goals, as ``korvidaz --analyse FILE --assignment A`` prints them:
        ``found`` and ``why``, per goal its ``limit``, ``value`` and ``met``,
        the number ``met``, and whether the recording is ``genuine`` on its
        own plant."""
        if isinstance(recording, Simulation):
            counts = recording.tape
            constants = tuple(getattr(recording, n) for n in _core._CONSTANT_NAMES)
        else:
            counts, constants = recording.counts, recording._constants
        return _core._check_assignment(self._name, counts, constants)


def grade(assignment: Assignment | str | os.PathLike, folder: str | os.PathLike):
    """Grades each student folder of folder as ``korvidaz --grade`` does; a
    pandas DataFrame with grades.csv's columns, one row per student, sorted
    by student. Nothing is written."""
    import pandas as pd

    if not isinstance(assignment, Assignment):
        assignment = Assignment(assignment)
    rows = _core._grade(assignment._name, _file_name(folder)[0])
    columns = ["student", "file", "status", "reason", "rise_s", "overshoot_pct", "settling_s",
               "offset_pct", "iae_pct_s"] + [f"met_{g}" for g in assignment.goals] + ["met",
                                                                                        "goals"]
    return pd.DataFrame(rows, columns=columns)
