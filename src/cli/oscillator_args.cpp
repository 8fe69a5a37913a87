#include "cli/oscillator_args.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox::cli {
AnimalRecord ResolveOscillatorArg(const std::string&, const std::string&, bool) { return {}; }
OscillatorPair MakePair(const AnimalRecord&, const AnimalRecord&) { return {}; }
}  // namespace chorvox::cli
