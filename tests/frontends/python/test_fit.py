# SPDX-License-Identifier: MIT
"""fit gives the animal and the quality of `chorvox animals fit --format json` for the same
playbacks, and refuses what the command refuses with its message (rows counted from 0)."""
import csv
import re

import numpy as np
import pytest

import chorvox
from conftest import SOURCE_DIR, assert_close_array, run_cli

EXAMPLE = SOURCE_DIR / "data" / "playback-example.csv"
EXAMPLE_CYCLE_MS = 1740  # the median of its unperturbed cycles


def example_playbacks():
    """The example's perturbed rows as phase and cycle, with the file line of each."""
    with open(EXAMPLE, newline="") as f:
        lines = list(csv.reader(f))
    rows = [(n + 1, cells) for n, cells in enumerate(lines)
            if cells and not cells[0].startswith("#")][1:]
    picked = [(line, float(s) / EXAMPLE_CYCLE_MS, float(c) / EXAMPLE_CYCLE_MS)
              for line, (s, c) in rows if s]
    return ([p[1] for p in picked], [p[2] for p in picked], [p[0] for p in picked])


def phase_table(tmp_path, phase, cycle):
    """The playbacks as the command's phase,cycle table: row k on line k + 2."""
    path = tmp_path / "play.csv"
    path.write_text("phase,cycle\n" + "".join(f"{p!r},{c!r}\n" for p, c in zip(phase, cycle)))
    return path


def assert_fit_is_the_commands(animal, quality, doc, lines):
    assert animal.number == doc["number"] and animal.intensity == doc["intensity"]
    assert animal.cycle_length == doc["cycleLength"]
    assert animal.discontinuity == pytest.approx(doc["discontinuity"], rel=0, abs=1e-12)
    assert_close_array(np.array(animal.a), [doc[f"a{k}"] for k in range(4)])
    assert_close_array(np.array(animal.b), [doc[f"b{k}"] for k in range(4)])
    assert quality["discontinuity_source"] == doc["discontinuitySource"]
    for key in ("rows", "rowsBefore", "rowsAfter"):
        assert quality[re.sub("([A-Z])", r"_\1", key).lower()] == doc[key]
    for key in ("rms", "rmsBefore", "rmsAfter", "rSquaredBefore", "rSquaredAfter",
                "outlierLimit"):
        mine = quality[re.sub("([A-Z])", r"_\1", key).lower()]
        assert (mine is None) == (doc[key] is None)
        if mine is not None:
            assert mine == pytest.approx(doc[key], rel=0, abs=1e-12)
    outliers = quality["outliers"]
    assert [lines[r] for r in outliers["row"]] == [o["line"] for o in doc["outliers"]]
    for key in ("phase", "cycle", "residual"):
        assert_close_array(outliers[key], [o[key] for o in doc["outliers"]])
    assert len(quality["residuals"]) == doc["rows"]


@pytest.mark.parametrize("options", [[], ["--discontinuity", "0.5"], ["--discontinuity", "0.61"]])
def test_fit_of_the_example_is_the_commands(options):
    phase, cycle, lines = example_playbacks()
    run = run_cli("animals", "fit", EXAMPLE, "--number", "19", "--intensity", "75",
                  "--format", "json", *options)
    doc = run.json()
    d = float(options[1]) if options else None
    animal, quality = chorvox.fit(phase, cycle, number="19", intensity="75",
                                  cycle_ms=EXAMPLE_CYCLE_MS, discontinuity=d)
    assert_fit_is_the_commands(animal, quality, doc, lines)
    assert doc["outliers"]


def test_fit_of_a_phase_table_is_the_commands(tmp_path):
    rng = np.random.default_rng(7)
    phase = np.sort(rng.uniform(0, 1, 40))
    animal = chorvox.read_animals(SOURCE_DIR / "tests" / "support" / "animals.csv")[9]
    before = np.polynomial.polynomial.polyval(phase, animal.a)
    after = np.polynomial.polynomial.polyval(phase, animal.b)
    delta = np.where(phase <= animal.discontinuity, np.maximum(before, 0), np.minimum(after, 0))
    cycle = np.maximum(1 + delta + rng.normal(0, 0.01, phase.size), phase)
    doc = run_cli("animals", "fit", phase_table(tmp_path, phase, cycle), "--number", "6",
                  "--cycle", animal.cycle_length, "--format", "json").json()
    mine = chorvox.fit(phase, cycle, number="6", cycle_ms=animal.cycle_length)
    assert_fit_is_the_commands(*mine, doc, list(range(2, phase.size + 2)))


PHASE = [0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95]
CYCLE = [1.0, 1.02, 1.05, 1.08, 1.1, 0.7, 0.8, 0.85, 0.9, 0.97]

# changes to the good arguments, and the command's options for the same mistake
BAD = [
    (dict(number="C"), ["--number", "C"]),
    (dict(number="1234"), ["--number", "1234"]),
    (dict(number=""), ["--number", ""]),
    (dict(intensity="\x07"), ["--intensity", "\x07"]),
    (dict(discontinuity=1.5), ["--discontinuity", "1.5"]),
    (dict(discontinuity=float("nan")), ["--discontinuity", "nan"]),
    (dict(cycle_ms=0), ["--cycle", "0"]),
    (dict(cycle_ms=32768), ["--cycle", "32768"]),
    (dict(discontinuity=0.08), ["--discontinuity", "0.08"]),
    (dict(phase=PHASE[:7], cycle=CYCLE[:7]), []),
    (dict(phase=[1.5] + PHASE[1:]), []),
    (dict(cycle=CYCLE[:3] + [-0.2] + CYCLE[4:]), []),
    (dict(cycle=CYCLE[:4] + [float("inf")] + CYCLE[5:]), []),
    (dict(phase=PHASE[:8] + [0.9, 0.95], cycle=CYCLE[:8] + [0.5, 0.97]), []),
    (dict(phase=[1.2, 0.5] + PHASE[2:], cycle=[-1.0] + CYCLE[1:]), []),
]


@pytest.mark.parametrize("changes,options", BAD)
def test_fit_refuses_what_the_command_refuses(tmp_path, changes, options):
    arguments = dict(phase=PHASE, cycle=CYCLE, number="1", intensity="", cycle_ms=2000,
                     discontinuity=None)
    arguments.update(changes)
    table = phase_table(tmp_path, arguments["phase"], arguments["cycle"])
    given = dict(zip(options[::2], options[1::2]))
    command = ["animals", "fit", table, "--number", given.pop("--number", "1"), "--cycle",
               given.pop("--cycle", "2000")] + [x for kv in given.items() for x in kv]
    expected = run_cli(*command).message()
    # Where the command names the table's lines, the module names rows from 0.
    expected = re.sub(r"^.*play\.csv: line (\d+), column \d+ ",
                      lambda m: f"row {int(m.group(1)) - 2} ", expected)
    expected = expected.replace(f"{table}: ", "")
    with pytest.raises(ValueError) as raised:
        chorvox.fit(arguments.pop("phase"), arguments.pop("cycle"), **arguments)
    assert str(raised.value) == expected


def test_fit_takes_sequences_of_one_dimension_of_equal_length():
    with pytest.raises(ValueError, match="^10 phases but 9 cycles$"):
        chorvox.fit(PHASE, CYCLE[:9], number="1", cycle_ms=2000)
    with pytest.raises(ValueError, match="^phase: a sequence of numbers is needed"):
        chorvox.fit([PHASE], [CYCLE], number="1", cycle_ms=2000)
    with pytest.raises(ValueError, match="^no playbacks$"):
        chorvox.fit([], [], number="1", cycle_ms=2000)
    animal, _ = chorvox.fit(np.array(PHASE), tuple(CYCLE), number="1", cycle_ms=2000)
    assert animal.cycle_length == 2000
