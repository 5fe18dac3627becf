// The real backend: the PC services on the user's terminal.
#pragma once

#include "pc/machine.h"

Machine& TerminalMachine();
