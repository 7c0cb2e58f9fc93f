"""The same scenario in Python and in the headless program: the same values
and the same saved project file."""

import os

import numpy as np

import korvidaz
from conftest import TO_PROCESS_SCREEN, read_state, run_program, save_as



# (Python attribute, state-file name, value): the settings as a user would
# make them, then AUTO, RUN and the tape's RUN.
SETTINGS = [
    ("characteristic", "CharEqualPercent", "equal-percentage"),
    ("sim_speed", "SimSpeed", 50.0),
    ("sample_time", "SampleTime", 2.0),
    ("xp_value", "XpValue", 40.0),
    ("reset_time", "ResetTime", 30.0),
    ("rate_time", "RateTime", 5.0),
    ("running", "Running", True),
    ("auto_mode", "AutoMode", True),
    ("recording_on", "RecordingOn", True),
]
# Samples recorded, then the change made before the next stretch.
STRETCHES = [
    (150, ("setpoint", "Setpoint", 70.0)),
    (300, ("outlet_valve_opening", "OutletValveOpening", 80.0)),  # the disturbance
    (300, ("recording_on", "RecordingOn", False)),
]


def script_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return "true"  # the characteristic's flag
    return repr(value)


def compare_with_state(sim, state):
    """Every attribute the state file has, to 1e-12."""
    compared = 0
    for name in dir(korvidaz.Simulation):
        prop = getattr(korvidaz.Simulation, name)
        if not isinstance(prop, property) or name in ("characteristic", "tape", "passes_per_step",
                                                               "seconds_per_step"):
            continue
        key = "".join(part.capitalize() for part in name.split("_"))
        if key == "ChannelEnabled":
            assert list(sim.channel_enabled) == state[key]
            continue
        assert key in state, key
        mine = getattr(sim, name)
        if isinstance(mine, float):
            assert abs(mine - state[key]) <= 1e-12 * max(1.0, abs(mine)), (name, mine, state[key])
        else:
            assert mine == state[key], (name, mine, state[key])
        compared += 1
    assert compared >= 35


def test_a_scenario_gives_the_programs_values_and_its_project_file(tmp_path):
    # The start-up's passes, counted by the program itself.
    start = tmp_path / "start"
    start.mkdir()
    done = run_program(str(start), TO_PROCESS_SCREEN + "state s0.json\nquit\n")
    assert done.returncode == 0, done.stderr
    s0 = read_state(str(start / "s0.json"))

    sim = korvidaz.Simulation()
    sim.run(s0["Passes"])
    compare_with_state(sim, s0)

    script = TO_PROCESS_SCREEN
    for attribute, key, value in SETTINGS:
        setattr(sim, attribute, value)
        script += f"set {key} {script_value(value)}\n"
    recordings = []
    for samples, (attribute, key, value) in STRETCHES:
        before = sim.passes
        recordings.append(sim.record(samples))
        script += f"wait {sim.passes - before}\n"
        setattr(sim, attribute, value)
        script += f"set {key} {script_value(value)}\n"
    script += "state end.json\nlog tape.bin\n" + save_as("EXACT") + "quit\n"
    sim.save(str(tmp_path / "python.kdz"))

    run = tmp_path / "run"
    run.mkdir()
    done = run_program(str(run), script)
    assert done.returncode == 0, done.stderr
    compare_with_state(sim, read_state(str(run / "end.json")))

    tape = np.frombuffer((run / "tape.bin").read_bytes(), dtype="<i2").reshape(8, 3000)
    assert np.array_equal(sim.tape, tape)
    # The recordings are the tape's samples from position 1 on, value for value.
    counts = np.concatenate([r.counts for r in recordings], axis=1)
    assert np.array_equal(counts, tape[:, :counts.shape[1]])
    values = np.concatenate([r.values for r in recordings], axis=1)
    assert np.max(np.abs(values - tape[:, :counts.shape[1]] / 3.0)) <= 1e-12
    saved = (run / "NOBODY" / "EXACT.KDZ").read_bytes()
    assert len(saved) == 48045
    assert (tmp_path / "python.kdz").read_bytes() == saved
    assert not [n for n in os.listdir(tmp_path) if n.endswith(".tmp")]
