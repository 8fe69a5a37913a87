#include "model/range_defaults.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
RangeDefaults ComputeRangeDefaults(const AnimalRecord&, const AnimalRecord&) { return {}; }
}  // namespace chorvox
