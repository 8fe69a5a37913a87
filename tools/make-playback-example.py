#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes data/playback-example.csv: an invented playback experiment for `chorvox animals fit`.

The animal is number 7 at 75 dB of data/animals.csv. Each playback row holds the stimulus time
and the time of the animal's next call, both in ms after its own call; rows with an empty
stimulus time are unperturbed cycles. The perturbed cycles follow the animal's response curves
as the model uses them, with normal noise; two rows are spoilt as if a call had been missed or
mistaken. The seed is fixed, so running the script again gives the same file.

    python3 tools/make-playback-example.py > data/playback-example.csv
"""
import random

CYCLE_MS = 1740
D = 0.577
A = (0.0163, 0.1795, 0.4209, -0.0487)
B = (-0.2713, 0.2713, -0.0063, -0.0234)
PLAYBACKS = 110
UNPERTURBED = 12
NOISE = 0.008        # cycles, on the perturbed cycle
FREE_NOISE_MS = 12   # on the unperturbed cycles
SEED = 1740


def cubic(c, phi):
    return c[0] + c[1] * phi + c[2] * phi * phi + c[3] * phi * phi * phi


def response(phi):
    """The response as the model uses it: a delay up to d, an advance after it."""
    if phi <= D:
        delta = max(cubic(A, phi), 0.0)
    else:
        delta = min(cubic(B, phi), 0.0)
    return min(max(delta, phi - 1.0), phi)


def main():
    rng = random.Random(SEED)
    rows = []
    for _ in range(PLAYBACKS):
        phi = rng.uniform(0.03, 0.98)
        stimulus = round(phi * CYCLE_MS)
        cycle = 1.0 + response(stimulus / CYCLE_MS) + rng.gauss(0.0, NOISE)
        rows.append([stimulus, max(stimulus, round(cycle * CYCLE_MS))])
    # A late call (as if one had been missed) and an early one (another animal's call taken
    # for this one's), the early one in the first half of the cycle so that it still follows
    # its stimulus.
    rows[23][1] += round(0.30 * CYCLE_MS)
    early = next(k for k in range(60, len(rows)) if rows[k][0] < CYCLE_MS / 2)
    rows[early][1] -= round(0.20 * CYCLE_MS)
    # Unperturbed cycles recorded between the playbacks.
    for k in range(UNPERTURBED):
        at = k * (len(rows) + 1) // UNPERTURBED
        rows.insert(at, [None, round(CYCLE_MS + rng.gauss(0.0, FREE_NOISE_MS))])

    print("# Invented playback experiment: animal 7 at 75 dB of data/animals.csv, with noise")
    print("# and two spoilt rows. Made by tools/make-playback-example.py; times in ms after")
    print("# the animal's own call, an empty stimulusMs is an unperturbed cycle.")
    print("stimulusMs,nextCallMs")
    for stimulus, next_call in rows:
        print(f"{'' if stimulus is None else stimulus},{next_call}")


if __name__ == "__main__":
    main()
