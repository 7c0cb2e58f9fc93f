"""Assignments from Python: the file read with tomllib and checked as the
program checks it, the student's plant drawn by the same hash, a recording
checked against the goals, and a class graded into a data frame."""

import os
import pathlib

import pytest

import korvidaz

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "assignments"


def test_the_file_is_checked_as_the_program_checks_it(tmp_path):
    bad = tmp_path / "lab.toml"
    bad.write_text('hand_in = "X"\n[task]\nkind = "setpoint-step"\nsteep = 3\n')
    with pytest.raises(ValueError, match=r":4: unknown key steep in \[task\]"):
        korvidaz.Assignment(bad)
    a = korvidaz.Assignment(EXAMPLES / "tune-pi.toml")
    assert a.hand_in == "TUNED"
    assert a.task == {"kind": "setpoint-step", "step": 10}
    assert list(a.goals) == ["overshoot", "settling_time", "offset", "iae"]


def test_the_plant_is_drawn_by_the_programs_hash(tmp_path):
    lab = tmp_path / "lab.toml"
    lab.write_text('title = "Lab"\nhand_in = "TUNED"\n[plant]\ntank_volume = 8\n'
                   'valve_time_constant = 20\ngauge_time_constant = 40\nvary = 0.25\n'
                   '[task]\nkind = "setpoint-step"\n')
    plant = korvidaz.Assignment(lab).plant_of("ANNA")
    assert (plant["tank_volume"], plant["valve_time_constant"],
            plant["gauge_time_constant"]) == (6.03, 22.79, 32.22)
    names = korvidaz._core._CONSTANT_NAMES
    for path in sorted(EXAMPLES.glob("*.toml")):
        a = korvidaz.Assignment(path)
        for student in ("ANNA", "BERT", "Åsa", "o'neil"):
            program = dict(zip(names, korvidaz._core._plant_of(os.fsencode(path), student)))
            for key, value in a.plant_of(student).items():
                if key != "characteristic":
                    assert program[key] == value, (path.name, student, key)


def experiment(a, student):
    """The student tunes the loop and makes the task's step in AUTO."""
    sim = a.simulation(student)
    sim.xp_value, sim.reset_time = 80, 60
    sim.auto_mode = True
    sim.running = True
    sim.record(1500)
    sim.recording_on = True
    sim.record(400)
    sim.setpoint = sim.setpoint + a.task["step"]
    sim.record(2000)
    return sim


def test_a_students_run_is_checked_and_graded(tmp_path):
    a = korvidaz.Assignment(EXAMPLES / "tune-pi.toml")
    sim = a.simulation("ANNA")
    plant = a.plant_of("ANNA")
    assert sim.tank_volume == plant["tank_volume"]
    assert sim.characteristic == "equal-percentage"
    assert (sim.setpoint, sim.manual_output, sim.auto_mode) == (40, 30, False)

    sim = experiment(a, "ANNA")
    checked = a.check(sim)
    assert checked["found"], checked["why"]
    assert checked["genuine"], checked["genuine_reason"]
    assert list(checked["goals"]) == list(a.goals)
    assert checked["met"] == sum(g["met"] for g in checked["goals"].values())

    (tmp_path / "ANNA").mkdir()
    sim.save(tmp_path / "ANNA" / "TUNED.KDZ")
    (tmp_path / "BERT").mkdir()
    sim.save(tmp_path / "BERT" / "TUNED.KDZ")  # ANNA's, copied
    (tmp_path / "CARL").mkdir()
    rows = korvidaz.grade(a, tmp_path)
    assert list(rows.columns) == ["student", "file", "status", "reason", "rise_s",
                                  "overshoot_pct", "settling_s", "offset_pct", "iae_pct_s",
                                  "met_overshoot", "met_settling_time", "met_offset", "met_iae",
                                  "met", "goals"]
    assert list(rows.student) == ["ANNA", "BERT", "CARL"]
    assert list(rows.status) == ["graded", "other-plant", "missing"]
    anna = rows.iloc[0]
    assert anna.overshoot_pct == checked["goals"]["overshoot"]["value"]
    assert anna.met == checked["met"] and anna.goals == 4
