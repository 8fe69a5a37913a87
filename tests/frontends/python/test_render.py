# SPDX-License-Identifier: MIT
"""render gives the pixels of `chorvox render`'s PNG for the same screen and options."""
import numpy as np
import pytest
from PIL import Image

import chorvox
from conftest import oscillator, run_with_animals

# screen, a, b, keyword arguments, the same as options of the command
SCREENS = [
    ("pcm", "1", "4", {}, []),
    ("prc", "1", "periodic:3000", {"scale": 2}, ["--scale", "2"]),
    ("bifurcation-phase", "1", "2",
     dict(min_factor=0.5, max_factor=1.5, steps=400, cursor=150, select=True, view="poincare"),
     ["--min", "0.5", "--max", "1.5", "--steps", "400", "--cursor", "150", "--select", "--view",
      "poincare"]),
    ("bifurcation-cycle", "3", "periodic", {}, []),
    ("bifurcation-b", "2", "1", dict(cursor=90, select=True), ["--cursor", "90", "--select"]),
    ("simulation2", "9", "14", dict(sim_steps=3000, coupling_on_at=[400], coupling_off_at=[2000]),
     ["--sim-steps", "3000", "--coupling-on-at", "400", "--coupling-off-at", "2000"]),
    ("simulation3", "1", "2", dict(sim_steps=1500, coupling_on_at=[0]),
     ["--sim-steps", "1500", "--coupling-on-at", "0"]),
]


@pytest.mark.parametrize("screen,a,b,keywords,options", SCREENS)
def test_render_gives_the_pixels_of_the_commands_png(animals, tmp_path, screen, a, b, keywords,
                                                     options):
    png = tmp_path / "screen.png"
    run = run_with_animals("render", "--screen", screen, "--a", a, "--b", b, *options, "-o", png)
    assert run.code == 0, run.err
    with Image.open(png) as image:
        expected = np.asarray(image.convert("RGB"))
    pixels = chorvox.render(screen, oscillator(animals, a), oscillator(animals, b), **keywords)
    scale = keywords.get("scale", 1)
    assert pixels.shape == (480 * scale, 640 * scale, 3)
    assert pixels.dtype == np.uint8
    np.testing.assert_array_equal(pixels, expected)
    assert len(np.unique(pixels.reshape(-1, 3), axis=0)) > 2
