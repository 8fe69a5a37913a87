# SPDX-License-Identifier: MIT
"""fit gives the animal, the quality and the uncertainty of `chorvox animals fit --format
json` for the same playbacks and options, and refuses what the command refuses with its
message; where the command counts the table's lines, the module counts rows from 0."""
import csv
import re

import numpy as np
import pytest

import chorvox
from conftest import SOURCE_DIR, assert_close_array, run_cli

EXAMPLE = SOURCE_DIR / "data" / "playback-example.csv"
EXAMPLE_CYCLE_MS = 1740  # the median of its unperturbed cycles
# Keys of the command's JSON that belong to the table or the program, not to the fit of rows.
NOT_OF_THE_ROWS = {"number", "intensity", "cycleLength", "discontinuity", "a0", "a1", "a2", "a3",
                   "b0", "b1", "b2", "b3", "cycleSource", "unperturbedRows", "freeCycle",
                   "version"}


def snake(key):
    return re.sub("([A-Z])", r"_\1", key).lower()


def example_playbacks():
    """The example's perturbed rows as phase and cycle, with the file line of each."""
    with open(EXAMPLE, newline="") as f:
        lines = list(csv.reader(f))
    rows = [(n + 1, cells) for n, cells in enumerate(lines)
            if cells and not cells[0].startswith("#")][1:]
    picked = [(line, float(s) / EXAMPLE_CYCLE_MS, float(c) / EXAMPLE_CYCLE_MS)
              for line, (s, c) in rows if s]
    return [p[1] for p in picked], [p[2] for p in picked], [p[0] for p in picked]


def phase_table(tmp_path, phase, cycle):
    """The playbacks as the command's phase,cycle table: row k on line k + 2."""
    path = tmp_path / "play.csv"
    path.write_text("phase,cycle\n" + "".join(f"{p!r},{c!r}\n" for p, c in zip(phase, cycle)))
    return path


def as_rows(text, line_of_row):
    """A message of the command in the module's words: rows for the table's lines."""
    row_of_line = {line: row for row, line in enumerate(line_of_row)}
    text = re.sub(r"^[^:]*\.csv: ", "", text)
    return re.sub(r"\blines? ((\d+)(, \d+)*)",
                  lambda m: ("rows " if "," in m.group(1) else "row ") +
                  ", ".join(str(row_of_line[int(x)]) for x in m.group(1).split(", ")), text)


def assert_same(mine, theirs, path):
    if isinstance(theirs, dict):
        assert isinstance(mine, dict), path
        assert sorted(mine) == sorted(snake(k) for k in theirs), path
        for key, value in theirs.items():
            assert_same(mine[snake(key)], value, f"{path}.{key}")
    elif isinstance(theirs, list) and theirs and isinstance(theirs[0], dict):
        assert len(mine) == len(theirs), path
        for k, (m, t) in enumerate(zip(mine, theirs)):
            assert_same(m, t, f"{path}[{k}]")
    elif isinstance(theirs, list):
        mine = np.asarray(mine, dtype=np.float64)
        assert mine.shape == (len(theirs),), path
        assert_close_array(mine, theirs)
    elif isinstance(theirs, float):
        assert mine == pytest.approx(theirs, rel=0, abs=1e-12), path
    else:
        assert mine == theirs and type(mine) is type(theirs), path


def assert_fit_is_the_commands(animal, quality, doc, line_of_row):
    assert (animal.number, animal.intensity, animal.cycle_length) == (
        doc["number"], doc["intensity"], doc["cycleLength"])
    assert animal.discontinuity == pytest.approx(doc["discontinuity"], rel=0, abs=1e-12)
    assert_close_array(np.array(animal.a), [doc[f"a{k}"] for k in range(4)])
    assert_close_array(np.array(animal.b), [doc[f"b{k}"] for k in range(4)])
    rows_of = {key: doc.pop(key) for key in ("outliers", "impossible")}
    warnings = doc.pop("warnings")
    for key in NOT_OF_THE_ROWS:
        doc.pop(key)
    assert sorted(quality) == sorted([snake(k) for k in doc] + ["outliers", "impossible",
                                                                "warnings"])
    for key, value in doc.items():
        assert_same(quality[snake(key)], value, key)
    for key, listed in rows_of.items():
        assert [line_of_row[r] for r in quality[key]["row"]] == [o["line"] for o in listed]
        for field in ("phase", "cycle", "residual"):
            assert_close_array(quality[key][field], [o[field] for o in listed])
    assert quality["warnings"] == [as_rows(w, line_of_row) for w in warnings]


# the command's options, and the module's keywords for them
EXAMPLE_OPTIONS = [
    ([], {}),
    (["--discontinuity", "0.5", "--bootstrap", "20"], dict(discontinuity=0.5, bootstrap=20)),
    (["--order", "2", "--bootstrap", "0"], dict(order=2, bootstrap=0)),
    (["--keep-outliers", "--bootstrap", "15", "--seed", "7"],
     dict(keep_outliers=True, bootstrap=15, seed=7)),
    (["--exclude", "31,75", "--bootstrap", "10"], dict(exclude=[23, 62], bootstrap=10)),
    (["--strict", "--bootstrap", "0"], dict(strict=True, bootstrap=0)),
]


@pytest.mark.parametrize("options,keywords", EXAMPLE_OPTIONS)
def test_fit_of_the_example_is_the_commands(options, keywords):
    phase, cycle, lines = example_playbacks()
    doc = run_cli("animals", "fit", EXAMPLE, "--number", "19", "--intensity", "75",
                  "--format", "json", *options).json()
    if not options:
        assert doc["outliers"] or doc["impossible"]
    if "exclude" in keywords:
        assert [lines[r] for r in keywords["exclude"]] == [31, 75]
    animal, quality = chorvox.fit(phase, cycle, number="19", intensity="75",
                                  cycle_ms=EXAMPLE_CYCLE_MS, **keywords)
    assert_fit_is_the_commands(animal, quality, doc, lines)


def test_fit_of_a_phase_table_is_the_commands(tmp_path):
    rng = np.random.default_rng(7)
    phase = np.sort(rng.uniform(0, 1, 60))
    animal = chorvox.read_animals(SOURCE_DIR / "tests" / "support" / "animals.csv")[9]
    before = np.polynomial.polynomial.polyval(phase, animal.a)
    after = np.polynomial.polynomial.polyval(phase, animal.b)
    delta = np.where(phase <= animal.discontinuity, np.maximum(before, 0), np.minimum(after, 0))
    cycle = np.maximum(1 + delta + rng.normal(0, 0.01, phase.size), 0)
    cycle[[5, 40]] += 0.4  # two calls of another animal taken for this one's
    doc = run_cli("animals", "fit", phase_table(tmp_path, phase, cycle), "--number", "6",
                  "--cycle", animal.cycle_length, "--format", "json", "--bootstrap", "25").json()
    mine = chorvox.fit(phase, cycle, number="6", cycle_ms=animal.cycle_length, bootstrap=25)
    assert doc["outliers"] or doc["impossible"]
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
    (dict(order=4), ["--order", "4"]),
    (dict(bootstrap=10001), ["--bootstrap", "10001"]),
    (dict(bootstrap=-1), ["--bootstrap", "-1"]),
    (dict(seed=-1), ["--seed", "-1"]),
    (dict(cycle_ms=0), ["--cycle", "0"]),
    (dict(cycle_ms=32768), ["--cycle", "32768"]),
    (dict(exclude=[10]), ["--exclude", "12"]),
    (dict(phase=PHASE[:2], cycle=CYCLE[:2]), []),
    (dict(phase=[1.5] + PHASE[1:]), []),
    (dict(cycle=CYCLE[:3] + [-0.2] + CYCLE[4:]), []),
    (dict(cycle=CYCLE[:4] + [float("inf")] + CYCLE[5:]), []),
    (dict(cycle=CYCLE[:8] + [0.5, 0.97], strict=True), ["--strict"]),
    (dict(phase=[1.2, 0.5] + PHASE[2:], cycle=[-1.0] + CYCLE[1:]), []),
]


@pytest.mark.parametrize("changes,options", BAD)
def test_fit_refuses_what_the_command_refuses(tmp_path, changes, options):
    arguments = dict(phase=PHASE, cycle=CYCLE, number="1", cycle_ms=2000, bootstrap=0)
    arguments.update(changes)
    table = phase_table(tmp_path, arguments["phase"], arguments["cycle"])
    given = dict(zip(options[::2], options[1::2])) if "--strict" not in options else {}
    command = ["animals", "fit", table, "--number", given.pop("--number", "1"), "--cycle",
               given.pop("--cycle", "2000"), "--bootstrap", given.pop("--bootstrap", "0")]
    command += [x for kv in given.items() for x in kv] + (["--strict"] if "--strict" in options
                                                         else [])
    expected = run_cli(*command)
    assert expected.code == 2
    message = re.sub(r"^[^:]*play\.csv: line (\d+)(, column \d+)?",
                     lambda m: f"row {int(m.group(1)) - 2}", expected.message())
    with pytest.raises(ValueError) as raised:
        chorvox.fit(arguments.pop("phase"), arguments.pop("cycle"), **arguments)
    assert str(raised.value) == re.sub(r"^[^:]*play\.csv: ", "", message)


def test_fit_takes_sequences_of_one_dimension_of_equal_length():
    with pytest.raises(ValueError, match="^10 phases but 9 cycles$"):
        chorvox.fit(PHASE, CYCLE[:9], number="1", cycle_ms=2000)
    with pytest.raises(ValueError, match="^phase: a sequence of numbers is needed"):
        chorvox.fit([PHASE], [CYCLE], number="1", cycle_ms=2000)
    with pytest.raises(ValueError, match="^no playbacks$"):
        chorvox.fit([], [], number="1", cycle_ms=2000)
    animal, _ = chorvox.fit(np.array(PHASE), tuple(CYCLE), number="1", cycle_ms=2000,
                            bootstrap=0)
    assert animal.cycle_length == 2000
