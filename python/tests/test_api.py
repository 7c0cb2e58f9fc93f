"""The module's interface: settings and their limits, steps, recordings,
project files, the analysis and sweeps."""

import copy
import inspect
import threading

import numpy as np
import pandas as pd
import pytest

import korvidaz
from conftest import run_command


def snapshot(sim):
    names = [n for n in dir(korvidaz.Simulation)
             if isinstance(getattr(korvidaz.Simulation, n), property) and n != "tape"]
    return {n: getattr(sim, n) for n in names}, sim.tape


def assert_unchanged(sim, before):
    values, tape = snapshot(sim)
    assert values == before[0]
    assert np.array_equal(tape, before[1])


def writable():
    return sorted(n for n in dir(korvidaz.Simulation)
                  if isinstance(getattr(korvidaz.Simulation, n), property)
                  and getattr(korvidaz.Simulation, n).fset is not None)


def test_what_the_panels_and_the_headless_set_write_is_writable_and_nothing_else():
    assert writable() == sorted([
        "auto_mode", "characteristic", "controller_bias", "controller_time_constant",
        "gauge_time_constant", "inlet_valve_opening", "manual_output", "outlet_valve_opening",
        "rate_time", "recording_on", "reset_time", "running", "sample_time", "setpoint",
        "sim_speed", "tank_volume", "valve_time_constant", "xp_value",
        # the headless set's starting points
        "controller_output", "derivative_sum", "gauge_output", "integral_sum",
        "previous_error", "start_position", "step_divider", "tank_level", "tape_at_end",
        "tape_position", "valve_position", "zoom_factor"])
    sim = korvidaz.Simulation()
    before = snapshot(sim)
    for name in ("inflow_rate", "outflow_rate", "control_error", "tank_capacity", "steps",
                 "passes", "logging_ticks", "char_linear", "channel_enabled",
                 "seconds_per_step"):
        with pytest.raises(AttributeError):
            setattr(sim, name, getattr(sim, name))
    assert_unchanged(sim, before)


# (attribute, a value inside, values outside, the range the message names)
RANGES = [
    ("setpoint", 100.0, [-0.1, 100.1], "0 .. 100"),
    ("controller_bias", 0.0, [-1, 101], "0 .. 100"),
    ("xp_value", 999.0, [0.99, 1000], "1 .. 999"),
    ("reset_time", 1.0, [0.5, 200.5], "1 .. 200"),
    ("rate_time", 100, [-0.01, 100.01], "0 .. 100"),
    ("outlet_valve_opening", 0.0, [-1e-9, 100.5], "0 .. 100"),
    ("inlet_valve_opening", 100.0, [101.0], "0 .. 100"),
    ("tank_volume", 1.0, [0.0, 1e9], ".."),
    ("sim_speed", 100.0, [0.0, 1e9], ".."),
    ("sample_time", 1.0, [0.0, 1e9], ".."),
]


@pytest.mark.parametrize("name,inside,outside,range_text", RANGES)
def test_values_outside_the_panels_limits_raise_and_change_nothing(name, inside, outside,
                                                                   range_text):
    sim = korvidaz.Simulation()
    for value in outside + [float("nan"), float("inf")]:
        before = snapshot(sim)
        with pytest.raises(ValueError, match=name) as caught:
            setattr(sim, name, value)
        assert range_text in str(caught.value)
        assert_unchanged(sim, before)
    setattr(sim, name, inside)
    assert getattr(sim, name) == inside
    setattr(sim, name, np.float64(inside) if inside % 1 else np.int64(inside))  # NumPy's too
    assert getattr(sim, name) == inside


@pytest.mark.parametrize("name,value", [
    ("setpoint", "50"), ("setpoint", None), ("setpoint", True), ("xp_value", [10]),
    ("running", 1), ("auto_mode", "yes"), ("recording_on", None), ("characteristic", 1),
    ("setpoint", 50j), ("setpoint", np.bool_(True)), ("running", np.float64(1.0)),
])
def test_a_value_of_the_wrong_type_raises_type_error_and_changes_nothing(name, value):
    sim = korvidaz.Simulation()
    before = snapshot(sim)
    with pytest.raises(TypeError):
        setattr(sim, name, value)
    assert_unchanged(sim, before)


def test_the_panels_rules_hold_out_in_auto_and_recording_at_the_tape_end():
    sim = korvidaz.Simulation()
    sim.manual_output = 30.0
    sim.auto_mode = np.bool_(True)  # NumPy's flag as well as Python's
    before = snapshot(sim)
    with pytest.raises(ValueError, match="AUTO"):
        sim.manual_output = 40.0
    assert_unchanged(sim, before)
    # The speed sets the step divider as the system panel does.
    sim.sim_speed = 25.0
    assert sim.step_divider == 4.0
    sim.recording_on = True
    sim.run(2 * 3000 * 5)
    assert sim.tape_at_end and not sim.recording_on
    with pytest.raises(ValueError, match="end of the tape"):
        sim.recording_on = True


@pytest.mark.parametrize("curve,flags", [
    ("linear", (True, False, False)),
    ("equal-percentage", (False, True, False)),
    ("quick-opening", (False, False, True)),
])
def test_the_characteristic_selects_one_flag(curve, flags):
    sim = korvidaz.Simulation()
    sim.characteristic = "quick-opening" if curve == "linear" else "linear"
    sim.characteristic = curve
    assert sim.characteristic == curve
    assert (sim.char_linear, sim.char_equal_percent, sim.char_quick_opening) == flags
    with pytest.raises(ValueError, match="equal-percentage"):
        sim.characteristic = "Linear"
    assert sim.characteristic == curve


def closed_loop(**settings):
    sim = korvidaz.Simulation()
    sim.running = True
    sim.auto_mode = True
    for name, value in settings.items():
        setattr(sim, name, value)
    return sim


def test_steps_are_the_same_however_they_are_cut_and_simulations_are_independent():
    whole, pieces, other = closed_loop(reset_time=40.0), closed_loop(reset_time=40.0), \
        closed_loop(xp_value=20.0)
    whole.step(5000)
    for n in (1, 999, 0, 4000):
        pieces.step(n)
    other.step(5000)
    twin = copy.deepcopy(whole)
    assert snapshot(whole)[0] == snapshot(pieces)[0] == snapshot(twin)[0]
    twin.step(1)
    assert twin.steps == 5001 and whole.steps == 5000
    assert whole.steps == 5000 and whole.passes == 0
    assert other.tank_level != whole.tank_level
    whole.step(np.int64(0))
    for bad, error in ((-1, ValueError), (2**70, ValueError), (1.5, TypeError), ("3", TypeError),
                       (True, TypeError)):
        with pytest.raises(error):
            whole.step(bad)


def test_threads_step_their_own_simulations_at_once_with_serial_results():
    serial = [closed_loop(setpoint=s) for s in (30.0, 50.0, 70.0, 90.0)]
    for sim in serial:
        sim.step(200_000)
    threaded = [closed_loop(setpoint=s) for s in (30.0, 50.0, 70.0, 90.0)]
    workers = [threading.Thread(target=sim.step, args=(200_000,)) for sim in threaded]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert [snapshot(s)[0] for s in serial] == [snapshot(s)[0] for s in threaded]


def test_a_recording_is_what_the_csv_export_gives_of_the_saved_tape(tmp_path):
    sim = closed_loop(sample_time=3.0, recording_on=True)
    first = sim.record(200)
    sim.setpoint = 75.0
    second = sim.record(400)
    assert first.counts.dtype == np.int16 and first.counts.shape == (8, 200)
    assert first.values.shape == (8, 200) and first.time.shape == (200,)
    assert np.allclose(np.diff(first.time), 4 / korvidaz.DEFAULT_PASS_RATE)  # past 3 × 1
    assert sim.tape_position == 601
    path = tmp_path / "REC.KDZ"
    sim.save(str(path))
    csv = tmp_path / "rec.csv"
    done = run_command("--export-csv", str(path), str(csv))
    assert done.returncode == 0, done.stderr
    exported = pd.read_csv(csv)
    frame = pd.concat([first.to_dataframe(), second.to_dataframe()], ignore_index=True)
    assert list(frame.columns) == list(exported.columns) == list(korvidaz.CSV_COLUMNS)
    assert np.abs(frame.iloc[:, 2:].to_numpy() - exported.iloc[:, 2:].to_numpy()).max() < 5e-5
    assert np.allclose(first.to_dataframe()["time_s"], exported["time_s"][:200])
    assert sim.record(0).counts.shape == (8, 0)


def test_load_gives_the_saved_state_and_save_after_load_is_byte_identical(tmp_path):
    sim = closed_loop(characteristic="quick-opening", tank_volume=20.0, recording_on=True)
    sim.run(1000)
    sim.save(str(tmp_path / "A.KDZ"))
    again = korvidaz.load(tmp_path / "A.KDZ")  # any path-like
    assert again.characteristic == "quick-opening" and again.tank_volume == 20.0
    assert np.array_equal(again.tape, sim.tape)
    assert again.tape_position == 3000 and not again.running and again.setpoint == 55.0
    again.save(str(tmp_path / "B.KDZ"))
    assert (tmp_path / "A.KDZ").read_bytes() == (tmp_path / "B.KDZ").read_bytes()
    with pytest.raises(OSError, match="cannot write"):
        sim.save(str(tmp_path / "missing" / "C.KDZ"))


@pytest.mark.parametrize("content", [b"", b"x" * 48044, b"x" * 48046, None, "directory"],
                         ids=["empty", "short", "long", "missing", "directory"])
def test_a_file_that_is_no_project_raises_with_the_command_lines_reason(tmp_path, content):
    path = tmp_path / "BAD.KDZ"
    if content == "directory":
        path.mkdir()
    elif content is not None:
        path.write_bytes(content)
    done = run_command("--info", str(path))
    assert done.returncode == 2
    # After the name, however the command line shortens it.
    reason = done.stderr.strip().removeprefix("korvidaz: ").split(": ", 1)[1]
    with pytest.raises((ValueError, OSError)) as caught:
        korvidaz.load(str(path))
    assert str(caught.value) == f"{path}: {reason}"


def test_the_analysis_is_the_one_the_command_line_prints(tmp_path):
    # A step test: OUT stepped in manual, then a setpoint step in AUTO.
    sim = korvidaz.Simulation()
    sim.running = True
    sim.manual_output = 15.0
    sim.step(20000)
    sim.recording_on = True
    sim.record(100)
    sim.manual_output = 25.0
    sim.record(1400)
    sim.recording_on = False
    path = tmp_path / "STEP.KDZ"
    sim.save(str(path))
    analysis = korvidaz.analyse(str(path))
    assert isinstance(analysis, korvidaz.StepAnalysis)
    done = run_command("--analyse", str(path))
    assert done.stdout.splitlines()[1:] == analysis.lines()
    model = analysis.model
    assert model.found and model.tunable and model.gain > 0 and model.time_constant > 0
    assert model.out_before == pytest.approx(15.0) and model.out_after == pytest.approx(25.0)
    assert not model.at_top and not model.unsettled
    assert isinstance(model.pi, korvidaz.FaceplateSettings) and 1 <= model.pi.xp <= 999
    assert sim.analyse().lines() == analysis.lines()
    # The checks by simulation, on the recording's own plant.
    assert not analysis.trouble and analysis.plant.found
    assert analysis.plant.characteristic == "linear"
    assert analysis.pi_predicted.found and analysis.pi_predicted.figures.found
    assert analysis.refined.found and analysis.refined.tried > 0
    quick = sim.analyse(simulate=False)
    assert not quick.plant.found and not quick.refined.found
    with pytest.raises(ValueError):
        sim.analyse(first=0)


def test_a_troubled_loop_is_diagnosed_as_the_command_line_diagnoses_it(tmp_path):
    sim = closed_loop(xp_value=10.0, reset_time=10.0, setpoint=50.0)
    sim.step(20000)
    sim.recording_on = True
    rest = sim.record(100)
    sim.setpoint = 60.0
    swing = korvidaz.Recording.concatenate([rest, sim.record(1500)])
    analysis = swing.analyse()
    path = tmp_path / "SWING.KDZ"
    sim.save(str(path))
    done = run_command("--analyse", str(path))
    assert done.returncode == 1 and analysis.trouble
    assert analysis.figures.diagnosis == korvidaz.Diagnosis.OUTPUT_AT_LIMIT
    assert not analysis.figures.found and analysis.figures.limit_share > 0
    assert korvidaz.analyse(path).lines() == done.stdout.splitlines()[1:]


def test_a_sweep_equals_the_same_runs_one_by_one_on_any_number_of_threads():
    base = closed_loop()
    xp = np.array([20.0, 60.0, 150.0])
    reset = np.array([15.0, 60.0, 200.0])
    grid = korvidaz.sweep(base, 3000, every=100, xp_value=xp[:, None], reset_time=reset[None, :])
    single = korvidaz.sweep(base, 3000, every=100, threads=1, xp_value=xp[:, None],
                            reset_time=reset[None, :])
    assert grid.iae.shape == (3, 3) and grid.final.shape == (3, 3, 8)
    assert grid.trace.shape == (3, 3, 8, 30) and grid.time.shape == (3, 3, 30)
    assert np.array_equal(grid.iae, single.iae) and np.array_equal(grid.trace, single.trace)
    for i, j in ((0, 0), (1, 2), (2, 1)):
        sim = base.copy()
        sim.xp_value, sim.reset_time = xp[i], reset[j]
        iae = 0.0
        for _ in range(3000):
            sim.step(1)
            iae += abs(sim.setpoint - sim.tank_level)
        assert grid.iae[i, j] == pytest.approx(iae * sim.seconds_per_step, rel=1e-12)
        assert grid.final[i, j, 1] == sim.tank_level
        assert grid.trace[i, j, 2, -1] == sim.gauge_output
    assert base.steps == 0  # the base itself is left as it was
    with pytest.raises(ValueError, match="run 2: xp_value 0 is outside 1 .. 999"):
        korvidaz.sweep(base, 10, xp_value=[50.0, 20.0, 0.0])


def test_plot_draws_the_channels_in_the_plotters_colours():
    import matplotlib
    matplotlib.use("Agg")
    rec = closed_loop().record(50)
    ax = rec.plot(channels=(1, 2, 4))
    assert [line.get_color() for line in ax.get_lines()] == [
        korvidaz.CHANNEL_COLOURS[0], korvidaz.CHANNEL_COLOURS[1], korvidaz.CHANNEL_COLOURS[3]]
    assert np.array_equal(ax.get_lines()[1].get_ydata(), rec.values[1])
    assert matplotlib.colors.to_hex(ax.get_facecolor()).upper() == korvidaz.PLOTTER_COLOURS[0]
    with pytest.raises(ValueError):
        rec.plot(channels=(9,))


def test_every_public_name_has_a_docstring():
    missing = []
    for name in korvidaz.__all__:
        obj = getattr(korvidaz, name)
        if inspect.isclass(obj) or callable(obj):
            if not (obj.__doc__ or "").strip():
                missing.append(name)
            if inspect.isclass(obj):
                for member, value in vars(obj).items():
                    if member.startswith("_") or (hasattr(obj, "__members__") and
                                                  member in ("name", "value")):
                        continue  # an enumeration's own
                    if not (getattr(value, "__doc__", None) or "").strip():
                        missing.append(f"{name}.{member}")
    assert missing == []
