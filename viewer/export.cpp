// F4 copies the module under the cursor out of the library into an object
// file of the current directory; F9 writes the list, as shown, to a report.
#include "viewer/export.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/keys.h"
#include "pc/outfile.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/modulefile.h"
#include "scan/scanner.h"
#include "screen/dialogs.h"
#include "viewer/viewer.h"

namespace {

// The report's buffer: its lines are gathered in it and written in blocks
// of whole lines, since each write call costs the file system about as much
// as formatting a thousand lines. A full list of lines of names of 64
// characters takes less than 1 MB, so a report is mostly written with one
// call. Its pages are touched only as far as a file reaches.
char outBuffer[1024 * 1024];

// The report file name: argument 1 as typed, cut before its first '.', then ".rep".
std::string ReportName(const char* path) {
    const char* dot = std::strchr(path, '.');
    return std::string(path, dot != nullptr ? dot - path : std::strlen(path)) + ".rep";
}

// Opens the new file for `name` once the rules allow it: the library is
// never written and nothing is asked about it; an existing file is replaced
// only when the user says so; a read-only file, a directory, a link, a FIFO
// or a device cannot be opened, and neither can a file that cannot be
// created. All of these end silently with false.
bool BeginOutput(OutputFile& out, const char* name) {
    const NameKind kind = KindOfName(name, libFile);
    if (kind == NameKind::Library || !ConfirmOverwrite(name)) return false;
    if (kind != NameKind::None && kind != NameKind::File) return false;
    return CreateOutput(out, name);
}

// Puts the new file in the target's place; a failed write says so in one line.
void FinishOutput(OutputFile& out, const char* name) {
    switch (CommitOutput(out, name, libFile)) {
        case WriteResult::Written:
        case WriteResult::NotCreated:
            return;
        case WriteResult::DiskFull:
            ErrorBox("Disk full: nothing written");
            return;
        case WriteResult::TooLarge:
            ErrorBox("File too large: not written");
            return;
        case WriteResult::Failed:
            ErrorBox("Write error: nothing written");
            return;
    }
}

}  // namespace

void ExportModule() {
    const uint32_t line = topLine + cursorRow - 2;
    if (line > lineCount) return;
    const uint16_t m = LineList[line - 1].module;
    const std::string name = ExportName(obj[m]->name);
    OutputFile out;
    if (!BeginOutput(out, name.c_str())) return;
    WriteModule(out, m);
    FinishOutput(out, name.c_str());
}

void WriteReport() {
    const std::string name = ReportName(libPath);
    OutputFile out;
    if (!BeginOutput(out, name.c_str())) return;
    size_t used = 0;
    for (uint32_t n = 1; n <= lineCount; ++n) {
        FormatLine(n);
        const size_t length = std::strlen(textBuf);
        if (sizeof outBuffer - used < length + 2) {
            WriteOutput(out, outBuffer, used);
            used = 0;
        }
        std::memcpy(outBuffer + used, textBuf, length);
        outBuffer[used + length] = 13;
        outBuffer[used + length + 1] = 10;
        used += length + 2;
    }
    WriteOutput(out, outBuffer, used);
    FinishOutput(out, name.c_str());
}

// Ordinary files count, read-only ones and the library included; a link,
// whatever it points to, is not a file of its own.
uint16_t FileExists(const char* name) {
    const NameKind kind = KindOfName(name, nullptr);
    return kind == NameKind::File || kind == NameKind::ReadOnlyFile ? 1 : 0;
}

bool ConfirmOverwrite(const char* name) {
    if (FileExists(name) == 0) return true;
    const KeyCode key = ErrorBox("File exist. Write over ?");
    const auto code = static_cast<uint8_t>(key & 0xFF);
    return code == 'y' || code == 'Y' || key == kKeyEnter;
}
