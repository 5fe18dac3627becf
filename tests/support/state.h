// Puts every global of the program back to its value at program start, and
// installs a fresh scripted machine, so each test starts from a clean run.
#pragma once

#include "pc/scripted.h"

// Resets all program state and returns the machine now installed.
ScriptedMachine& FreshMachine();
void ResetProgramState();
