// The arguments as the system gives them: their bytes are the user's own.
#include "pc/cmdline.h"

void TakeCommandLine(int& /*argc*/, char**& /*argv*/) {}

void TakeScriptCommandLine(int& /*argc*/, char**& /*argv*/) {}
