#!/usr/bin/python3
"""The Python module against the C++ core: step(10_000_000) in steps per
second beside the C++ benchmark's, and a sweep of 1000 closed-loop runs of
10 000 steps on one core and on all of them.

    bench_python.py BUILD-DIR
"""

import json
import os
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(build, "python"))
import numpy as np  # noqa: E402

import korvidaz  # noqa: E402


def best_of(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def closed_loop():
    sim = korvidaz.Simulation()
    sim.running = True
    sim.auto_mode = True
    return sim


def cpp_steps_per_second():
    out = subprocess.run([os.path.join(build, "korvidaz_bench"), "--benchmark_format=json",
                          "--benchmark_filter=BM_ModelStep|BM_SimulationStep/fullPid:0",
                          "--benchmark_repetitions=3"],
                         capture_output=True, text=True, check=True).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            name = b["run_name"] if "run_name" in b else b["name"]
            best[name] = max(best.get(name, 0.0), b["steps/s"])
    return best


# Best of each, taken in turns: a shared machine's load falls on both alike.
steps = 10_000_000
sim = closed_loop()
python_rate, cpp = 0.0, {}
for _ in range(2):
    python_rate = max(python_rate, steps / best_of(3, lambda: sim.step(steps)))
    for name, rate in cpp_steps_per_second().items():
        cpp[name] = max(cpp.get(name, 0.0), rate)
print(f"step({steps:_}) from Python: {python_rate / 1e6:8.1f} M steps/s")
for name, rate in cpp.items():
    print(f"C++ {name:28s} {rate / 1e6:8.1f} M steps/s   Python at {100 * python_rate / rate:5.1f} %")
goal = 100 * python_rate / cpp["BM_ModelStep"]
print(f"goal: at least 80 % of the C++ model step: {'met' if goal >= 80 else 'NOT met'}")

base = closed_loop()
base.setpoint = 65.0
xp = np.linspace(10, 200, 40)
reset = np.linspace(5, 200, 25)
grid = dict(xp_value=xp[:, None], reset_time=reset[None, :])  # 1000 runs
one = best_of(2, lambda: korvidaz.sweep(base, 10_000, threads=1, **grid))
cores = os.cpu_count()
every = best_of(2, lambda: korvidaz.sweep(base, 10_000, **grid))
print(f"sweep of 1000 runs x 10 000 steps: one core {one:6.2f} s, {cores} cores {every:6.2f} s, "
      f"{one / every:4.1f} x")
