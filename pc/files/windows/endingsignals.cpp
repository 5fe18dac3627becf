// Ctrl+C, Ctrl+Break and the console's closing remove the new file being
// written by a run without a screen of its own (see pc/files/temporary.h). The
// handler runs on a thread of its own while the file is still open: the
// file is opened for sharing its deletion, so that the removal takes effect
// as the system closes it, ending the program.
#include <windows.h>

#include "pc/files/temporary.h"
#include "pc/files/windows/widename.h"

namespace {
BOOL WINAPI OnEnding(DWORD /*event*/) {
    if (const char* name = TemporaryName(); name != nullptr) DeleteFileW(FileApiName(name).c_str());
    return FALSE;  // the system's own handler ends the program
}
}  // namespace

void RemoveTemporaryOnEnding() {
    SetConsoleCtrlHandler(OnEnding, TRUE);
}
