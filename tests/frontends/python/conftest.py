# SPDX-License-Identifier: MIT
"""Shared fixtures of the module's tests: the chorvox binary, the tests' animal file, and
the command line's outputs for the same arguments, to compare the module against."""
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

BINARY = os.environ["CHORVOX_BINARY"]
TEST_DATA_DIR = pathlib.Path(os.environ["CHORVOX_TEST_DATA_DIR"])
SOURCE_DIR = pathlib.Path(os.environ["CHORVOX_SOURCE_DIR"])
ANIMAL_FILE = TEST_DATA_DIR / "TIERE.DAT"
ANIMAL_CSV = SOURCE_DIR / "tests" / "support" / "animals.csv"


class Run:
    """One run of the binary: exit code, standard output (bytes) and standard error."""

    def __init__(self, completed: subprocess.CompletedProcess):
        self.code = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr.decode()

    def json(self):
        assert self.code == 0, self.err
        return json.loads(self.out)

    def message(self) -> str:
        """The one line on standard error as the module carries it: without the program's
        name, and without the pointer to --help that only the command line has."""
        assert self.code != 0
        lines = self.err.splitlines()
        assert len(lines) == 1, self.err
        line = lines[0].removeprefix("chorvox: ")
        return line.removesuffix(" (see --help)")


def run_cli(*args, cwd=None) -> Run:
    return Run(subprocess.run([BINARY, *map(str, args)], capture_output=True, cwd=cwd, check=False))


def run_with_animals(*args, cwd=None) -> Run:
    """A command that takes oscillators, on the tests' animal file."""
    return run_cli(*args, "--animals", ANIMAL_FILE, cwd=cwd)


@pytest.fixture(scope="session")
def animals():
    import chorvox

    return chorvox.read_animals(ANIMAL_FILE)


def oscillator(animals, choice: str):
    """An oscillator named as the command line names it: a record number or periodic:MS."""
    import chorvox

    if choice.startswith("periodic"):
        return chorvox.periodic(int(choice.split(":")[1]) if ":" in choice else None)
    return animals[int(choice) - 1]


def assert_equal_array(array, expected, dtype):
    assert array.dtype == np.dtype(dtype)
    np.testing.assert_array_equal(array, np.asarray(expected))


def assert_close_array(array, expected):
    assert array.dtype == np.float64
    np.testing.assert_allclose(array, np.asarray(expected, dtype=np.float64), rtol=0, atol=1e-12)
