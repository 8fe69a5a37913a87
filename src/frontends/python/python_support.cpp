// SPDX-License-Identifier: MIT
#include "frontends/python/python_support.h"

#include <stdexcept>
#include <system_error>

#include "frontends/cli/args.h"
#include "frontends/cli/files.h"
#include "platform/errors.h"
#include "platform/outside_text.h"

namespace chorvox::python {
namespace {

// The command line's messages start with the program's name; Python's do not.
std::string WithoutProgramName(const std::string& line) {
  constexpr std::string_view kProgram = "chorvox: ";
  // rfind from position 0 matches at the very start only, so the name further on in a message
  // stays.
  return line.rfind(kProgram, 0) == 0 ? line.substr(kProgram.size()) : line;
}

// Raises the OSError subclass Python gives the error number (FileNotFoundError for ENOENT),
// with the message as its text and the number as its errno.
void RaiseOsError(int errorNumber, const std::string& message) {
  // OSError called with a number and a text picks the subclass for that number itself; the probe
  // is made only for its type.
  const py::object probe = py::reinterpret_steal<py::object>(
      PyObject_CallFunction(PyExc_OSError, "is", errorNumber, ""));
  if (!probe) throw py::error_already_set();
  const py::object type = py::type::of(probe);
  // Made from the message alone, so that str() gives it without the [Errno 2] Python would put
  // before it; errno is set afterwards for that reason.
  py::object error = type(FsText(message));
  error.attr("errno") = errorNumber;
  PyErr_SetObject(type.ptr(), error.ptr());
}

}  // namespace

py::str FsText(std::string_view bytes) {
  PyObject* text =
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string PathArgument(const py::object& path) {
  // fsencode takes str, bytes and path objects and raises TypeError for anything else.
  const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
  return bytes;
}

void RegisterExceptionTranslation() {
  py::register_exception_translator([](std::exception_ptr thrown) {
    if (!thrown) return;
    try {
      std::rethrow_exception(thrown);
    } catch (const IoError& e) {
      RaiseOsError(e.errorNumber(), WithoutProgramName(DescribeIoError(e)));
    } catch (const cli::UsageError& e) {
      PyErr_SetObject(PyExc_ValueError, FsText(Printable(e.what())).ptr());
    } catch (const std::invalid_argument& e) {
      PyErr_SetObject(PyExc_ValueError, FsText(Printable(e.what())).ptr());
    } catch (const std::system_error& e) {
      const int code = e.code().value();
      // Only positive codes are taken for errno values; others are raised with errno 0.
      RaiseOsError(code > 0 ? code : 0, Printable(e.what()));
    }
  });
}

std::string WholeText(long long value) {
  return std::to_string(value);
}

std::vector<std::string> WholeTexts(const std::vector<long long>& values) {
  std::vector<std::string> texts;
  for (const long long v : values) texts.push_back(WholeText(v));
  return texts;
}

std::string RealText(double value) {
  std::string text;
  cli::AppendReal(text, value);
  return text;
}

}  // namespace chorvox::python
