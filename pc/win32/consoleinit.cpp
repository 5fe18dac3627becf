// The output form of the texts before the viewer: on a console, UTF-16
// through WriteConsoleW, so that every character shows whatever the console's
// code page; redirected, the CP866 bytes of the program's texts (a report
// file is CP866 too). Paths are CP866 bytes in the program (pc/cmdline.h).
#include "pc/win32/consoleinit.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/conout.h"

namespace {
HANDLE output = INVALID_HANDLE_VALUE;
bool unseenMessage = false;  // written to the console, the viewer not shown since

void WriteToConsole(const char* utf8, std::size_t length) {
    std::fflush(stdout);
    if (length == 0) return;
    const int size = static_cast<int>(length);
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, size, wide.data(), units);
    DWORD done = 0;
    WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    unseenMessage = true;
}

// The console is this program's alone when no shell or other program shares
// it: it was made for the program (a double-click, a file dropped on it).
bool ConsoleIsOursAlone() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    CloseHandle(input);
}

void WaitBeforeClosing() {
    if (!unseenMessage || !ConsoleIsOursAlone()) return;
    ConText("\nPress any key to close this window.");
    WaitForKey();
}
}  // namespace

void ConsoleMessagesSeen() {
    unseenMessage = false;
}

void ConsoleInit() {
    ConsoleSetPathsInCp866(true);
    DWORD mode = 0;
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(output, &mode)) {
        ConsoleSetUtf8(false);
        return;
    }
    ConsoleSetUtf8(true);
    ConsoleSetSink(WriteToConsole);
    std::atexit(WaitBeforeClosing);
}

void ConsoleRawBytes() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
