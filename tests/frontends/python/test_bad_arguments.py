# SPDX-License-Identifier: MIT
"""Bad arguments raise ValueError with the command line's message for the same mistake."""
import pytest

import chorvox
from conftest import run_with_animals

# (what the module is given, the command line with the same mistake)
CASES = [
    (lambda an: chorvox.sweep(an[0], an[1], "phase", 0.1, 2.0),
     ["sweep", "--a", "1", "--b", "2", "--min", "0.1", "--max", "2"]),
    (lambda an: chorvox.sweep(an[0], an[1], "phase", 1.5, 1.0),
     ["sweep", "--a", "1", "--b", "2", "--min", "1.5", "--max", "1"]),
    (lambda an: chorvox.sweep(an[0], an[1], "phase", float("nan"), 1.0),
     ["sweep", "--a", "1", "--b", "2", "--min", "nan", "--max", "1"]),
    (lambda an: chorvox.sweep(an[0], an[1], "phase", 0.5, float("inf")),
     ["sweep", "--a", "1", "--b", "2", "--min", "0.5", "--max", "inf"]),
    (lambda an: chorvox.sweep(an[0], an[1], steps=0), ["sweep", "--a", "1", "--b", "2", "--steps", "0"]),
    (lambda an: chorvox.sweep(an[0], an[1], steps=100001),
     ["sweep", "--a", "1", "--b", "2", "--steps", "100001"]),
    (lambda an: chorvox.sweep(an[0], an[1], "bogus"), ["sweep", "--a", "1", "--b", "2", "--kind", "bogus"]),
    (lambda an: chorvox.sweep(an[0], an[1], jobs=2000), ["sweep", "--a", "1", "--b", "2", "--jobs", "2000"]),
    (lambda an: chorvox.sweep(chorvox.periodic(32000), an[1], "phase", 0.5, 1.5),
     ["sweep", "--a", "periodic:32000", "--b", "2", "--min", "0.5", "--max", "1.5"]),
    (lambda an: chorvox.analyze(chorvox.periodic(10), chorvox.periodic(4001)),
     ["analyze", "--a", "periodic:10", "--b", "periodic:4001"]),
    (lambda an: chorvox.response_tables(chorvox.periodic(4001), chorvox.periodic(10)),
     ["analyze", "--a", "periodic:4001", "--b", "periodic:10"]),
    (lambda an: chorvox.range_defaults(chorvox.periodic(5), an[3]),
     ["range", "--a", "periodic:5", "--b", "4"]),
    (lambda an: chorvox.simulate(an[0], an[1], 10, [11]),
     ["simulate", "--a", "1", "--b", "2", "--steps", "10", "--coupling-on-at", "11"]),
    (lambda an: chorvox.simulate(an[0], an[1], 10, [5], [5]),
     ["simulate", "--a", "1", "--b", "2", "--steps", "10", "--coupling-on-at", "5",
      "--coupling-off-at", "5"]),
    (lambda an: chorvox.simulate(an[0], an[1], 1000000001),
     ["simulate", "--a", "1", "--b", "2", "--steps", "1000000001"]),
    (lambda an: chorvox.simulate(an[0], an[1], -1), ["simulate", "--a", "1", "--b", "2", "--steps", "-1"]),
    (lambda an: chorvox.render("nope", an[0], an[1]),
     ["render", "--screen", "nope", "--a", "1", "--b", "2", "-o", "x.png"]),
    (lambda an: chorvox.render("pcm", an[0], an[1], cursor=10),
     ["render", "--screen", "pcm", "--a", "1", "--b", "2", "-o", "x.png", "--cursor", "10"]),
    (lambda an: chorvox.render("prc", an[0], an[1], select=True),
     ["render", "--screen", "prc", "--a", "1", "--b", "2", "-o", "x.png", "--select"]),
    (lambda an: chorvox.render("pcm", an[0], an[1], coupling_on_at=[3]),
     ["render", "--screen", "pcm", "--a", "1", "--b", "2", "-o", "x.png", "--coupling-on-at", "3"]),
    (lambda an: chorvox.render("pcm", an[0], an[1], scale=9),
     ["render", "--screen", "pcm", "--a", "1", "--b", "2", "-o", "x.png", "--scale", "9"]),
    (lambda an: chorvox.render("nope", an[0], an[1], scale=0),
     ["render", "--screen", "nope", "--a", "1", "--b", "2", "-o", "x.png", "--scale", "0"]),
    (lambda an: chorvox.render("bifurcation-a", an[0], an[1], steps=49),
     ["render", "--screen", "bifurcation-a", "--a", "1", "--b", "2", "-o", "x.png", "--steps", "49"]),
    (lambda an: chorvox.render("bifurcation-b", an[0], an[1], cursor=230),
     ["render", "--screen", "bifurcation-b", "--a", "1", "--b", "2", "-o", "x.png", "--cursor", "230"]),
    (lambda an: chorvox.render("bifurcation-b", an[0], an[1], view="map"),
     ["render", "--screen", "bifurcation-b", "--a", "1", "--b", "2", "-o", "x.png", "--view", "map"]),
    (lambda an: chorvox.render("bifurcation-phase", an[0], an[1], min_factor=1.5, max_factor=1.0),
     ["render", "--screen", "bifurcation-phase", "--a", "1", "--b", "2", "-o", "x.png", "--min",
      "1.5", "--max", "1.0"]),
    (lambda an: chorvox.render("simulation1", an[0], an[1], sim_steps=-1),
     ["render", "--screen", "simulation1", "--a", "1", "--b", "2", "-o", "x.png", "--sim-steps",
      "-1"]),
    (lambda an: chorvox.render("simulation2", an[0], an[1], sim_steps=10, coupling_on_at=[20]),
     ["render", "--screen", "simulation2", "--a", "1", "--b", "2", "-o", "x.png", "--sim-steps",
      "10", "--coupling-on-at", "20"]),
]


@pytest.mark.parametrize("call,command", CASES)
def test_bad_arguments_raise_the_commands_message(animals, tmp_path, call, command):
    expected = run_with_animals(*command, cwd=tmp_path)
    assert expected.code == 2
    with pytest.raises(ValueError) as raised:
        call(animals)
    assert str(raised.value) == expected.message()
