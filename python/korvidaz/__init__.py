"""KORVIDA-Z's level-control loop in Python: the simulator's own model, data
logger, project files and analysis, compiled from the same core library as the
program.

    >>> import korvidaz
    >>> sim = korvidaz.Simulation(running=True, auto_mode=True)
    >>> rec = sim.record(600)        # 600 samples as the logger takes them
    >>> rec.to_dataframe().tail()    # the CSV export's columns
    >>> sim.save("RUN1.KDZ")         # byte for byte as SAVE writes it

help(korvidaz.Simulation) lists every attribute with its limits.
"""

from __future__ import annotations

import os

from . import _core
from ._core import (
    ANALYSIS_STEP_RANGE,
    CHANNELS,
    DEFAULT_PASS_RATE,
    TAPE_LENGTH,
    Diagnosis,
    FaceplateSettings,
    PlantAtRest,
    Prediction,
    Refinement,
    Simulation,
    StepAnalysis,
    StepFigures,
    StepModel,
    __version__,
)
from ._assignment import Assignment, grade
from ._lab import Historian, clock as _clock
from ._paths import file_name as _file_name
from ._recording import (
    CHANNEL_CAPTIONS,
    CHANNEL_COLOURS,
    CSV_COLUMNS,
    PLOTTER_COLOURS,
    Recording,
)
from ._sweep import SweepResult, sweep

__all__ = [
    "Assignment", "grade",
    "ANALYSIS_STEP_RANGE", "CHANNELS", "CHANNEL_CAPTIONS", "CHANNEL_COLOURS", "CSV_COLUMNS",
    "DEFAULT_PASS_RATE", "PLOTTER_COLOURS", "TAPE_LENGTH", "Diagnosis", "FaceplateSettings",
    "Historian", "PlantAtRest", "Prediction", "Recording", "Refinement", "Simulation",
    "StepAnalysis", "StepFigures", "StepModel", "SweepResult", "analyse", "load", "sweep",
    "__version__",
]


def _record(self, n: int) -> Recording:
    """Runs main-loop passes until the logger has taken n samples, counting
    passes as the main loop does (the sampling time and the speed decide when
    a sample is taken and when the model steps), and returns them as a
    Recording. While recording_on is set the tape records them too, as in the
    program. A count the machine's memory cannot hold raises MemoryError
    before anything runs."""
    return Recording(**self._record(n))


def _analyse(self, first: int | None = None, last: int | None = None, step: float = 10.0,
             simulate: bool = True, refine: bool = True, overshoot: float = 10.0) -> StepAnalysis:
    """The analysis of ``korvidaz --analyse`` on this simulation's tape (as a
    saved project file would hold it), samples first..last (1-based, default
    the whole recorded part); a StepAnalysis. step, simulate, refine and
    overshoot as for Recording.analyse."""
    return self._analyse_tape(first, last, step, simulate, refine, overshoot)


def _repr(self) -> str:
    return (f"<korvidaz.Simulation level={self.tank_level:.2f} % setpoint={self.setpoint:.2f} % "
            f"{'AUTO' if self.auto_mode else 'MAN'} {'RUN' if self.running else 'STOP'}>")


def load(path: str | bytes | os.PathLike) -> Simulation:
    """A new simulation, in the program's initial state, with the project file
    at path (str, bytes or os.PathLike, as open() takes them) loaded as LOAD
    loads it: the characteristic, the system constants and the tape, the tape
    position at its end. A file that is not exactly one project record raises
    ValueError, one that cannot be read OSError, each with the reason the
    command line gives."""
    name, shown = _file_name(path)
    return _core._load(name, shown)


def _save(self, path: str | bytes | os.PathLike) -> None:
    """Writes the simulation as a project file (.KDZ) to path (str, bytes or
    os.PathLike), byte for byte as the program's SAVE does: the
    characteristic, the system constants and the tape, whole or not at all (a
    failed write leaves an earlier file as it was). Raises OSError when it
    cannot be written."""
    name, shown = _file_name(path)
    self._save(name, shown)


Simulation.save = _save
Simulation.record = _record
Simulation.analyse = _analyse
Simulation.clock = _clock
Simulation.__repr__ = _repr


def analyse(source: Simulation | Recording | str | bytes | os.PathLike,
            first: int | None = None, last: int | None = None, step: float = 10.0,
            simulate: bool = True, refine: bool = True, overshoot: float = 10.0) -> StepAnalysis:
    """The analysis of a Simulation's tape, a Recording, or a project file
    named by its path; see Simulation.analyse."""
    if isinstance(source, (str, bytes)) or hasattr(source, "__fspath__"):
        source = load(source)
    return source.analyse(first, last, step, simulate, refine, overshoot)
