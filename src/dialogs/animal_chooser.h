// SPDX-License-Identifier: MIT
#pragma once
// The animal table: the records of the animal file on the text screen, one chosen with the
// cursor keys and Enter.
#include <string>

#include "model/animal_file.h"
#include "platform/platform.h"

namespace chorvox {

void LoadAndChooseAnimal(Platform& p, const std::string& fileName, AnimalRecord& animal);
void DrawAnimalTable(Platform& p);
void DrawAnimalRows(Platform& p, const AnimalTable& animals, int first, int selected, int count);
int ChooseAnimalRow(Platform& p, const AnimalTable& animals, int count);

}  // namespace chorvox
