"""KORVIDA-Z's level-control loop in Python: the simulator's own model, data
logger, project files and analysis, compiled from the same core library as the
program.

    >>> import korvidaz
    >>> sim = korvidaz.Simulation()
    >>> sim.running = True
    >>> sim.auto_mode = True
    >>> rec = sim.record(600)        # 600 samples as the logger takes them
    >>> rec.to_dataframe().tail()    # the CSV export's columns
    >>> sim.save("RUN1.KDZ")         # byte for byte as SAVE writes it

help(korvidaz.Simulation) lists every attribute with its limits.
"""

import os as _os

import numpy as _np

from ._core import (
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
)
from . import _core

__all__ = [
    "CHANNELS", "CHANNEL_CAPTIONS", "CHANNEL_COLOURS", "CSV_COLUMNS", "DEFAULT_PASS_RATE",
    "PLOTTER_COLOURS", "Diagnosis", "PlantAtRest", "Prediction", "Refinement",
    "TAPE_LENGTH", "FaceplateSettings", "Recording", "Simulation", "StepAnalysis",
    "StepFigures", "StepModel", "SweepResult", "analyse", "load", "sweep",
]

#: The logger's eight channel captions, channel 1 first.
CHANNEL_CAPTIONS = tuple(_core._channel_captions())
#: The plotter's colour of each channel (default colour table), as "#RRGGBB".
CHANNEL_COLOURS = tuple(_core._channel_colours())
#: The plotter's plot area, grid and axes colours (default colour table), as "#RRGGBB".
PLOTTER_COLOURS = tuple(_core._plotter_colours())
#: The columns of the CSV export (``korvidaz --csv``) and of Recording.to_dataframe().
CSV_COLUMNS = tuple(_core._csv_columns().split(","))

_CONSTANT_NAMES = ("tank_volume", "controller_time_constant", "gauge_time_constant",
                   "valve_time_constant", "sample_time", "sim_speed", "step_divider")


class Recording:
    """Samples recorded by Simulation.record(n), as the logger records them.

    counts  -- int16 array of shape (8, n): each value × 3, rounded as the tape
               stores it; channel order as CHANNEL_CAPTIONS.
    values  -- float array of shape (8, n): the counts in % and l/m (counts / 3).
    time    -- float array of shape (n,): seconds since the first sample at the
               default pass rate (100/3 passes per second).
    constants -- the system constants the samples were taken with, by name.
    characteristic -- the valve characteristic they were taken with.
    """

    def __init__(self, counts, values, time, constants, characteristic):
        self.counts = counts
        self.values = values
        self.time = time
        self.constants = dict(zip(_CONSTANT_NAMES, constants))
        self._constants = constants
        self._characteristic = tuple(characteristic)
        self.characteristic = ("equal-percentage" if characteristic[1] else
                               "quick-opening" if characteristic[2] else "linear")

    def __len__(self):
        return self.counts.shape[1]

    def __repr__(self):
        return f"<korvidaz.Recording of {len(self)} samples>"

    @classmethod
    def concatenate(cls, recordings):
        """One Recording of several taken one after the other (with the same
        constants): each one's time goes on from the one before, one sample
        time after its last sample."""
        recordings = list(recordings)
        if not recordings:
            raise ValueError("concatenate() needs at least one recording")
        times, start = [], 0.0
        for r in recordings:
            times.append(r.time + start)
            step = _core._seconds_per_sample(r._constants)
            start = times[-1][-1] + step if len(r) else start
        return cls(_np.concatenate([r.counts for r in recordings], axis=1),
                   _np.concatenate([r.values for r in recordings], axis=1),
                   _np.concatenate(times), recordings[-1]._constants,
                   recordings[-1]._characteristic)

    def to_dataframe(self):
        """A pandas DataFrame with the CSV export's columns (CSV_COLUMNS): the
        sample number from 1, the time in seconds and the eight channels."""
        import pandas as pd

        data = {CSV_COLUMNS[0]: _np.arange(1, len(self) + 1), CSV_COLUMNS[1]: self.time}
        for c, column in enumerate(CSV_COLUMNS[2:]):
            data[column] = self.values[c]
        return pd.DataFrame(data, columns=list(CSV_COLUMNS))

    def plot(self, channels=(1, 2, 5), ax=None, **kwargs):
        """Plots the channels (numbers 1..8) against time with matplotlib in
        the plotter's colours (each channel's, on its background and grid) and
        returns the axes. Extra keyword arguments go to every ax.plot call."""
        import matplotlib.pyplot as plt

        if ax is None:
            _, ax = plt.subplots()
        background, grid, axes = PLOTTER_COLOURS
        ax.set_facecolor(background)
        ax.grid(True, color=grid)
        for spine in ax.spines.values():
            spine.set_color(axes)
        for number in channels:
            if not 1 <= number <= CHANNELS:
                raise ValueError(f"channel {number} is not within 1 .. {CHANNELS}")
            ax.plot(self.time, self.values[number - 1], color=CHANNEL_COLOURS[number - 1],
                    label=CHANNEL_CAPTIONS[number - 1], **kwargs)
        ax.set_xlabel("time (s)")
        ax.legend()
        return ax

    def analyse(self, first=None, last=None, step=10.0, simulate=True, refine=True):
        """The analysis of ``korvidaz --analyse`` on these samples (at most
        3000, a tape's worth), first..last as 1-based sample numbers; a
        StepAnalysis. step is the setpoint step (%) the settings are checked
        on (--step); simulate=False leaves out the checks by simulation,
        refine=False the search for refined settings."""
        return _core._analyse_counts(self.counts, self._constants, self._characteristic,
                                     first, last, step, simulate, refine)


def _record(self, n):
    """Runs main-loop passes until the logger has taken n samples, counting
    passes as the main loop does (the sampling time and the speed decide when
    a sample is taken and when the model steps), and returns them as a
    Recording. While recording_on is set the tape records them too, as in the
    program. The interpreter lock is released meanwhile."""
    return Recording(**self._record(n))


def _analyse(self, first=None, last=None, step=10.0, simulate=True, refine=True):
    """The analysis of ``korvidaz --analyse`` on this simulation's tape (as a
    saved project file would hold it), samples first..last (1-based, default
    the whole recorded part); a StepAnalysis. step, simulate and refine as
    for Recording.analyse. The interpreter lock is released meanwhile."""
    return self._analyse_tape(first, last, step, simulate, refine)


def _repr(self):
    return (f"<korvidaz.Simulation level={self.tank_level:.2f} % setpoint={self.setpoint:.2f} % "
            f"{'AUTO' if self.auto_mode else 'MAN'} {'RUN' if self.running else 'STOP'}>")


def load(path):
    """A new simulation, in the program's initial state, with the project file
    at path (a str or path-like) loaded as LOAD loads it: the characteristic,
    the system constants and the tape, the tape position at its end. A file
    that is not exactly one project record raises ValueError, one that cannot
    be read OSError, each with the reason the command line gives."""
    return _core._load(_os.fsdecode(path))


def _save(self, path):
    """Writes the simulation as a project file (.KDZ) to path (a str or
    path-like), byte for byte as the program's SAVE does: the characteristic,
    the system constants and the tape, whole or not at all (a failed write
    leaves an earlier file as it was). Raises OSError when it cannot be
    written."""
    self._save(_os.fsdecode(path))


def _copy(self, memo=None):
    """An independent copy, for copy.copy and copy.deepcopy alike: a
    simulation shares nothing with another."""
    return self.copy()


Simulation.__copy__ = _copy
Simulation.__deepcopy__ = _copy
Simulation.save = _save
Simulation.record = _record
Simulation.analyse = _analyse
Simulation.__repr__ = _repr


def analyse(source, first=None, last=None, step=10.0, simulate=True, refine=True):
    """The analysis of a Simulation's tape, a Recording, or a project file
    named by its path; see Simulation.analyse."""
    if isinstance(source, (str, bytes)) or hasattr(source, "__fspath__"):
        source = load(source)
    return source.analyse(first, last, step, simulate, refine)


class SweepResult:
    """What sweep() returns, each array shaped as the broadcast settings
    (called ``shape`` here):

    settings -- the value of each swept setting per run, by name.
    iae      -- sum over the steps of |setpoint - tank level| (% × steps).
    final    -- array of shape (*shape, 8): the eight channel values after the
                last step (channel order as CHANNEL_CAPTIONS).
    trace    -- array of shape (*shape, 8, steps // every): the channel values
                after every ``every``-th step (empty when every is 0).
    time     -- seconds of each trace column at the default pass rate.
    """

    def __init__(self, settings, iae, final, trace, time):
        self.settings = settings
        self.iae = iae
        self.final = final
        self.trace = trace
        self.time = time

    def __repr__(self):
        return f"<korvidaz.SweepResult of {self.iae.size} runs, shape {self.iae.shape}>"


def sweep(base, steps, every=0, threads=None, **settings):
    """Runs many independent simulations, each a copy of base with some
    settings changed, for steps simulation steps, on all cores (threads, when
    given, caps the number of threads) with the interpreter lock released.

    Each keyword names a writable attribute (xp_value=..., reset_time=...,
    setpoint=..., running=...; the characteristic is set on base) and gives
    a value or an array of them; the arrays are broadcast together, so

        sweep(sim, 10_000, xp_value=xp[:, None], reset_time=reset[None, :])

    runs the whole grid. Every value is checked as an assignment would be
    before any run starts (ValueError names the run and the range). Returns a
    SweepResult.
    """
    if not settings:
        raise TypeError("sweep() needs at least one setting to vary")
    if "characteristic" in settings:
        raise TypeError("sweep() varies numbers and flags: set the characteristic on base")
    names = list(settings)
    arrays = _np.broadcast_arrays(*[_np.asarray(v) for v in settings.values()])
    shape = arrays[0].shape
    table = _np.column_stack([a.astype(float).ravel() for a in arrays]) if arrays[0].size \
        else _np.zeros((0, len(names)))
    out = _core._sweep(base, names, table, steps, every, 0 if threads is None else threads)
    frames = out["trace"].shape[2]
    time = _np.arange(1, frames + 1) * every * _core._passes_per_step(base) / DEFAULT_PASS_RATE
    return SweepResult(
        settings={n: a.copy() for n, a in zip(names, arrays)},
        iae=out["iae"].reshape(shape),
        final=out["final"].reshape(shape + (CHANNELS,)),
        trace=out["trace"].reshape(shape + (CHANNELS, frames)),
        time=time,
    )
