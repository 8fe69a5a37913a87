// SPDX-License-Identifier: MIT
// Animal, read_animals, write_animals and periodic: the animal records of the model, read from
// and written to the animal file TIERE.DAT or its CSV table.
#include <pybind11/stl.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "frontends/cli/args.h"
#include "frontends/cli/files.h"
#include "frontends/python/bindings.h"
#include "frontends/python/python_support.h"
#include "model/animal_csv.h"
#include "model/animal_file.h"
#include "model/csv.h"
#include "platform/cp437.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/outside_text.h"

namespace chorvox::python {
namespace {

using Coefficients = std::array<double, 4>;

// The length is measured after the conversion, in code page 437 bytes, as the record holds the
// text: äöü is 6 bytes in UTF-8 but 3 here, and passes. The field name serves only the message.
std::string RecordText(const char* field, const std::string& utf8) {
  std::string cp437;
  if (!TryCp437(utf8, cp437)) {
    throw py::value_error(std::string(field) + ": " + cli::Quoted(utf8) +
                          " holds a character outside code page 437");
  }
  if (cp437.size() > 3) {
    throw py::value_error(std::string(field) + ": " + cli::Quoted(utf8) +
                          " is longer than 3 characters");
  }
  return cp437;
}

// Takes a long long, so that a value outside the record's 16 bits is refused by name and does not
// wrap: 65536 would otherwise be stored as 0. 0 and the values above 32767 pass here, though the
// model computes with 1..32767; the record can hold them.
uint16_t RecordCycleLength(long long ms) {
  if (ms < 0 || ms > 65535) {
    throw py::value_error("cycle_length: " + std::to_string(ms) +
                          " is not a whole number of 0..65535");
  }
  return static_cast<uint16_t>(ms);
}

Coefficients RecordCoefficients(const char* field, const std::vector<double>& values) {
  if (values.size() != 4) {
    throw py::value_error(std::string(field) + ": " + std::to_string(values.size()) +
                          " coefficients given, 4 expected");
  }
  return {values[0], values[1], values[2], values[3]};
}

// A tuple, not a list: Python's animal.a is a copy, and an assignment to one of its entries raises
// an error, where on a list it would be lost unnoticed. To change one coefficient, a script
// assigns all four.
py::tuple CoefficientTuple(const Coefficients& c) {
  return py::make_tuple(c[0], c[1], c[2], c[3]);
}

// Makes a record from Python values, for the constructor and for unpickling alike. The fields are
// checked in this order and the first bad one raises; discontinuity is stored as it comes.
AnimalRecord MakeAnimal(const std::string& number, const std::string& intensity,
                        long long cycleLength, double discontinuity, const std::vector<double>& a,
                        const std::vector<double>& b) {
  AnimalRecord animal;
  animal.number = RecordText("number", number);
  animal.intensity = RecordText("intensity", intensity);
  animal.cycleLength = RecordCycleLength(cycleLength);
  animal.discontinuity = discontinuity;
  animal.prcBefore = RecordCoefficients("a", a);
  animal.prcAfter = RecordCoefficients("b", b);
  return animal;
}

// Animal(number='1', intensity='60', ...): what the constructor takes, each value as Python
// writes it.
std::string AnimalRepr(const AnimalRecord& animal) {
  // Python's own repr quotes the texts, escapes what needs it and writes floats with the digits
  // that read back to the same value, which std::to_string would not do.
  const auto repr = [](const py::object& value) { return std::string(py::repr(value)); };
  return "Animal(number=" + repr(py::str(Utf8FromCp437(animal.number))) +
         ", intensity=" + repr(py::str(Utf8FromCp437(animal.intensity))) +
         ", cycle_length=" + std::to_string(animal.cycleLength) +
         ", discontinuity=" + repr(py::float_(animal.discontinuity)) +
         ", a=" + repr(CoefficientTuple(animal.prcBefore)) +
         ", b=" + repr(CoefficientTuple(animal.prcAfter)) + ")";
}

// The six values in the order of MakeAnimal's parameters. Unpickling counts them and reads them by
// position, so a new field has to be added here, in MakeAnimal and there together.
py::tuple AnimalState(const AnimalRecord& animal) {
  return py::make_tuple(Utf8FromCp437(animal.number), Utf8FromCp437(animal.intensity),
                        animal.cycleLength, animal.discontinuity,
                        CoefficientTuple(animal.prcBefore), CoefficientTuple(animal.prcAfter));
}

// The first byte of an animal file is the length of the first record's number (0..3); a CSV
// table starts with its header or a byte-order mark.
bool LooksLikeAnimalFile(const std::string& bytes) {
  // The cast matters where char is signed: the byte-order mark's first byte 0xEF would then be -17
  // and count as at most 3. An empty file goes to the animal file's decoder, not to the CSV
  // parser.
  return bytes.empty() || static_cast<unsigned char>(bytes[0]) <= 3;
}

// Runs without Python's lock, so it reports through C++ exceptions and notes only. The notes are
// filled for the animal file form alone; a CSV table either parses or throws.
std::vector<AnimalRecord> ReadEitherForm(const std::string& path, std::vector<std::string>& notes) {
  InputFile file(path);
  bool more = false;
  const std::string bytes = file.ReadUpTo(cli::kAnimalCsvLimit, more);
  if (LooksLikeAnimalFile(bytes)) {
    AnimalFileShape shape;
    // An animal file that goes on past the limit is not refused here; the decoder learns of it
    // through more, and shape carries what the notes have to say.
    std::vector<AnimalRecord> animals =
        DecodeOfferedAnimals(bytes, more, file.RegularSize(), shape);
    notes = AnimalFileNotes(Printable(path), shape);
    return animals;
  }
  // A table cut off at the limit could end within a row, so it is refused before the parser sees
  // it.
  if (more) ThrowTooLarge(path, cli::kAnimalCsvLimit);
  try {
    return ParseAnimalCsv(bytes, path);
  } catch (const CsvError& e) {
    throw cli::UsageError(e.what());
  } catch (const AnimalCsvErrors& e) {
    // Names the first problem and counts the others: with 3 problems the text gets the first one
    // and the number 2. The list must not be empty here.
    throw cli::UsageError(WithMoreProblems(e.problems().front(), e.problems().size() - 1));
  }
}

py::list ReadAnimals(const py::object& pathArgument) {
  const std::string path = PathArgument(pathArgument);
  std::vector<AnimalRecord> animals;
  std::vector<std::string> notes;
  {
    py::gil_scoped_release release;
    animals = ReadEitherForm(path, notes);
  }
  // Warnings wait until the lock is held again. Where a script's filters turn warnings into
  // errors, warn raises here and no list is returned.
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const std::string& note : notes) warn(FsText(note), py::arg("stacklevel") = 2);
  py::list list;
  for (AnimalRecord& animal : animals) list.append(py::cast(std::move(animal)));
  return list;
}

// All checks come before WriteOutputFile, so that a call refused by them leaves an existing file
// untouched.
void WriteAnimals(const py::object& pathArgument, const std::vector<AnimalRecord>& animals,
                  const std::optional<std::string>& format, bool force) {
  const std::string path = PathArgument(pathArgument);
  if (path.empty() || path == "-") {
    throw py::value_error("path: " + cli::Quoted(path) +
                          " is standard output to the command line; give a file name");
  }
  // A format that is given wins over the path's ending: animals.csv with dat is written as an
  // animal file.
  const std::string form = format.value_or(EndsWithCsv(path) ? "csv" : "dat");
  if (form != "csv" && form != "dat") {
    throw py::value_error("format: " + cli::Quoted(form) + " is neither csv nor dat");
  }
  // Applies to the CSV form too, so that a table written here holds no more animals than the
  // animal file can take.
  if (animals.size() > static_cast<size_t>(kMaxAnimals)) {
    throw py::value_error(std::to_string(animals.size()) + " animals, at most " +
                          std::to_string(kMaxAnimals) + " fit the animal file");
  }
  // Only what `chorvox animals import` would take, so that every file written reads back.
  for (size_t k = 0; k < animals.size(); ++k) {
    const std::vector<std::string> problems = AnimalRowProblems(animals[k]);
    if (!problems.empty()) {
      throw cli::UsageError("animals[" + std::to_string(k) +
                            "]: " + WithMoreProblems(problems.front(), problems.size() - 1));
    }
  }
  // Released to the end of the function. The vector is pybind11's C++ copy of the list, so other
  // threads may change their Python objects meanwhile without any effect on what is written.
  py::gil_scoped_release release;
  WriteOutputFile(path, form == "csv" ? AnimalCsvText(animals) : AnimalFileBytes(animals),
                  OutputRules{force});
}

AnimalRecord Periodic(const std::optional<long long>& cycleMs) {
  // Without a cycle length the record carries 0 until a sweep sets its own; a given length, 0
  // included, takes the command's check in the line below.
  if (!cycleMs) return PeriodicAnimal(0);
  return cli::OscillatorOption("periodic", "periodic:" + WholeText(*cycleMs), "");
}

}  // namespace

void AddAnimals(py::module_& m) {
  // Except for discontinuity, which is read and written directly, the setters go through the same
  // Record functions as the constructor, so an assignment is held to the same rules.
  py::class_<AnimalRecord>(
      m, "Animal", R"(One animal of the model: its number and call intensity (texts of at most
three characters of code page 437; "C" in both marks a constant periodic
stimulus), its free-running cycle length in ms, the phase of the discontinuity
of its phase response curve (a fraction of the cycle), and the coefficients of
that curve before the discontinuity (a0..a3, a delay) and after it (b0..b3, an
advance). Records are values: the analyses take copies.)")
      .def(py::init(&MakeAnimal), py::arg("number"), py::arg("intensity"), py::arg("cycle_length"),
           py::arg("discontinuity"), py::arg("a"), py::arg("b"))
      .def_property(
          "number", [](const AnimalRecord& r) { return Utf8FromCp437(r.number); },
          [](AnimalRecord& r, const std::string& v) { r.number = RecordText("number", v); },
          "The animal's number, at most 3 characters; 'C' for a periodic stimulus.")
      .def_property(
          "intensity", [](const AnimalRecord& r) { return Utf8FromCp437(r.intensity); },
          [](AnimalRecord& r, const std::string& v) { r.intensity = RecordText("intensity", v); },
          "Call intensity in dB, at most 3 characters.")
      .def_property(
          "cycle_length", [](const AnimalRecord& r) { return r.cycleLength; },
          [](AnimalRecord& r, long long v) { r.cycleLength = RecordCycleLength(v); },
          "Free-running cycle length in ms (the model computes with 1..32767).")
      .def_readwrite("discontinuity", &AnimalRecord::discontinuity,
                     "Phase of the discontinuity, a fraction of the cycle (0..1).")
      .def_property(
          "a", [](const AnimalRecord& r) { return CoefficientTuple(r.prcBefore); },
          [](AnimalRecord& r, const std::vector<double>& v) {
            // RecordCoefficients raises before anything is assigned, so after a list of the wrong
            // length the animal keeps its old values.
            r.prcBefore = RecordCoefficients("a", v);
          },
          "a0..a3: the response up to the discontinuity, a0 + a1 phi + a2 phi^2 + a3 phi^3.")
      .def_property(
          "b", [](const AnimalRecord& r) { return CoefficientTuple(r.prcAfter); },
          [](AnimalRecord& r, const std::vector<double>& v) {
            r.prcAfter = RecordCoefficients("b", v);
          },
          "b0..b3: the response after the discontinuity.")
      .def("__repr__", &AnimalRepr)
      .def("__eq__", [](const AnimalRecord& x, const AnimalRecord& y) { return x == y; })
      .def("__copy__", [](const AnimalRecord& r) { return r; })
      .def("__deepcopy__", [](const AnimalRecord& r, const py::dict&) { return r; })
      .def(py::pickle(&AnimalState, [](const py::tuple& t) {
        if (t.size() != 6) throw py::value_error("not the state of an Animal");
        return MakeAnimal(t[0].cast<std::string>(), t[1].cast<std::string>(),
                          t[2].cast<long long>(), t[3].cast<double>(),
                          t[4].cast<std::vector<double>>(), t[5].cast<std::vector<double>>());
      }));
  // Equal animals compare equal; an animal can change, so it has no hash.
  m.attr("Animal").attr("__hash__") = py::none();

  m.def("read_animals", &ReadAnimals, py::arg("path"),
        R"(The animals of an animal file (TIERE.DAT, the first 50 records, as the
program offers them) or of an animal CSV table (the form `chorvox animals
import` reads), told apart by their first byte. A file that holds more than the
program offers is read with a warning, as `chorvox animals export` gives it.
Raises ValueError for a table with problems (the first, and how many more),
OSError for a file that cannot be read.)");
  m.def("write_animals", &WriteAnimals, py::arg("path"), py::arg("animals"),
        py::arg("format") = py::none(), py::arg("force") = false,
        R"(Writes the animals as an animal file ("dat") or as a CSV table ("csv");
without a format, a path ending in .csv gives the table. At most 50 animals,
each as `chorvox animals import` would take it (ValueError otherwise). The file
is written as the command line writes its outputs: into a new temporary file
beside it, which takes the file's name only when everything was written; an
existing file keeps its owner, permissions and ACLs and stays whole on a failure
(OSError). A file with other hard links, or a read-only one, is replaced only
with force=True, as with the commands' --force.)");
  m.def("periodic", &Periodic, py::arg("cycle_ms") = py::none(),
        R"(A constant periodic stimulus of cycle_ms milliseconds (1..32767), as
`--b periodic:MS` gives it. Without a cycle length, the periodic B of a sweep or
of range_defaults (`--b periodic`): the sweep sets its cycle length itself.)");
}

}  // namespace chorvox::python
