"""Recordings: samples as the logger takes them."""

from __future__ import annotations

import numpy as _np

from . import _core

CHANNELS = _core.CHANNELS

#: The logger's eight channel captions, channel 1 first.
CHANNEL_CAPTIONS = tuple(_core._channel_captions())
#: The plotter's colour of each channel (default colour table), as "#RRGGBB".
CHANNEL_COLOURS = tuple(_core._channel_colours())
#: The plotter's plot area, grid and axes colours (default colour table), as "#RRGGBB".
PLOTTER_COLOURS = tuple(_core._plotter_colours())
#: The columns of the CSV export (``korvidaz --csv``) and of Recording.to_dataframe().
CSV_COLUMNS = tuple(_core._csv_columns().split(","))

_CURVES = {(True, False, False): "linear", (False, True, False): "equal-percentage",
           (False, False, True): "quick-opening"}


class Recording:
    """Samples recorded by Simulation.record(n), as the logger records them.

    counts  -- int16 array of shape (8, n): each value x 3, rounded as the tape
               stores it; channel order as CHANNEL_CAPTIONS.
    values  -- float array of shape (8, n): the counts in % and l/m (counts / 3).
    time    -- float array of shape (n,): seconds since the first sample at the
               default pass rate (100/3 passes per second).
    constants -- the system constants the samples were taken with, by name.
    characteristic -- the valve characteristic they were taken with.

    rec[a:b] is a Recording of those samples, their times as they were.
    """

    def __init__(self, counts, values, time, constants, characteristic):
        self.counts = counts
        self.values = values
        self.time = time
        self._constants = tuple(constants)
        self.constants = dict(zip(_core._CONSTANT_NAMES, self._constants))
        self._characteristic = tuple(bool(c) for c in characteristic)
        # The plant's own precedence when a damaged state holds several flags.
        self.characteristic = ("equal-percentage" if self._characteristic[1] else
                               "quick-opening" if self._characteristic[2] else "linear")

    def __len__(self):
        return self.counts.shape[1]

    def __repr__(self):
        return f"<korvidaz.Recording of {len(self)} samples>"

    def __getitem__(self, index: slice) -> Recording:
        if not isinstance(index, slice):
            raise TypeError("a Recording is sliced (rec[a:b]); rec.values[:, k] is one sample")
        if index.step not in (None, 1):
            raise ValueError("a Recording keeps every sample: no step in the slice")
        return Recording(self.counts[:, index].copy(), self.values[:, index].copy(),
                         self.time[index].copy(), self._constants, self._characteristic)

    @property
    def seconds_per_sample(self):
        """Seconds from one sample to the next with these constants."""
        return _core._seconds_per_sample(self._constants)

    @classmethod
    def concatenate(cls, recordings) -> Recording:
        """One Recording of several taken one after the other with the same
        constants and characteristic (others raise ValueError): each one's
        time goes on from the one before, one sample time after its last
        sample."""
        recordings = list(recordings)
        if not recordings:
            raise ValueError("concatenate() needs at least one recording")
        first = recordings[0]
        for i, r in enumerate(recordings[1:], 1):
            if r._constants != first._constants or r._characteristic != first._characteristic:
                changed = [n for n, a, b in zip(_core._CONSTANT_NAMES, first._constants,
                                                r._constants) if a != b]
                if r._characteristic != first._characteristic:
                    changed.append("characteristic")
                raise ValueError(f"recording {i} was taken with other "
                                 f"{', '.join(changed)} than recording 0: one recording holds "
                                 "one set of constants")
        times, start = [], 0.0
        for r in recordings:
            if len(r):
                times.append(r.time - r.time[0] + start)
                start = times[-1][-1] + r.seconds_per_sample
        return cls(_np.concatenate([r.counts for r in recordings], axis=1),
                   _np.concatenate([r.values for r in recordings], axis=1),
                   _np.concatenate(times) if times else _np.zeros(0), first._constants,
                   first._characteristic)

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

        for number in channels:
            if not 1 <= number <= CHANNELS:
                raise ValueError(f"channel {number} is not within 1 .. {CHANNELS}")
        if ax is None:
            _, ax = plt.subplots()
        plotter_style(ax)
        for number in channels:
            ax.plot(self.time, self.values[number - 1], color=CHANNEL_COLOURS[number - 1],
                    label=CHANNEL_CAPTIONS[number - 1], **kwargs)
        ax.set_xlabel("time (s)")
        ax.legend()
        return ax

    def analyse(self, first: int | None = None, last: int | None = None, step: float = 10.0,
                simulate: bool = True, refine: bool = True,
                overshoot: float = 10.0) -> _core.StepAnalysis:
        """The analysis of ``korvidaz --analyse`` on these samples (at most
        3000, a tape's worth), first..last as 1-based sample numbers; a
        StepAnalysis. step is the setpoint step (%, 0.5 to 50 either way, as
        --step) the settings are checked on; simulate=False leaves out the
        checks by simulation, refine=False the search for refined
        settings; overshoot (%, 0 to 50, as --overshoot) is the goal's
        limit: the shortest settling to the setpoint with the overshoot at
        most that."""
        return _core._analyse_counts(self.counts, self._constants, self._characteristic,
                                     first, last, step, simulate, refine, overshoot)


def plotter_style(ax):
    """The plotter's background, grid and axes colours on matplotlib axes."""
    background, grid, axes = PLOTTER_COLOURS
    ax.set_facecolor(background)
    ax.grid(True, color=grid)
    for spine in ax.spines.values():
        spine.set_color(axes)
