# SPDX-License-Identifier: MIT
"""response_tables, analyze, range_defaults, sweep and simulate give the numbers of the
command line's analyze, range, sweep and simulate for the same oscillators."""
import csv
import io
import re

import numpy as np
import pytest

import chorvox
from conftest import assert_close_array, assert_equal_array, oscillator, run_with_animals

PAIRS = [
    ("1", "2"),
    ("2", "4"),
    ("4", "1"),
    ("3", "5"),
    ("7", "11"),
    ("12", "13"),
    ("5", "5"),
    ("1", "periodic:1500"),
    ("periodic:2000", "3"),
]


def snake(key: str) -> str:
    return re.sub(r"([A-Z])", lambda m: "_" + m.group(1).lower(), key)


@pytest.mark.parametrize("a,b", PAIRS)
def test_analyze_gives_the_commands_numbers(animals, a, b):
    expected = run_with_animals("analyze", "--a", a, "--b", b).json()["oscillators"]
    got = chorvox.analyze(oscillator(animals, a), oscillator(animals, b))
    assert list(got) == ["oscillators"]
    assert len(got["oscillators"]) == 2
    for mine, theirs in zip(got["oscillators"], expected):
        assert list(mine) == [snake(k) for k in theirs]
        for key, value in theirs.items():
            value_here = mine[snake(key)]
            if key in ("prcBefore", "prcAfter", "entropy"):
                assert_close_array(value_here, value)
            elif isinstance(value, list):
                assert_equal_array(value_here, value, np.int16)
            elif isinstance(value, float):
                assert value_here == pytest.approx(value, rel=0, abs=1e-12)
            else:
                assert type(value_here) is type(value)
                assert value_here == value


@pytest.mark.parametrize("a,b", PAIRS)
def test_response_tables_are_those_of_analyze(animals, a, b):
    expected = run_with_animals("analyze", "--a", a, "--b", b).json()["oscillators"]
    tables = chorvox.response_tables(oscillator(animals, a), oscillator(animals, b))
    assert len(tables) == 2
    for table, theirs in zip(tables, expected):
        assert table.shape == (200,)
        assert_equal_array(table, theirs["response"], np.int16)


@pytest.mark.parametrize("a,b", PAIRS + [("1", "periodic"), ("11", "periodic")])
def test_range_defaults_are_those_of_range(animals, a, b):
    expected = run_with_animals("range", "--a", a, "--b", b).json()
    got = chorvox.range_defaults(oscillator(animals, a), oscillator(animals, b))
    assert got == {"min_factor": expected["minFactor"], "max_factor": expected["maxFactor"],
                   "steps": expected["steps"]}


SWEEPS = [
    # a, b, kind, min, max, steps
    ("1", "2", "phase", 0.5, 1.5, 300),
    ("1", "4", "cycle", 0.5, 2.0, 1000),
    ("2", "1", "oscillatorA", 0.3, 2.0, 120),
    ("3", "5", "oscillatorB", 0.8, 1.2, 77),
    ("11", "periodic", "phase", None, None, None),
    ("1", "periodic:1500", "cycle", 0.6, None, 50),
    ("7", "13", "phase", None, 1.9, 2000),
]


def sweep_options(kind, lo, hi, steps):
    options = ["--kind", kind]
    if lo is not None:
        options += ["--min", repr(lo)]
    if hi is not None:
        options += ["--max", repr(hi)]
    if steps is not None:
        options += ["--steps", steps]
    return options


@pytest.mark.parametrize("a,b,kind,lo,hi,steps", SWEEPS)
def test_sweep_points_are_the_rows_of_the_commands_csv(animals, a, b, kind, lo, hi, steps):
    run = run_with_animals("sweep", "--a", a, "--b", b, *sweep_options(kind, lo, hi, steps),
                           "--format", "csv")
    assert run.code == 0, run.err
    rows = list(csv.DictReader(io.StringIO(run.out.decode())))
    points, _ = chorvox.sweep(oscillator(animals, a), oscillator(animals, b), kind, lo, hi, steps)
    assert list(points) == ["column", "cycle_length_b", "ratio", "oscillator", "step", "phase",
                            "deviation", "relative_cycle"]
    assert len(rows) > 0
    for key, theirs in [("column", "j"), ("cycle_length_b", "cycleLengthB"),
                        ("oscillator", "oscillator"), ("step", "step"),
                        ("deviation", "deviation")]:
        assert_equal_array(points[key], [int(r[theirs]) for r in rows], np.int32)
    for key, theirs in [("ratio", "ratio"), ("phase", "phase"),
                        ("relative_cycle", "relativeCycle")]:
        assert_close_array(points[key], [float(r[theirs]) for r in rows])


@pytest.mark.parametrize("a,b,kind,lo,hi,steps", SWEEPS)
def test_sweep_iterations_are_the_columns_of_the_commands_json(animals, a, b, kind, lo, hi,
                                                               steps):
    doc = run_with_animals("sweep", "--a", a, "--b", b,
                           *sweep_options(kind, lo, hi, steps)).json()
    _, iterations = chorvox.sweep(oscillator(animals, a), oscillator(animals, b), kind, lo, hi,
                                  steps)
    expected = [(col["j"], o["oscillator"], o["cycleSteps"], o["iterationsToEquilibrium"])
                for col in doc["data"] for o in col["oscillators"]]
    assert len(doc["data"]) == doc["columns"] + 1
    assert list(iterations) == ["column", "oscillator", "cycle_steps", "iterations"]
    for k, key in enumerate(iterations):
        assert_equal_array(iterations[key], [e[k] for e in expected], np.int32)


def test_sweep_gives_the_same_points_on_any_number_of_threads(animals):
    runs = [chorvox.sweep(animals[0], animals[3], "cycle", 0.4, 1.9, 3000, jobs=jobs)
            for jobs in (1, 3, 0)]
    for points, iterations in runs[1:]:
        for key, values in runs[0][0].items():
            np.testing.assert_array_equal(points[key], values)
        for key, values in runs[0][1].items():
            np.testing.assert_array_equal(iterations[key], values)


SIMULATIONS = [
    ("9", "14", 3000, [400], []),
    ("1", "2", 5000, [10, 3000], [1500]),
    ("3", "periodic:1200", 2500, [0], [2000]),
    ("12", "12", 100, [], []),
    ("4", "1", 0, [], []),
]


@pytest.mark.parametrize("a,b,steps,on,off", SIMULATIONS)
def test_simulate_gives_the_commands_calls_and_stimuli(animals, a, b, steps, on, off):
    options = [arg for s in on for arg in ("--coupling-on-at", s)]
    options += [arg for s in off for arg in ("--coupling-off-at", s)]
    doc = run_with_animals("simulate", "--a", a, "--b", b, "--steps", steps, *options).json()
    got = chorvox.simulate(oscillator(animals, a), oscillator(animals, b), steps, on, off)
    assert got["step_ms"] == pytest.approx(doc["stepMs"], rel=0, abs=1e-12)
    for animal, suffix in ((1, "a"), (2, "b")):
        assert_equal_array(got["calls_" + suffix],
                           [step for step, who in doc["calls"] if who == animal], np.int64)
        stimuli = [(step, phase) for step, who, phase in doc["stimuli"] if who == animal]
        assert_equal_array(got["stimuli_" + suffix], [s for s, _ in stimuli], np.int64)
        assert_equal_array(got["stimulus_phases_" + suffix], [p for _, p in stimuli], np.int16)
    if steps >= 3000:
        assert len(got["calls_a"]) > 5 and len(got["stimuli_b"]) > 0
