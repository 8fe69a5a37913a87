#pragma once
// The oscillator arguments shared by the batch commands: "--a A --b B" where each is a
// 1-based record number of the animal file or "periodic:MS".
#include <string>

#include "model/oscillator.h"
#include "model/selection_dialogs.h"

namespace chorvox::cli {

// Throws UsageError for a malformed argument or an unknown record number, IoError when the
// animal file cannot be read. With allowBarePeriodic, "periodic" alone gives a constant
// periodic oscillator of cycle length 0 (a sweep sets B's cycle length itself).
AnimalRecord ResolveOscillatorArg(const std::string& arg, const std::string& animalsFile,
                                  bool allowBarePeriodic = false);
// A pair with its response tables built; throws UsageError when the model cannot use it.
OscillatorPair MakePair(const AnimalRecord& a, const AnimalRecord& b);

}  // namespace chorvox::cli
