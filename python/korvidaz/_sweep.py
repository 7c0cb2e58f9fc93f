"""Sweeps: many runs from one base, on this machine's cores or on any
concurrent.futures.Executor."""

from __future__ import annotations

import concurrent.futures
import math
import os

import numpy as _np

from . import _core

CHANNELS = _core.CHANNELS


class SweepResult:
    """What sweep() returns, each array shaped as the broadcast settings
    (called ``shape`` here):

    settings -- the value of each swept setting per run, by name.
    iae      -- integral of |setpoint - tank level| over the run, % x s.
    final    -- array of shape (*shape, 8): the eight channel values after the
                last step (channel order as CHANNEL_CAPTIONS).
    trace    -- array of shape (*shape, 8, steps // every): the channel values
                after every ``every``-th step (empty when every is 0).
    time     -- array of shape (*shape, steps // every): the seconds of each
                trace column, each run at its own speed (sim_speed may be
                swept), at the default pass rate.
    seconds_per_step -- array of shape ``shape``: each run's seconds per step.
    """

    def __init__(self, settings, iae, final, trace, time, seconds_per_step):
        self.settings = settings
        self.iae = iae
        self.final = final
        self.trace = trace
        self.time = time
        self.seconds_per_step = seconds_per_step

    def __repr__(self):
        return f"<korvidaz.SweepResult of {self.iae.size} runs, shape {self.iae.shape}>"


def _checked(base, name, value):
    """The values as an array, checked as an assignment checks one: flags
    only True or False, numbers no flag and no text."""
    try:
        current = getattr(base, name)
    except AttributeError:
        raise TypeError(f"Simulation has no value named {name}") from None
    array = _np.asarray(value)
    kind = array.dtype.kind
    if isinstance(current, bool):
        if kind != "b":
            raise TypeError(f"{name} must be True or False, not {array.dtype} values")
    elif isinstance(current, int):
        if kind not in "iu":
            raise TypeError(f"{name} must be whole numbers, not {array.dtype} values")
    elif kind not in "iuf":
        raise TypeError(f"{name} must be numbers, not {array.dtype} values")
    return array


def _run_chunk(base, names, table, steps, every):
    """One chunk of a sweep, on one thread of whichever process runs it."""
    return _core._sweep(base, names, table, steps, every, 1)


def _workers(executor):
    count = getattr(executor, "_max_workers", None)
    return count if isinstance(count, int) and count > 0 else os.cpu_count() or 1


def sweep(base: _core.Simulation, steps: int, every: int = 0, threads: int | None = None,
          executor: concurrent.futures.Executor | None = None, chunk: int | None = None,
          **settings) -> SweepResult:
    """Runs many independent simulations, each a copy of base with some
    settings changed, for steps simulation steps, and returns a SweepResult.

    Each keyword names a writable attribute (xp_value=..., reset_time=...,
    setpoint=..., running=...; the characteristic is set on base) and gives
    a value or an array of them; the arrays are broadcast together, so

        sweep(sim, 10_000, xp_value=xp[:, None], reset_time=reset[None, :])

    runs the whole grid. Every value is checked as an assignment would be
    before any run starts: a flag takes only True or False, a number no
    flag and no text (TypeError), a value out of range raises ValueError
    naming the run and the range. The switches go in ahead of the settings
    in every run (auto_mode=False then manual_output=...).

    With executor=None the runs go to threads on this machine (threads, when
    given, caps their number) with the interpreter lock released. Any
    concurrent.futures.Executor (a ProcessPoolExecutor, a Dask client's
    get_executor(), ...) takes the runs instead in chunks of `chunk` runs
    (default: four chunks per worker), each simulated by the compiled core
    on one thread of the worker; the result is the same, in the same order.
    Ctrl-C stops the sweep with KeyboardInterrupt and no partial result.
    """
    if not settings:
        raise TypeError("sweep() needs at least one setting to vary")
    if "characteristic" in settings:
        raise TypeError("sweep() varies numbers and flags: set the characteristic on base")
    names = list(settings)
    arrays = _np.broadcast_arrays(*[_checked(base, n, v) for n, v in settings.items()])
    shape = arrays[0].shape
    runs = arrays[0].size
    table = (_np.column_stack([a.astype(float).ravel() for a in arrays]) if runs
             else _np.zeros((0, len(names))))
    if executor is None:
        out = _core._sweep(base, names, table, steps, every, 0 if threads is None else threads)
    else:
        out = _on_executor(executor, chunk, base, names, table, steps, every)
    frames = out["trace"].shape[2]
    per_step = out["seconds_per_step"]
    time = per_step[:, None] * (_np.arange(1, frames + 1) * every)[None, :]
    return SweepResult(
        settings={n: a.copy() for n, a in zip(names, arrays)},
        iae=out["iae"].reshape(shape),
        final=out["final"].reshape(shape + (CHANNELS,)),
        trace=out["trace"].reshape(shape + (CHANNELS, frames)),
        time=time.reshape(shape + (frames,)),
        seconds_per_step=per_step.reshape(shape),
    )


def _on_executor(executor, chunk, base, names, table, steps, every):
    runs = table.shape[0]
    if chunk is None:
        chunk = max(1, math.ceil(runs / (4 * _workers(executor))))
    elif isinstance(chunk, bool) or not isinstance(chunk, int) or chunk < 1:
        raise ValueError("chunk must be a whole number of runs, 1 or more")
    # The values' checks before anything is sent: a refused run stops the
    # sweep here, as it does locally.
    _core._sweep(base, names, table, 0, 0, 1)
    futures = [executor.submit(_run_chunk, base, names, table[i:i + chunk], steps, every)
               for i in range(0, runs, chunk)]
    try:
        parts = [f.result() for f in futures]
    except BaseException:
        for f in futures:
            f.cancel()
        raise
    if not parts:
        return _core._sweep(base, names, table, steps, every, 1)
    return {key: _np.concatenate([p[key] for p in parts]) for key in parts[0]}
