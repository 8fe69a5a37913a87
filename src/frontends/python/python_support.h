// SPDX-License-Identifier: MIT
#pragma once
// What the parts of the Python module share: texts and paths between Python and the program,
// the program's errors as Python exceptions, and NumPy arrays of C++ values.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chorvox::python {

namespace py = pybind11;

// Bytes of the program (a message, a file name) as a Python str in the file system's
// encoding; bytes that do not decode are kept as surrogates, as os.fsdecode keeps them.
py::str FsText(std::string_view bytes);
// A path argument (str, bytes or os.PathLike) as the bytes the system takes.
std::string PathArgument(const py::object& path);

// The program's exceptions raised as Python's, with the command line's messages less the
// program's name: IoError as the OSError subclass of its errno (errno set), UsageError and
// std::invalid_argument as ValueError, a refused thread or the like as OSError.
void RegisterExceptionTranslation();

// Values as the command line's texts, so that the arguments pass the command line's own
// checks: a whole number in decimal, a real in its shortest form that reads back the same.
std::string WholeText(long long value);
std::string RealText(double value);
// Each value as WholeText gives it, for an option that is given once per value.
std::vector<std::string> WholeTexts(const std::vector<long long>& values);

// A one-dimensional array holding a copy of `count` values.
template <typename T, typename Source>
py::array_t<T> ArrayOf(const Source* values, size_t count) {
  py::array_t<T> array(static_cast<py::ssize_t>(count));
  std::copy(values, values + count, array.mutable_data());
  return array;
}

// A one-dimensional array over the vector's own storage, which it keeps alive.
template <typename T>
py::array_t<T> ArrayTaking(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  const py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), owner);
}

}  // namespace chorvox::python
