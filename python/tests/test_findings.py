"""What a lab package's users take for granted, one case per shortfall the
module had: interrupts, paths, starting states, pickles, parallel
simulations, checks as strict as the program's, and the package itself."""

import copy
import os
import pickle
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import korvidaz
from conftest import BINARY, run_command


def closed_loop(**settings):
    return korvidaz.Simulation(running=True, auto_mode=True, **settings)


# ---- 1: Ctrl-C ----

# (call, what the child checks after KeyboardInterrupt: the simulation is at
# the work already done)
LONG_CALLS = {
    "step": ("sim.step(2_000_000_000)",
             "twin = closed_loop(); twin.step(sim.steps); assert twin == sim"),
    "run": ("sim.run(2_000_000_000)",
            "twin = closed_loop(); twin.run(sim.passes); assert twin == sim"),
    "record": ("sim.sample_time = 100.0; sim.recording_on = True; sim.record(2_000_000)",
               "twin = closed_loop(sample_time=100.0, recording_on=True); twin.run(sim.passes);"
               " assert twin == sim and sim.tape_position > 1"),
    "sweep": ("result = korvidaz.sweep(sim, 2_000_000_000, threads=2, xp_value=[20.0, 40.0])",
              "assert 'result' not in dir() and sim.steps == 0"),
    # A search that takes seconds on one core; the simulation is only read.
    "analyse": ("import os; os.sched_setaffinity(0, {min(os.sched_getaffinity(0))});"
                " sim.sample_time = 100.0; sim.recording_on = True; sim.record(200);"
                " sim.setpoint = 70.0; sim.record(2800); before = sim.copy();"
                " result = sim.analyse()",
                "assert 'result' not in dir() and sim == before"),
}


def interrupted(call, check):
    """Runs call in a child, sends it SIGINT once it is under way; the
    seconds from the signal to KeyboardInterrupt."""
    script = textwrap.dedent(f"""
        import sys, time
        import korvidaz
        def closed_loop(**settings):
            return korvidaz.Simulation(running=True, auto_mode=True, **settings)
        sim = closed_loop()
        print("ready", flush=True)
        try:
            {call}
        except KeyboardInterrupt:
            caught = time.monotonic()
            {check}
            print("interrupted", caught, flush=True)
        else:
            print("finished", flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline().strip() == "ready"
        time.sleep(0.3)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        words = child.stdout.readline().split()
        assert child.wait(timeout=60) == 0
    finally:
        child.kill()
    assert words and words[0] == "interrupted", words
    return float(words[1]) - sent


@pytest.mark.parametrize("name", LONG_CALLS)
def test_ctrl_c_stops_a_long_call_at_the_work_done(name):
    assert interrupted(*LONG_CALLS[name]) < 1.0


# ---- 2: paths ----

PATHS = [
    ("str", lambda d: os.path.join(str(d), "A.KDZ")),
    ("bytes", lambda d: os.path.join(os.fsencode(d), b"A.KDZ")),
    ("path-like", lambda d: d / "A.KDZ"),
    ("non-UTF-8 bytes", lambda d: os.path.join(os.fsencode(d), b"\xe5\xe4.KDZ")),
    ("non-UTF-8 str", lambda d: os.path.join(str(d), os.fsdecode(b"\xe5\xe4.KDZ"))),
]


@pytest.mark.parametrize("form,make", PATHS, ids=[p[0] for p in PATHS])
def test_a_path_is_taken_as_open_takes_it(tmp_path, form, make):
    sim = closed_loop(tank_volume=20.0)
    path = make(tmp_path)
    sim.save(path)
    assert korvidaz.load(path).tank_volume == 20.0
    done = subprocess.run([BINARY, "--info", os.fsencode(path)], capture_output=True)
    assert done.returncode == 0, done.stderr
    assert korvidaz.analyse(path).lines()


@pytest.mark.parametrize("path", ["NEW.KDZ\0/../x.KDZ", b"NEW.KDZ\0"])
def test_an_embedded_nul_is_refused_and_nothing_written(tmp_path, path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    for call in (korvidaz.Simulation().save, korvidaz.load):
        with pytest.raises(ValueError, match="null"):
            call(path)
    assert os.listdir(tmp_path) == []


# ---- 3: starting states ----

# (attribute, values inside, values outside, what the message names)
STARTING_VALUES = [
    ("tank_level", [0.0, 100.0], [-0.1, 100.1], "0 .. 100"),
    ("gauge_output", [0.0, 100.0], [-1.0, 101.0], "0 .. 100"),
    ("valve_position", [0.0, 100.0], [-1e-9, 100.5], "0 .. 100"),
    ("controller_output", [0.0, 100.0], [-0.5, 1e3], "0 .. 100"),
    ("integral_sum", [-1e6, 1e6], [float("inf"), float("nan")], "finite"),
    ("derivative_sum", [-5.0, 5.0], [float("-inf")], "finite"),
    ("previous_error", [-100.0, 3.5], [float("nan")], "finite"),
    ("step_divider", [1.0, 100.0], [0.5, 101.0], "1 .. 100"),
    ("tape_position", [1, 3000], [0, 3001], "1 .. 3000"),
    ("zoom_factor", [1, 5], [0, 6], "1 .. 5"),
    ("start_position", [1, 2999], [0, 3000], "1 .. 2999"),
]


@pytest.mark.parametrize("name,inside,outside,named", STARTING_VALUES,
                         ids=[v[0] for v in STARTING_VALUES])
def test_the_headless_sets_values_are_writable_within_their_physical_range(
        name, inside, outside, named):
    sim = korvidaz.Simulation()
    for value in inside:
        setattr(sim, name, value)
        assert getattr(sim, name) == value
    for value in outside:
        before = pickle.dumps(sim)
        with pytest.raises(ValueError, match=name) as caught:
            setattr(sim, name, value)
        assert named in str(caught.value)
        assert pickle.dumps(sim) == before


def test_tape_at_end_is_written_as_it_stands():
    sim = korvidaz.Simulation(tape_at_end=True)
    assert sim.tape_at_end
    with pytest.raises(ValueError, match="end of the tape"):
        sim.recording_on = True
    # The flags of the state go in ahead of the switches they allow.
    assert korvidaz.Simulation(recording_on=True, tape_at_end=False).recording_on


AT_REST = [
    ("PI in AUTO", 50.0, True, dict(reset_time=40.0)),
    ("P in AUTO, an offset", 50.0, True, dict()),
    ("PID in AUTO", 30.0, True, dict(reset_time=40.0, rate_time=5.0)),
    ("manual", 70.0, False, dict()),
    ("equal-percentage", 40.0, True, dict(characteristic="equal-percentage")),
    ("quick-opening", 60.0, True, dict(characteristic="quick-opening", reset_time=30.0)),
    ("small tank, slow gauge", 20.0, True, dict(tank_volume=2.0, gauge_time_constant=100.0,
                                                        reset_time=40.0)),
]


@pytest.mark.parametrize("case,level,auto,settings", AT_REST, ids=[c[0] for c in AT_REST])
def test_at_rest_stays_at_rest(case, level, auto, settings):
    sim = korvidaz.Simulation.at_rest(level, auto=auto, **settings)
    assert sim.tank_level == sim.gauge_output == level and sim.auto_mode == auto
    assert sim.inflow_rate == pytest.approx(sim.outflow_rate, rel=1e-12)
    for name, value in settings.items():
        assert getattr(sim, name) == value
    start = {n: getattr(sim, n) for n in ("tank_level", "controller_output", "valve_position",
                                          "integral_sum", "setpoint")}
    sim.step(200_000)
    for name, value in start.items():
        assert getattr(sim, name) == pytest.approx(value, abs=1e-6), name


@pytest.mark.parametrize("level,settings,reason", [
    (90.0, dict(inlet_valve_opening=10.0), "more than the inlet gives"),
    (5.0, dict(characteristic="equal-percentage", outlet_valve_opening=1.0), "less than"),
    (100.0, dict(), "setpoint"),  # P only: the offset puts the setpoint beyond 100
    (101.0, dict(), "0 .. 100"),
])
def test_at_rest_refuses_a_level_that_cannot_be_held(level, settings, reason):
    with pytest.raises(ValueError, match=reason):
        korvidaz.Simulation.at_rest(level, **settings)


def test_keywords_reset_and_their_refusals():
    sim = korvidaz.Simulation(manual_output=30.0, auto_mode=False, running=True, xp_value=20)
    assert sim.manual_output == 30.0 and sim.xp_value == 20.0 and sim.running
    sim.step(1000)
    sim.reset()
    assert sim == korvidaz.Simulation()
    for bad, error in ((dict(xp_value=0.0), ValueError), (dict(tank_levle=5.0), TypeError),
                       (dict(steps=5), AttributeError), (dict(running=1), TypeError),
                       (dict(auto_mode=True, manual_output=20.0), ValueError)):
        with pytest.raises(error):
            korvidaz.Simulation(**bad)
    with pytest.raises(TypeError, match="setpoint"):
        korvidaz.Simulation.at_rest(50.0, setpoint=50.0)


# ---- 4: pickles, copies, equality ----

def test_a_simulation_pickles_copies_and_compares_as_its_whole_state():
    sim = closed_loop(recording_on=True, characteristic="quick-opening")
    sim.record(300)
    for twin in (pickle.loads(pickle.dumps(sim)), copy.copy(sim), copy.deepcopy(sim), sim.copy()):
        assert twin == sim and twin is not sim
        twin.step(1)
        assert twin != sim
    # A difference in the tape alone counts.
    tag, version, values = sim.__getstate__()
    tape = bytearray(values["tape"])
    tape[4321] ^= 1
    assert from_record((tag, version, {**values, "tape": bytes(tape)})) != sim
    assert from_record((tag, version, values)) == sim
    assert (sim == 5) is False
    with pytest.raises(TypeError):
        hash(sim)


def from_record(record):
    """What pickle.loads does with a state record."""
    sim = korvidaz.Simulation.__new__(korvidaz.Simulation)
    sim.__setstate__(record)
    return sim


@pytest.mark.parametrize("record,reason", [
    (("korvidaz.Simulation state", 2, {}), "state version 2; this korvidaz"),
    (("something else", 1, {}), "not a korvidaz.Simulation state record"),
    (("korvidaz.Simulation state", 1, {"tank_level": 5.0}), "has no"),
])
def test_a_foreign_state_record_is_refused_with_the_reason(record, reason):
    with pytest.raises(ValueError, match=reason):
        from_record(record)


def fields(value):
    """A result's attributes, nested results and all, for comparing."""
    if isinstance(value, (bool, int, float, str, dict)) or value is None:
        return value
    if isinstance(value, korvidaz.Diagnosis):
        return value.name
    return {n: fields(getattr(value, n)) for n in dir(value)
            if not n.startswith("_") and not callable(getattr(value, n))}


def step_test():
    """A simulation whose tape holds a step of OUT in manual from rest."""
    sim = korvidaz.Simulation(running=True, manual_output=15.0)
    sim.step(20000)
    sim.recording_on = True
    sim.record(100)
    sim.manual_output = 25.0
    sim.record(1400)
    return sim


def test_an_analysis_pickles_whole_and_refuses_a_foreign_version():
    sim = step_test()
    analysis = sim.analyse()
    again = pickle.loads(pickle.dumps(analysis))
    assert fields(again) == fields(analysis) and again.lines() == analysis.lines()
    assert again.plant.characteristic == "linear" and again.refined.prediction.figures.found
    tag, version, values = analysis.model.pi.__getstate__()
    settings = korvidaz.FaceplateSettings.__new__(korvidaz.FaceplateSettings)
    with pytest.raises(ValueError, match="record version 9"):
        settings.__setstate__((tag, 9, values))


# ---- 5: a lock per simulation ----

def test_reads_go_on_during_a_background_record_and_see_whole_passes():
    sim = closed_loop(recording_on=True, sample_time=100.0)
    worker = threading.Thread(target=sim.record, args=(200_000,))
    worker.start()
    seen = set()
    while worker.is_alive():
        tape = sim.tape
        written = int(np.count_nonzero(tape[0]))  # the setpoint is never 0 here
        # Whole samples only: a column is written in all its channels or none.
        assert not np.any(tape[:, written:]) and np.all(tape[0, :written])
        seen.add(sim.passes)
        time.sleep(0.005)
    worker.join()
    assert len(seen) > 2  # the reads were not held until the end


# ---- 6: checks as strict as the program's ----

@pytest.mark.parametrize("step", [0, 0.49, 50.01, -51, 1e9, float("nan")])
def test_the_analysis_takes_the_command_lines_steps(step):
    sim = korvidaz.Simulation()
    with pytest.raises(ValueError, match=r"0.5 .. 50"):
        sim.analyse(step=step)
    assert korvidaz.ANALYSIS_STEP_RANGE == (0.5, 50.0)


@pytest.mark.parametrize("settings", [
    dict(running=0.5), dict(running=[1, 0]), dict(xp_value=True), dict(xp_value=[True, False]),
    dict(xp_value="50"), dict(xp_value=["50", "60"]), dict(tape_position=2.5),
], ids=str)
def test_a_sweep_checks_types_as_an_assignment(settings):
    with pytest.raises(TypeError):
        korvidaz.sweep(closed_loop(), 10, **settings)


@pytest.mark.parametrize("order", [("auto_mode", "manual_output"), ("manual_output", "auto_mode")])
def test_a_sweep_sets_the_switches_first_whatever_the_keyword_order(order):
    values = {"auto_mode": False, "manual_output": np.array([20.0, 40.0])}
    result = korvidaz.sweep(closed_loop(), 2000, **{k: values[k] for k in order})
    assert list(result.final[:, 4]) == [20.0, 40.0]  # OUT held in manual


def test_a_sweep_of_the_speed_gives_each_run_its_own_seconds():
    base = closed_loop()
    speeds = np.array([100.0, 50.0, 10.0])
    result = korvidaz.sweep(base, 1000, every=100, sim_speed=speeds)
    for k, speed in enumerate(speeds):
        sim = closed_loop(sim_speed=speed)
        assert result.seconds_per_step[k] == sim.seconds_per_step
        assert result.time[k, -1] == pytest.approx(1000 * sim.seconds_per_step)
        iae = 0.0
        for _ in range(1000):
            sim.step()
            iae += abs(sim.setpoint - sim.tank_level)
        assert result.iae[k] == pytest.approx(iae * sim.seconds_per_step, rel=1e-12)  # % x s


def test_recordings_slice_and_join_only_with_one_set_of_constants():
    sim = closed_loop()
    a = sim.record(50)
    part = a[10:20]
    assert isinstance(part, korvidaz.Recording) and len(part) == 10
    assert np.array_equal(part.counts, a.counts[:, 10:20]) and part.time[0] == a.time[10]
    joined = korvidaz.Recording.concatenate([a[:25], a[25:]])
    assert np.allclose(joined.time, a.time)
    with pytest.raises(ValueError, match="step"):
        a[::2]
    with pytest.raises(TypeError):
        a[3]
    sim.sample_time = 5.0
    b = sim.record(20)
    with pytest.raises(ValueError, match="sample_time"):
        korvidaz.Recording.concatenate([a, b])
    sim.characteristic = "quick-opening"
    sim.sample_time = 1.0
    with pytest.raises(ValueError, match="characteristic"):
        korvidaz.Recording.concatenate([a, sim.record(5)])


def test_a_recording_too_large_for_the_machine_is_refused_before_it_runs():
    sim = closed_loop()
    started = time.monotonic()
    with pytest.raises(MemoryError, match="needs"):
        sim.record(10**15)
    assert sim.passes == 0 and time.monotonic() - started < 5


# ---- 7: the package ----

def test_the_package_states_its_version_types_and_signatures():
    done = run_command("--version")
    assert done.stdout.split()[1] == korvidaz.__version__
    folder = os.path.dirname(korvidaz.__file__)
    assert os.path.exists(os.path.join(folder, "py.typed"))
    with open(os.path.join(folder, "__init__.pyi")) as f:
        stub = f.read()
    # Every attribute and method of the simulation is in the stubs.
    for name in dir(korvidaz.Simulation):
        if not name.startswith("_"):
            assert f" {name}" in stub, name
    signatures = [getattr(korvidaz.Simulation, n).__doc__ or "" for n in dir(korvidaz.Simulation)
                  if callable(getattr(korvidaz.Simulation, n))]
    signatures.append(korvidaz._core._sweep.__doc__)
    assert not [s for s in signatures if "handle" in s]
    import inspect
    for function in (korvidaz.load, korvidaz.analyse, korvidaz.sweep, korvidaz.Simulation.record,
                     korvidaz.Simulation.analyse, korvidaz.Simulation.save,
                     korvidaz.Simulation.clock, korvidaz.Historian.update):
        signature = inspect.signature(function)
        bare = [p.name for p in signature.parameters.values()
                if p.annotation is p.empty and p.name not in ("self", "settings")]
        assert not bare and signature.return_annotation is not signature.empty, function


def test_the_analysis_takes_the_goal_and_refuses_one_outside_it():
    sim = step_test()
    loose = sim.analyse(overshoot=30.0)
    assert loose.refined.overshoot_target == 30.0
    assert loose.refined.prediction.figures.overshoot <= 30.0 or not loose.refined.meets_goal
    for bad in (-1.0, 50.5, float("nan")):
        with pytest.raises(ValueError, match="overshoot"):
            sim.analyse(overshoot=bad)
