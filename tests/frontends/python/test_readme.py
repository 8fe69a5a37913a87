# SPDX-License-Identifier: MIT
"""The README's worked example runs as it stands and prints what the README says it prints."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

import chorvox
from conftest import SOURCE_DIR, run_cli


def example_and_output():
    readme = (SOURCE_DIR / "README.md").read_text()
    section = readme[readme.index("\n## From Python"):]
    section = section[:section.index("\n## ", 1)]
    blocks = re.findall(r"\n```(\w*)\n(.*?)\n```\n", section, re.S)
    code = [text for kind, text in blocks if kind == "python"]
    printed = [text for kind, text in blocks if kind == ""]
    return code[0], printed[0]


def test_worked_example_runs_and_prints_what_the_readme_shows(tmp_path):
    code, printed = example_and_output()
    run_dir = pathlib.Path(os.environ["CHORVOX_RUN_DIR"])
    (tmp_path / "build" / "run").mkdir(parents=True)
    (tmp_path / "data").mkdir()
    shutil.copy(run_dir / "TIERE.DAT", tmp_path / "build" / "run")
    for name in ("playback-example.csv", "animals.csv"):
        shutil.copy(SOURCE_DIR / "data" / name, tmp_path / "data")
    (tmp_path / "example.py").write_text(code)
    run = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True,
                         text=True, check=False, env={**os.environ, "MPLBACKEND": "Agg"})
    assert run.returncode == 0, run.stderr
    assert run.stdout == printed + "\n"

    animals = chorvox.read_animals(run_dir / "TIERE.DAT")
    with Image.open(tmp_path / "bifurcation-screen.png") as image:
        screen = np.asarray(image.convert("RGB"))
    np.testing.assert_array_equal(
        screen, chorvox.render("bifurcation-phase", animals[0], animals[1], min_factor=0.5,
                               max_factor=2.0, steps=400))
    with Image.open(tmp_path / "bifurcation.png") as image:
        assert image.size == (900, 900)
    table = chorvox.read_animals(tmp_path / "my-animals.csv")
    assert table[:-1] == chorvox.read_animals(SOURCE_DIR / "data" / "animals.csv")
    assert repr(table[-1]) == printed.splitlines()[-1]
    assert run_cli("animals", "import", tmp_path / "my-animals.csv", "-o",
                   tmp_path / "TIERE.DAT").code == 0
