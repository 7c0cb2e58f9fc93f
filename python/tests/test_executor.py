"""Sweeps on executors: a process pool and a real local Dask cluster of two
worker processes give the threaded sweep's result, in its order."""

import concurrent.futures
import multiprocessing

import numpy as np
import pytest

import korvidaz


def base():
    return korvidaz.Simulation(running=True, auto_mode=True, setpoint=65.0)


GRID = dict(xp_value=np.linspace(20, 150, 5)[:, None], reset_time=np.linspace(20, 200, 4)[None, :],
            sim_speed=np.array([100.0, 50.0, 100.0, 25.0])[None, :])


def same(a, b):
    for name in ("iae", "final", "trace", "time", "seconds_per_step"):
        assert np.array_equal(getattr(a, name), getattr(b, name)), name


@pytest.fixture(scope="module")
def local():
    return korvidaz.sweep(base(), 3000, every=250, **GRID)


@pytest.mark.parametrize("chunk", [None, 1, 7, 100])
def test_a_process_pool_gives_the_threaded_result_in_order(local, chunk):
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        same(korvidaz.sweep(base(), 3000, every=250, executor=pool, chunk=chunk, **GRID), local)


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_dask_cluster_gives_the_threaded_result_in_order(local):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, host="127.0.0.1") as cluster, \
            distributed.Client(cluster) as client:
        executor = client.get_executor()
        same(korvidaz.sweep(base(), 3000, every=250, executor=executor, chunk=3, **GRID), local)
        # The values are checked before anything is sent.
        with pytest.raises(ValueError, match="run 1: xp_value"):
            korvidaz.sweep(base(), 10, executor=executor, xp_value=[50.0, 0.0])


def test_an_executor_sweep_checks_as_the_local_one():
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        with pytest.raises(ValueError, match="chunk"):
            korvidaz.sweep(base(), 10, executor=pool, chunk=0, xp_value=[50.0])
        with pytest.raises(TypeError):
            korvidaz.sweep(base(), 10, executor=pool, running=[0.5])
        empty = korvidaz.sweep(base(), 10, executor=pool, xp_value=np.zeros((0, 3)))
        assert empty.iae.shape == (0, 3)
