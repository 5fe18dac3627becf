// F4 copies the module under the cursor out of the library into an object
// file of the current directory; F9 writes the list, as shown, to a report.
#include "viewer/export.h"

#include <cstring>
#include <string>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/files/outfile.h"
#include "pc/keys/keys.h"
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

// Whether `name` may be written: the library never is, and nothing is asked
// about it; an existing file is replaced only when the user says so (a "no"
// is the end of it, with nothing to tell); a read-only file, a directory, a
// link, a FIFO or a device is not written. A name that may not be written is
// told of in the error box.
bool MayWrite(const char* name) {
    const NameKind kind = KindOfName(name, libFile);
    if (kind != NameKind::Library && !ConfirmOverwrite(name)) return false;
    const WriteResult refusal = RefusalOf(kind);
    if (refusal == WriteResult::Written) return true;
    ErrorBox(FailureLine(refusal));
    return false;
}

// Tells a failed write in one line.
void TellOutcome(WriteResult result) {
    if (result != WriteResult::Written) ErrorBox(FailureLine(result));
}

}  // namespace

std::string ReportName(const char* path) {
    const char* dot = std::strchr(FileNameOf(path), '.');
    return std::string(path, dot != nullptr ? dot - path : std::strlen(path)) + ".rep";
}

void ExportModule() {
    const uint32_t line = topLine + cursorRow - 2;
    if (line > lineCount) return;
    const uint16_t m = LineList[line - 1].module;
    const std::string name = ExportName(obj[m]->name);
    if (!MayWrite(name.c_str())) return;
    TellOutcome(WriteModuleFile(m, name.c_str()));
}

void WriteReport() {
    const std::string name = ReportName(libPath);
    if (!MayWrite(name.c_str())) return;
    OutputFile out;
    if (!CreateOutput(out, name.c_str())) {
        TellOutcome(out.fault);
        return;
    }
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
    TellOutcome(CommitOutput(out, name.c_str(), libFile));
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
