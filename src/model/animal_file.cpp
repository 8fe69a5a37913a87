#include "model/animal_file.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
double DecodeReal6(const uint8_t*) { return 0; }
bool EncodeReal6(double, uint8_t*) { return false; }
AnimalRecord DecodeAnimalRecord(const uint8_t*) { return {}; }
void EncodeAnimalRecord(const AnimalRecord&, uint8_t*) {}
int ReadAnimalFile(const std::string&, AnimalTable&) { return 0; }
std::string AnimalProblem(const AnimalRecord&) { return {}; }
std::string PairProblem(const AnimalRecord&, const AnimalRecord&) { return {}; }
void LoadAndChooseAnimal(Platform&, const std::string&, AnimalRecord&) {}
void DrawAnimalTable(Platform&) {}
void DrawAnimalRows(Platform&, const AnimalTable&, int, int, int) {}
int ChooseAnimalRow(Platform&, const AnimalTable&, int) { return 1; }
}  // namespace chorvox
