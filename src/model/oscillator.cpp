#include "model/oscillator.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void BuildResponseTables(OscillatorPair&) {}
void BuildResponseTable(Oscillator&, int16_t) {}
uint8_t OtherOscillator(uint8_t i) { return i == 1 ? 2 : 1; }
void ClearAnimal(AnimalRecord& a) { a = AnimalRecord{}; }
AnimalRecord PeriodicAnimal(uint16_t) { return {}; }
}  // namespace chorvox
