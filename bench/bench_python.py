#!/usr/bin/python3
"""The Python module against its floors, its threads and its executors.

    bench_python.py BUILD-DIR [--runs N]

Each line says what it measures, beside its floor: the same arithmetic in a
bare C++ loop inside the module (no call, no lock, no slices), with the
ratio. Then four threads on four simulations against one, and a sweep of
--runs runs (default 10^5) x 10^4 steps on threads, on a process pool and on
a local Dask cluster, with the cost of one chunk on each.
"""

import argparse
import concurrent.futures
import multiprocessing
import os
import sys
import threading
import time
import warnings

import numpy as np

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=100_000)
    args = parser.parse_args()
    # The workers of the pools import the same build.
    os.environ["PYTHONPATH"] = os.path.join(os.path.abspath(args.build), "python")
    sys.path.insert(0, os.environ["PYTHONPATH"])
import korvidaz  # noqa: E402

CORES = os.cpu_count() or 1


def best_of(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def closed_loop():
    return korvidaz.Simulation(running=True, auto_mode=True)


def floor(what, n):
    return min(korvidaz._core._floor_seconds(what, n) for _ in range(3))


def line(what, seconds, floor_seconds, goal):
    ratio = seconds / floor_seconds
    print(f"{what:44s} {seconds * 1e9:9.1f} ns   floor {floor_seconds * 1e9:7.1f} ns   "
          f"{ratio:5.2f} x  (goal <= {goal} x: {'met' if ratio <= goal else 'NOT met'})")


def main():
    # ---- per call and per step, against the bare loop ----
    print("== per step, against a bare C++ loop of the same arithmetic")
    sim = closed_loop()
    calls = 200_000
    per_call = best_of(5, lambda: [sim.step(1) for _ in range(calls)]) / calls
    # The list comprehension's own cost is Python's, not the module's: shown apart.
    empty = best_of(5, lambda: [None for _ in range(calls)]) / calls
    step_floor = floor("step", 10_000_000) / 10_000_000
    line("step(1), one call from Python", per_call, step_floor, 10)
    print(f"{'  of which the loop around the calls':44s} {empty * 1e9:9.1f} ns")
    n = 10_000_000
    line("step(10_000_000), per step", best_of(3, lambda: sim.step(n)) / n, step_floor, 1.2)
    pass_floor = floor("pass", 10_000_000) / 10_000_000
    line("run(10_000_000), per main-loop pass", best_of(3, lambda: sim.run(n)) / n, pass_floor, 1.2)
    recorder = closed_loop()
    samples = 1_000_000
    record_floor = floor("record", samples) / samples
    line("record(1_000_000), per sample", best_of(3, lambda: recorder.record(samples)) / samples,
         record_floor, 1.2)

    # ---- threads: separate simulations in parallel ----
    print("\n== four threads, each with its own simulation, against one thread")


    def scaling(call):
        sims = [closed_loop() for _ in range(4)]
        one = best_of(2, lambda: call(sims[0]))
        workers = []

        def four():
            workers[:] = [threading.Thread(target=call, args=(s,)) for s in sims]
            for w in workers:
                w.start()
            for w in workers:
                w.join()

        return 4 * one / best_of(2, four)


    for name, call in (("step(5_000_000)", lambda s: s.step(5_000_000)),
                       ("run(5_000_000)", lambda s: s.run(5_000_000)),
                       # Ten records of arrays malloc reuses: a fresh 88 MB each time would
                       # measure the kernel's page faults, which queue on one lock.
                       ("10 x record(100_000)", lambda s: [s.record(100_000) for _ in range(10)])):
        speedup = scaling(call)
        print(f"{name:20s} {speedup:4.2f} x   (goal >= 3.5 x: {'met' if speedup >= 3.5 else 'NOT met'})")

    # ---- sweeps: threads, a process pool, a Dask cluster ----
    runs, steps = args.runs, 10_000
    print(f"\n== a sweep of {runs:_} runs x {steps:_} steps on {CORES} cores"
          + ("" if runs == 100_000 else " (scaled down with --runs)"))
    base = closed_loop()
    base.setpoint = 65.0
    xp = np.linspace(10, 200, runs)


    def report(name, seconds, chunk_cost):
        print(f"{name:34s} {seconds:7.2f} s   {runs * steps / seconds / 1e6:7.1f} M steps/s   "
              f"a chunk costs {chunk_cost * 1e3:6.2f} ms beyond its runs")


    def chunk_cost(executor):
        # 400 chunks of one run of one step: all but the overhead is nothing.
        tiny = np.full(400, 50.0)
        korvidaz.sweep(base, 1, executor=executor, chunk=1, xp_value=tiny[:8])  # warm the workers
        return best_of(2, lambda: korvidaz.sweep(base, 1, executor=executor, chunk=1,
                                                 xp_value=tiny)) / 400


    threaded = best_of(1, lambda: korvidaz.sweep(base, steps, xp_value=xp))
    report("threads (executor=None)", threaded, 0.0)
    per_run = threaded * CORES / runs
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(CORES, mp_context=context) as pool:
        cost = chunk_cost(pool)
        report(f"process pool of {CORES}", best_of(1, lambda: korvidaz.sweep(
            base, steps, executor=pool, xp_value=xp)), cost)
    pool_cost = cost
    try:
        import distributed
    except ImportError:
        print("Dask: python3-distributed is not installed")
    else:
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        with distributed.LocalCluster(n_workers=CORES, threads_per_worker=1, processes=True,
                                      dashboard_address=None, host="127.0.0.1",
                                      silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            executor = client.get_executor()
            cost = chunk_cost(executor)
            report(f"Dask cluster of {CORES} processes", best_of(1, lambda: korvidaz.sweep(
                base, steps, executor=executor, xp_value=xp)), cost)
        print(f"\none run of {steps:_} steps takes {per_run * 1e3:.2f} ms on one core: a chunk pays "
              f"on the pool from about {max(1, round(pool_cost / per_run))} runs, on Dask from about "
              f"{max(1, round(cost / per_run))} (its overhead in runs of work)")


if __name__ == "__main__":
    main()
