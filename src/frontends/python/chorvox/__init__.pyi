# SPDX-License-Identifier: MIT
# Type hints of the package chorvox; the docstrings are the functions' own (help(chorvox.sweep)).
import os
from typing import Literal, Sequence, TypedDict

import numpy as np
import numpy.typing as npt

__version__: str

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Int16 = npt.NDArray[np.int16]
_Int32 = npt.NDArray[np.int32]
_Int64 = npt.NDArray[np.int64]
_Float = npt.NDArray[np.float64]

class Animal:
    number: str
    intensity: str
    cycle_length: int
    discontinuity: float
    @property
    def a(self) -> tuple[float, float, float, float]: ...
    @a.setter
    def a(self, coefficients: Sequence[float]) -> None: ...
    @property
    def b(self) -> tuple[float, float, float, float]: ...
    @b.setter
    def b(self, coefficients: Sequence[float]) -> None: ...
    def __init__(
        self,
        number: str,
        intensity: str,
        cycle_length: int,
        discontinuity: float,
        a: Sequence[float],
        b: Sequence[float],
    ) -> None: ...
    def __eq__(self, other: object) -> bool: ...

def read_animals(path: _Path) -> list[Animal]: ...
def write_animals(
    path: _Path,
    animals: Sequence[Animal],
    format: Literal["csv", "dat"] | None = None,
    force: bool = False,
) -> None: ...
def periodic(cycle_ms: int | None = None) -> Animal: ...
def response_tables(a: Animal, b: Animal) -> tuple[_Int16, _Int16]: ...

class OscillatorAnalysis(TypedDict):
    number: str
    intensity: str
    cycle_length: int
    discontinuity: float
    prc_before: _Float
    prc_after: _Float
    cycle_steps: int
    jump_step: int
    response: _Int16
    last_reached: _Int16
    entropy: _Float
    iterations_to_equilibrium: int
    poincare_map: _Int16
    cobweb_steps: _Int16
    cycle_deviation: _Int16

class Analysis(TypedDict):
    oscillators: list[OscillatorAnalysis]

def analyze(a: Animal, b: Animal) -> Analysis: ...

class RangeDefaults(TypedDict):
    min_factor: float
    max_factor: float
    steps: int

def range_defaults(a: Animal, b: Animal) -> RangeDefaults: ...

class SweepPoints(TypedDict):
    column: _Int32
    cycle_length_b: _Int32
    ratio: _Float
    oscillator: _Int32
    step: _Int32
    phase: _Float
    deviation: _Int32
    relative_cycle: _Float

class SweepIterations(TypedDict):
    column: _Int32
    oscillator: _Int32
    cycle_steps: _Int32
    iterations: _Int32

def sweep(
    a: Animal,
    b: Animal,
    kind: Literal["phase", "cycle", "oscillatorA", "oscillatorB"] = "phase",
    min_factor: float | None = None,
    max_factor: float | None = None,
    steps: int | None = None,
    jobs: int = 0,
) -> tuple[SweepPoints, SweepIterations]: ...

class Simulation(TypedDict):
    step_ms: float
    calls_a: _Int64
    calls_b: _Int64
    stimuli_a: _Int64
    stimulus_phases_a: _Int16
    stimuli_b: _Int64
    stimulus_phases_b: _Int16

def simulate(
    a: Animal,
    b: Animal,
    steps: int,
    coupling_on_at: Sequence[int] = (),
    coupling_off_at: Sequence[int] = (),
) -> Simulation: ...
def render(
    screen: Literal[
        "pcm",
        "prc",
        "bifurcation-phase",
        "bifurcation-cycle",
        "bifurcation-a",
        "bifurcation-b",
        "simulation1",
        "simulation2",
        "simulation3",
    ],
    a: Animal,
    b: Animal,
    *,
    min_factor: float | None = None,
    max_factor: float | None = None,
    steps: int | None = None,
    cursor: int | None = None,
    select: bool = False,
    view: Literal["pcm", "poincare"] | None = None,
    sim_steps: int | None = None,
    coupling_on_at: Sequence[int] = (),
    coupling_off_at: Sequence[int] = (),
    scale: int = 1,
) -> npt.NDArray[np.uint8]: ...

class FitRows(TypedDict):
    row: _Int64
    phase: _Float
    cycle: _Float
    residual: _Float

class FitOrders(TypedDict):
    before: int | None
    after: int | None

class FitModel(TypedDict):
    discontinuity: float
    order: FitOrders
    aicc: float | None

class FitBand(TypedDict):
    phase: _Float
    lower: _Float
    upper: _Float

class FitErrors(TypedDict):
    a: _Float
    b: _Float

class FitBootstrap(TypedDict):
    resamples: int
    seed: int

class FitQuality(TypedDict):
    discontinuity_source: Literal["fitted", "given"]
    rows: int
    rows_before: int
    rows_after: int
    rms: float
    rms_before: float
    rms_after: float
    r_squared_before: float | None
    r_squared_after: float | None
    outlier_limit: float
    outliers: FitRows
    rms_adjusted: float | None
    impossible: FitRows
    d_interval: tuple[float, float] | None
    band: FitBand | None
    standard_errors: FitErrors | None
    order: FitOrders
    models: list[FitModel]
    bootstrap: FitBootstrap
    warnings: list[str]

def fit(
    phase: npt.ArrayLike,
    cycle: npt.ArrayLike,
    *,
    number: str,
    intensity: str = "",
    cycle_ms: int,
    discontinuity: float | None = None,
    order: Literal[1, 2, 3] | None = None,
    bootstrap: int | None = None,
    seed: int = 1,
    exclude: Sequence[int] = (),
    strict: bool = False,
    keep_outliers: bool = False,
) -> tuple[Animal, FitQuality]: ...
