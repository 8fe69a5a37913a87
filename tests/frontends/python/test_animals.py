# SPDX-License-Identifier: MIT
"""Animal, read_animals, write_animals and periodic against `chorvox animals` and the
animal file the build made from the tests' table."""
import copy
import csv
import io
import os
import pickle
import stat

import pytest

import chorvox
from conftest import ANIMAL_CSV, ANIMAL_FILE, run_cli

FIELDS = ["number", "intensity", "cycle_length", "discontinuity", "a", "b"]


def row_values(row: dict):
    """An animal CSV row as the values of an Animal."""
    return (row["number"], row["intensity"], int(row["cycleLength"]), float(row["discontinuity"]),
            tuple(float(row[f"a{k}"]) for k in range(4)),
            tuple(float(row[f"b{k}"]) for k in range(4)))


def values(animal):
    return tuple(getattr(animal, f) for f in FIELDS)


def table_rows(text: str):
    return list(csv.DictReader(io.StringIO(text)))


def and_more(count: int) -> str:
    """How a one-line message counts the problems after its first."""
    return f" (and {count} more problem{'s' if count > 1 else ''})" if count else ""


def test_animal_file_reads_as_the_command_exports_it():
    exported = run_cli("animals", "export", ANIMAL_FILE)
    assert exported.code == 0, exported.err
    rows = table_rows(exported.out.decode())
    animals = chorvox.read_animals(ANIMAL_FILE)
    assert len(animals) == len(rows) > 10
    assert [values(a) for a in animals] == [row_values(r) for r in rows]


def test_animal_table_reads_as_written():
    animals = chorvox.read_animals(ANIMAL_CSV)
    rows = table_rows(ANIMAL_CSV.read_text())
    assert [values(a) for a in animals] == [row_values(r) for r in rows]


def test_written_animal_file_is_the_one_import_makes(tmp_path):
    made = tmp_path / "import.dat"
    assert run_cli("animals", "import", ANIMAL_CSV, "-o", made).code == 0
    chorvox.write_animals(tmp_path / "module.dat", chorvox.read_animals(ANIMAL_CSV))
    assert (tmp_path / "module.dat").read_bytes() == made.read_bytes()


def test_written_table_is_the_one_export_makes(tmp_path):
    exported = run_cli("animals", "export", ANIMAL_FILE)
    for name, form in [("out.csv", None), ("OUT.CSV", None), ("table.txt", "csv")]:
        chorvox.write_animals(tmp_path / name, chorvox.read_animals(ANIMAL_FILE), format=form)
        assert (tmp_path / name).read_bytes() == exported.out
    chorvox.write_animals(tmp_path / "table.csv", [], format="dat")
    assert (tmp_path / "table.csv").read_bytes() == b""


def test_periodic_stimulus_is_the_command_lines(tmp_path):
    doc = run_cli("analyze", "--a", "periodic:1500", "--b", "periodic:3000").json()
    theirs = doc["oscillators"][0]
    mine = chorvox.periodic(1500)
    assert values(mine) == (theirs["number"], theirs["intensity"], theirs["cycleLength"],
                            theirs["discontinuity"], tuple(theirs["prcBefore"]),
                            tuple(theirs["prcAfter"]))
    assert chorvox.periodic().cycle_length == 0


@pytest.mark.parametrize("cycle_ms", [0, -5, 32768])
def test_periodic_refuses_what_the_option_refuses(cycle_ms):
    run = run_cli("analyze", "--a", f"periodic:{cycle_ms}", "--b", "periodic:1000")
    with pytest.raises(ValueError) as raised:
        chorvox.periodic(cycle_ms)
    assert str(raised.value) == run.message().replace("--a: ", "periodic: ", 1)


GOOD = ("12", "75", 1570, 0.5006, [0.0398, 0.3274, 0.3044, -0.1562],
        [-0.204, 0.204, -0.0329, -0.0243])


def test_animal_is_a_value_with_a_repr_that_makes_it_again():
    animal = chorvox.Animal(*GOOD)
    assert values(animal) == GOOD[:4] + (tuple(GOOD[4]), tuple(GOOD[5]))
    assert eval(repr(animal), {"Animal": chorvox.Animal}) == animal
    assert repr(animal).startswith("Animal(number='12', intensity='75', cycle_length=1570, ")
    assert pickle.loads(pickle.dumps(animal)) == animal
    twin = copy.copy(animal)
    twin.cycle_length = 1600
    assert animal.cycle_length == 1570 and twin != animal
    assert type(animal).__module__ == "chorvox"
    for a in chorvox.read_animals(ANIMAL_FILE):
        assert eval(repr(a), {"Animal": chorvox.Animal}) == a


@pytest.mark.parametrize("field,value,error,message", [
    ("number", "1234", ValueError, "number: '1234' is longer than 3 characters"),
    ("intensity", "€", ValueError, "intensity: '€' holds a character outside code page 437"),
    ("cycle_length", -1, ValueError, "cycle_length: -1 is not a whole number of 0..65535"),
    ("cycle_length", 65536, ValueError, "cycle_length: 65536 is not a whole number of 0..65535"),
    ("cycle_length", 1.5, TypeError, None),
    ("a", [1, 2, 3], ValueError, "a: 3 coefficients given, 4 expected"),
    ("b", [1, 2, 3, 4, 5], ValueError, "b: 5 coefficients given, 4 expected"),
    ("discontinuity", "half", TypeError, None),
])
def test_animal_refuses_what_a_record_cannot_hold(field, value, error, message):
    arguments = dict(zip(FIELDS, GOOD))
    with pytest.raises(error) as raised:
        chorvox.Animal(**{**arguments, field: value})
    if message:
        assert str(raised.value) == message
    animal = chorvox.Animal(*GOOD)
    with pytest.raises(error):
        setattr(animal, field, value)
    assert animal == chorvox.Animal(*GOOD)


# An animal the table cannot take, and its CSV row for `chorvox animals import`.
BAD_ROWS = [
    (dict(cycle_length=0), "12,75,0,0.5,0,0,0,0,0,0,0,0"),
    (dict(cycle_length=40000), "12,75,40000,0.5,0,0,0,0,0,0,0,0"),
    (dict(discontinuity=1.5), "12,75,1570,1.5,0,0,0,0,0,0,0,0"),
    (dict(a=[0, 2.0**128, 0, 0]), "12,75,1570,0.5,0,3.4028236692093846e+38,0,0,0,0,0,0"),
    (dict(b=[0, 0, float("nan"), 0]), "12,75,1570,0.5,0,0,0,0,0,0,nan,0"),
    (dict(number=""), ",75,1570,0.5,0,0,0,0,0,0,0,0"),
    (dict(cycle_length=0, discontinuity=-1), "12,75,0,-1,0,0,0,0,0,0,0,0"),
]


@pytest.mark.parametrize("changes,row", BAD_ROWS)
def test_write_refuses_what_import_refuses(tmp_path, changes, row):
    table = tmp_path / "bad.csv"
    table.write_text("number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n"
                     + row + "\n")
    run = run_cli("animals", "import", table, "-o", tmp_path / "bad.dat")
    problems = [line.removeprefix(f"chorvox: {table}: line 2, ")
                for line in run.err.splitlines()[:-1]]
    assert run.code == 2 and problems
    good = dict(zip(FIELDS, ("12", "75", 1570, 0.5, [0] * 4, [0] * 4)))
    animal = chorvox.Animal(**{**good, **changes})
    target = tmp_path / "animals.dat"
    target.write_bytes(b"kept")
    with pytest.raises(ValueError) as raised:
        chorvox.write_animals(target, [chorvox.Animal(**good), animal])
    assert str(raised.value) == f"animals[1]: {problems[0]}" + and_more(len(problems) - 1)
    assert target.read_bytes() == b"kept"


def test_write_refuses_more_animals_than_the_file_holds_and_unknown_forms(tmp_path):
    animal = chorvox.Animal(*GOOD)
    with pytest.raises(ValueError, match="^51 animals, at most 50 fit the animal file$"):
        chorvox.write_animals(tmp_path / "x.dat", [animal] * 51)
    with pytest.raises(ValueError, match="^format: 'xml' is neither csv nor dat$"):
        chorvox.write_animals(tmp_path / "x.dat", [animal], format="xml")
    for path in ("", "-"):
        with pytest.raises(ValueError, match="standard output"):
            chorvox.write_animals(path, [animal])
    assert list(tmp_path.iterdir()) == []
    chorvox.write_animals(tmp_path / "x.dat", [animal] * 50)
    assert len(chorvox.read_animals(tmp_path / "x.dat")) == 50


def test_write_follows_the_programs_output_rule(tmp_path):
    animals = chorvox.read_animals(ANIMAL_FILE)
    target = tmp_path / "mine.dat"
    target.write_bytes(b"old")
    target.chmod(0o640)
    link = tmp_path / "link.dat"
    link.symlink_to(target.name)
    chorvox.write_animals(link, animals)
    assert link.is_symlink()
    assert target.read_bytes() == ANIMAL_FILE.read_bytes()
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link.dat", "mine.dat"]

    through_file = target / "x.dat"
    run = run_cli("animals", "import", ANIMAL_CSV, "-o", through_file)
    with pytest.raises(NotADirectoryError) as raised:
        chorvox.write_animals(through_file, animals)
    assert raised.value.errno == run.code == 20
    assert str(raised.value) == run.message()


@pytest.mark.parametrize("name,error", [
    ("/nowhere/TIERE.DAT", FileNotFoundError),
    ("/", IsADirectoryError),
    ("big.csv", OSError),
    ("bad.csv", ValueError),
    ("many.csv", ValueError),
])
def test_read_errors_carry_the_commands_message(tmp_path, name, error):
    (tmp_path / "big.csv").write_text("n" * (1024 * 1024 + 1))
    (tmp_path / "bad.csv").write_text("number,intensity\n1,2\n")
    (tmp_path / "many.csv").write_text(
        ANIMAL_CSV.read_text() + "x,1,0,2,0,0,0,0,0,0,0,0\n,1,5,0,0,0,0,0,0,0,0,0\n")
    path = tmp_path / name
    if name.endswith(".csv"):
        run = run_cli("animals", "import", path, "-o", tmp_path / "out.dat")
    else:
        run = run_cli("animals", "export", path)
    lines = [line.removeprefix("chorvox: ") for line in run.err.splitlines()]
    if lines[-1] == "no output written":
        lines.pop()
    expected = lines[0] + and_more(len(lines) - 1)
    with pytest.raises(error) as raised:
        chorvox.read_animals(path)
    assert str(raised.value) == expected
    if error is not ValueError:
        assert raised.value.errno == run.code
        assert type(raised.value) is type(OSError(run.code, ""))


@pytest.mark.parametrize("records,tail", [(51, 0), (2, 7), (60, 5)])
def test_read_warns_of_what_the_program_does_not_offer(tmp_path, records, tail):
    record = ANIMAL_FILE.read_bytes()[:64]
    path = tmp_path / "T.DAT"
    path.write_bytes(record * records + b"\0" * tail)
    run = run_cli("animals", "export", path)
    notes = [line.removeprefix("chorvox: ") for line in run.err.splitlines()]
    assert notes
    with pytest.warns(UserWarning) as warned:
        animals = chorvox.read_animals(path)
    assert [str(w.message) for w in warned] == notes
    assert len(animals) == min(records, 50)


def test_paths_may_be_bytes_and_path_like(tmp_path):
    by_str = chorvox.read_animals(str(ANIMAL_FILE))
    assert chorvox.read_animals(os.fsencode(ANIMAL_FILE)) == by_str
    assert chorvox.read_animals(ANIMAL_FILE) == by_str
