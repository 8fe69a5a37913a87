# SPDX-License-Identifier: MIT
"""CHORVOX from Python: the program's own computations on NumPy arrays.

Animals are read from the animal file (TIERE.DAT) or its CSV table, or made
with Animal(...) and periodic(...). Every function gives the numbers of the
command of the same name (`chorvox analyze`, `range`, `sweep`, `simulate`,
`render`, `animals fit`) and refuses what the command refuses, with its
message: ValueError for a bad argument, OSError (with its errno) for a file.
"""
from ._chorvox import (
    Animal,
    __version__,
    analyze,
    fit,
    periodic,
    range_defaults,
    read_animals,
    render,
    response_tables,
    simulate,
    sweep,
    write_animals,
)

Animal.__module__ = __name__

__all__ = [
    "Animal",
    "__version__",
    "analyze",
    "fit",
    "periodic",
    "range_defaults",
    "read_animals",
    "render",
    "response_tables",
    "simulate",
    "sweep",
    "write_animals",
]
