# SPDX-License-Identifier: MIT
"""The module as a whole: its version, and computations that let other threads run."""
import threading
import time

import pytest

import chorvox
from conftest import run_cli


def test_version_is_the_programs():
    run = run_cli("--version")
    assert run.code == 0
    assert run.out.decode().splitlines()[0] == f"chorvox {chorvox.__version__}"


# Computations that take a while, each on other threads' time if it keeps the interpreter.
LONG_CALLS = [
    lambda an: chorvox.sweep(chorvox.periodic(30000), an[3], "cycle", 0.3, 1.09, 100000, jobs=1),
    lambda an: chorvox.simulate(an[0], an[1], 30_000_000, [100]),
    lambda an: chorvox.render("simulation1", an[0], an[1], sim_steps=3_000_000),
]


@pytest.mark.parametrize("call", LONG_CALLS)
def test_computations_release_the_interpreter(animals, call):
    span = {}

    def work():
        span["start"] = time.perf_counter()
        call(animals)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    # While the worker holds the interpreter, this thread cannot note a single tick.
    during = [t for t in ticks if span["start"] < t < span["end"]]
    assert span["end"] - span["start"] > 0.02
    assert len(during) >= 5
