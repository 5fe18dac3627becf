// The output form of the texts before the viewer: on a console, UTF-16
// through WriteConsoleW, so that every character shows whatever the console's
// code page; redirected, the CP866 bytes of the program's texts (a report
// file is CP866 too). Paths are CP866 bytes in the program (pc/cmdline.h).
// The script forms write UTF-8 bytes when redirected, their arguments UTF-8
// too (MessagesForScripts).
#include "pc/text/windows/messages.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/text/codepage.h"
#include "pc/text/messages.h"

namespace {
bool unseenMessage = false;  // written to the console, the viewer not shown since
bool waitsForKey = true;     // the script forms wait for none

// A console that takes UTF-8 and writes it in UTF-16. A sequence cut by the
// end of a call waits for its rest.
struct ConsoleWriter {
    FILE* stream;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string cut;  // the start of a character whose rest is to come

    bool Write(const char* utf8, std::size_t length) {
        std::fflush(stream);
        std::string text = cut + std::string(utf8, length);
        cut = text.substr(WholeUtf8Length(text.data(), text.size()));
        text.resize(text.size() - cut.size());
        if (text.empty()) return true;
        const int size = static_cast<int>(text.size());
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
        unseenMessage = true;
        for (std::size_t at = 0; at < wide.size();) {
            std::size_t piece = std::min(wide.size() - at, kPieceUnits);
            // A surrogate pair stays whole.
            if (piece < wide.size() - at && IS_HIGH_SURROGATE(wide[at + piece - 1])) --piece;
            DWORD done = 0;
            if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(piece), &done,
                               nullptr) ||
                done == 0)
                return false;
            at += done;
        }
        return true;
    }

    // Older consoles refuse a write much past 64 KB: the text goes in pieces.
    static constexpr std::size_t kPieceUnits = 8192;
};
ConsoleWriter outWriter{stdout, INVALID_HANDLE_VALUE, {}};
ConsoleWriter errWriter{stderr, INVALID_HANDLE_VALUE, {}};

bool WriteToOut(const char* utf8, std::size_t length) {
    return outWriter.Write(utf8, length);
}
bool WriteToErr(const char* utf8, std::size_t length) {
    return errWriter.Write(utf8, length);
}

// The writer takes the stream when the stream is a console.
bool TakeConsole(ConsoleWriter& writer, DWORD which) {
    writer.handle = GetStdHandle(which);
    DWORD mode = 0;
    return GetConsoleMode(writer.handle, &mode) != 0;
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
    if (!waitsForKey || !unseenMessage || !ConsoleIsOursAlone()) return;
    MessageText("\nPress any key to close this window.");
    WaitForKey();
}
}  // namespace

void MessagesSeen() {
    unseenMessage = false;
}

void MessagesInit() {
    MessagesSetPathsInCp866(true);
    if (!TakeConsole(outWriter, STD_OUTPUT_HANDLE)) {
        MessagesSetUtf8(false);
        return;
    }
    MessagesSetUtf8(true);
    MessagesSetSink(stdout, WriteToOut);
    std::atexit(WaitBeforeClosing);
}

void MessagesRawBytes() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void MessagesForScripts() {
    waitsForKey = false;
    MessagesSetUtf8(true);
    MessagesSetPathsInCp866(false);
    std::fflush(stderr);
    _setmode(_fileno(stderr), _O_BINARY);
    MessagesRawBytes();
    if (TakeConsole(errWriter, STD_ERROR_HANDLE)) MessagesSetSink(stderr, WriteToErr);
}
