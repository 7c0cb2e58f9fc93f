"""The lab clock and the historian, through the real module."""

import time

import numpy as np
import pandas as pd
import pytest

import korvidaz


def closed_loop(**settings):
    return korvidaz.Simulation(running=True, auto_mode=True, **settings)


def test_the_clock_runs_the_passes_between_samples_as_run_does():
    sim, twin = closed_loop(recording_on=True), closed_loop(recording_on=True)
    times = list(sim.clock(10.0, 0.5))
    assert times[0] == 0.0 and len(times) == 21
    assert times[-1] == pytest.approx(10.0, abs=0.5 / korvidaz.DEFAULT_PASS_RATE)
    # Whole passes, rounded per sample, never drifting from the nominal time.
    assert np.all(np.abs(np.array(times) - np.arange(21) * 0.5) <= 0.5 / korvidaz.DEFAULT_PASS_RATE)
    twin.run(sim.passes)
    assert twin == sim


def test_the_clock_takes_the_bodys_own_passes_into_account():
    sim = closed_loop()
    for t in sim.clock(3.0, 1.0):
        sim.run(10)  # the body runs passes of its own
    assert sim.passes == round(3.0 * korvidaz.DEFAULT_PASS_RATE) + 10


def test_a_realtime_clock_keeps_the_wall_clocks_pace():
    sim = closed_loop()
    started = time.monotonic()
    times = list(sim.clock(2.0, 0.5, realtime=True, speedup=10.0))
    took = time.monotonic() - started
    assert took >= times[-1] / 10.0 - 0.01


@pytest.mark.parametrize("arguments,error", [
    ((10.0, 0.0), ValueError), ((10.0, -1.0), ValueError), ((float("inf"), 1.0), ValueError),
    ((10.0, 1.0, False, 0.0), ValueError), (("10", 1.0), TypeError), ((10.0, True), TypeError),
])
def test_the_clock_refuses_what_cannot_be_a_time(arguments, error):
    with pytest.raises(error):
        next(closed_loop().clock(*arguments))


def test_a_pi_controller_in_python_holds_the_level_the_historian_keeps_it(tmp_path):
    sim = korvidaz.Simulation.at_rest(50.0, auto=False)
    hist = korvidaz.Historian(sim, ["setpoint", "tank_level", "controller_output",
                                    ("error", lambda: 60.0 - sim.gauge_output)])
    integral, kc, ti = 0.0, 2.0, 60.0
    for t in sim.clock(600.0, 1.0):
        error = 60.0 - sim.gauge_output
        integral += error * 1.0
        sim.manual_output = min(100.0, max(0.0, 12.5 + kc * (error + integral / ti)))
        hist.update(t)
    frame = hist.frame
    assert list(frame.columns) == ["setpoint", "tank_level", "controller_output", "error"]
    assert frame.index.name == "time_s" and len(frame) == 601
    assert frame["tank_level"].iloc[-1] == pytest.approx(60.0, abs=0.5)
    path = tmp_path / "history.csv"
    hist.to_csv(path)
    again = pd.read_csv(path, index_col="time_s")
    assert np.allclose(again.to_numpy(), frame.to_numpy()) and np.allclose(again.index, frame.index)


def test_the_historian_plots_and_redraws_live_at_most_as_often_as_asked(monkeypatch):
    import matplotlib
    matplotlib.use("Agg")
    from korvidaz import _lab

    shown = []

    class Handle:
        def update(self, figure):
            shown.append(len(figure.axes[0].get_lines()[0].get_xdata()))

    def display(figure, display_id):
        shown.append(len(figure.axes[0].get_lines()[0].get_xdata()))
        return Handle()

    monkeypatch.setattr(_lab, "_display", lambda: display)
    sim = closed_loop()
    hist = korvidaz.Historian(sim, ["tank_level"], live=True, redraw=0.05)
    started = time.monotonic()
    for t in sim.clock(30.0, 0.1):
        hist.update(t)
        time.sleep(0.001)
    took = time.monotonic() - started
    assert 1 <= len(shown) <= took / 0.05 + 1
    assert shown == sorted(shown)  # each redraw holds what was kept by then
    ax = hist.plot()
    assert [line.get_label() for line in ax.get_lines()] == ["tank_level"]
    with pytest.raises(AttributeError):
        korvidaz.Historian(sim, ["tank_levle"])
    # Outside Jupyter, live draws nothing.
    monkeypatch.setattr(_lab, "_display", lambda: None)
    quiet = korvidaz.Historian(sim, ["tank_level"], live=True)
    quiet.update()
    assert quiet._shown is None
