// SPDX-License-Identifier: MIT
#pragma once
// The parts of the Python module, each adding its names to the module.
#include <pybind11/pybind11.h>

namespace chorvox::python {

// Animal, read_animals, write_animals, periodic
void AddAnimals(pybind11::module_& m);
// response_tables, analyze, range_defaults, sweep, simulate
void AddAnalyses(pybind11::module_& m);
// render
void AddRender(pybind11::module_& m);
// fit
void AddFit(pybind11::module_& m);

}  // namespace chorvox::python
