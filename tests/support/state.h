// Installs a fresh scripted machine and puts every global of the program
// back to its value at program start, so each test starts from a clean run.
#pragma once

#include "app/reset.h"
#include "pc/scripted.h"

// Resets all program state and returns the machine now installed.
ScriptedMachine& FreshMachine();
