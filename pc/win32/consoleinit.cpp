// The output form of the texts before the viewer: on a console, UTF-8 when
// the console takes that code page, else code page 866, which shows the CP866
// bytes as they are; the console's own code page comes back at the end.
// Redirected output follows the console's code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "pc/conout.h"

namespace {
UINT savedOutputCp = 0;

void RestoreOutputCp() {
    if (savedOutputCp != 0) SetConsoleOutputCP(savedOutputCp);
}
}  // namespace

void ConsoleInit() {
    constexpr UINT kCp866 = 866;
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        ConsoleSetUtf8(GetConsoleOutputCP() == CP_UTF8);
        return;
    }
    savedOutputCp = GetConsoleOutputCP();
    std::atexit(RestoreOutputCp);
    if (SetConsoleOutputCP(CP_UTF8)) {
        ConsoleSetUtf8(true);
        return;
    }
    SetConsoleOutputCP(kCp866);
    ConsoleSetUtf8(false);
}

void ConsoleRawBytes() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
