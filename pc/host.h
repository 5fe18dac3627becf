// The real backend: the PC services on the host, the user's terminal on POSIX
// hosts or the Windows console.
#pragma once

#include "pc/machine.h"

Machine& HostMachine();
