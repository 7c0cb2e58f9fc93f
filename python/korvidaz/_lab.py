"""The lab pattern: a clock that advances the simulation sample by sample,
and a historian that keeps chosen values at each sample."""

from __future__ import annotations

import math
from typing import Iterator
import time as _time

from . import _core
from ._recording import CHANNEL_COLOURS, plotter_style


def clock(sim: _core.Simulation, tfinal: float, tstep: float = 1.0, realtime: bool = False,
          speedup: float = 1.0) -> Iterator[float]:
    """Yields the simulation's time in seconds (0, tstep, 2 tstep, ... up to
    tfinal) since the first sample, running the main-loop passes in between
    (sim.run), so the logger and the speed act as in the program. Each time
    is the pass it stands at: tstep is rounded to whole passes of the
    default pass rate. realtime=True holds each sample back to the wall
    clock, speedup times as fast, as a lab kit runs; the body's own time
    counts towards the wait."""
    for name, value in (("tfinal", tfinal), ("tstep", tstep), ("speedup", speedup)):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise TypeError(f"{name} must be a number")
        if not math.isfinite(value) or value < 0 or (value == 0 and name != "tfinal"):
            raise ValueError(f"{name} must be a finite number above 0" +
                             (" or 0" if name == "tfinal" else ""))
    rate = _core.DEFAULT_PASS_RATE
    start = sim.passes
    samples = math.floor(tfinal / tstep + 1e-9)
    wall = _time.monotonic()
    for k in range(samples + 1):
        due = round(k * tstep * rate) - (sim.passes - start)
        if due > 0:
            sim.run(due)
        t = (sim.passes - start) / rate
        if realtime:
            pause = wall + t / speedup - _time.monotonic()
            if pause > 0:
                _time.sleep(pause)
        yield t


class Historian:
    """Values of a simulation kept at each sample: for a lab's own
    controller and its plots.

        hist = korvidaz.Historian(sim, ["setpoint", "tank_level", "controller_output"])
        for t in sim.clock(600, 1.0):
            ...                      # the student's controller
            hist.update(t)
        hist.frame                   # a DataFrame indexed by time_s

    values names Simulation attributes, or gives (name, function) pairs whose
    function is called with no argument at each update. live=True redraws a
    plot in Jupyter while the clock runs, at most once every `redraw`
    seconds of the wall clock (and once more at the end with
    Historian.show()); elsewhere live does nothing.
    """

    def __init__(self, sim: _core.Simulation,
                 values=("setpoint", "tank_level", "gauge_output", "controller_output"),
                 live: bool = False, redraw: float = 0.5) -> None:
        self.sim = sim
        self._sources = []
        for value in values:
            if isinstance(value, str):
                getattr(sim, value)  # an AttributeError now, not at the first update
                self._sources.append((value, lambda name=value: getattr(sim, name)))
            else:
                name, source = value
                if not callable(source):
                    raise TypeError(f"the value {name!r} needs a function to call")
                self._sources.append((str(name), source))
        self.columns = [name for name, _ in self._sources]
        self.times = []
        self.rows = []
        self.live = live
        self.redraw = redraw
        self._shown = None
        self._drawn = -math.inf
        self._figure = None

    def update(self, t: float | None = None) -> None:
        """Keeps the values as they stand at time t (default: the simulation's
        main-loop time, sim.passes at the default pass rate)."""
        if t is None:
            t = self.sim.passes / _core.DEFAULT_PASS_RATE
        self.times.append(float(t))
        self.rows.append([float(source()) for _, source in self._sources])
        if self.live and _time.monotonic() - self._drawn >= self.redraw:
            self.show()

    def __len__(self):
        return len(self.times)

    @property
    def frame(self):
        """The values as a pandas DataFrame, one column per value, indexed by
        the time in seconds (time_s)."""
        import pandas as pd

        return pd.DataFrame(self.rows, columns=self.columns,
                            index=pd.Index(self.times, name="time_s", dtype=float))

    def to_csv(self, path) -> None:
        """Writes the frame as CSV (time_s first) to path."""
        self.frame.to_csv(path)

    def plot(self, ax=None, columns=None):
        """Plots the values (or those named in columns) against time with
        matplotlib on the plotter's colours and returns the axes."""
        import matplotlib.pyplot as plt

        if ax is None:
            _, ax = plt.subplots()
        ax.clear()
        plotter_style(ax)
        frame = self.frame
        for i, name in enumerate(columns or self.columns):
            ax.plot(frame.index, frame[name], label=name,
                    color=CHANNEL_COLOURS[i % len(CHANNEL_COLOURS)])
        ax.set_xlabel("time (s)")
        if len(self.columns):
            ax.legend(loc="upper right")
        return ax

    def show(self) -> None:
        """Redraws the live plot now (in Jupyter; elsewhere nothing)."""
        display = _display()
        if display is None:
            return
        import matplotlib.pyplot as plt

        if self._figure is None:
            self._figure, ax = plt.subplots()
            plt.close(self._figure)  # shown through the display, not by pyplot
        else:
            ax = self._figure.axes[0]
        self.plot(ax=ax)
        if self._shown is None:
            self._shown = display(self._figure, display_id=True)
        else:
            self._shown.update(self._figure)
        self._drawn = _time.monotonic()


def _display():
    """IPython's display when running in a Jupyter kernel, else None."""
    try:
        from IPython import get_ipython
        from IPython.display import display
    except ImportError:
        return None
    shell = get_ipython()
    return display if shell is not None and hasattr(shell, "kernel") else None
