// SPDX-License-Identifier: MIT
// The module chorvox._chorvox, which the package chorvox hands on as it is.
#include <pybind11/pybind11.h>

#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"

PYBIND11_MODULE(_chorvox, m) {
  m.doc() =
      "CHORVOX's computations for Python: animals, response tables, the coupled iteration, "
      "bifurcation sweeps, the simulation's step rule, fits and rendered screens.";
  m.attr("__version__") = CHORVOX_VERSION;
  chorvox::python::RegisterExceptionTranslation();
  chorvox::python::AddAnimals(m);
  chorvox::python::AddAnalyses(m);
  chorvox::python::AddRender(m);
  chorvox::python::AddFit(m);
}
