// F4 copies the module under the cursor out of the library into an object
// file of the current directory; F9 writes the list, as shown, to a report.
#include "viewer/export.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/scanner.h"
#include "scan/startup.h"
#include "screen/dialogs.h"
#include "viewer/viewer.h"

namespace {

// Whether `name` is the library itself, which must never be opened for
// writing: "wb" would empty it before a byte was copied. A library opened
// as PRINTF.OBJ whose module is PRINTF exports to that very file.
bool IsLibrary(const char* name) {
    struct stat out {
    }, lib{};
    if (libFile == nullptr || stat(name, &out) != 0 || fstat(fileno(libFile), &lib) != 0)
        return false;
    return out.st_dev == lib.st_dev && out.st_ino == lib.st_ino;
}

// The export file name: the module name after its drive or directory part,
// each '.' turned into '_', then ".obj".
std::string ExportName(const char* moduleName) {
    const char* base = moduleName;
    for (const char* p = moduleName; *p != 0; ++p)
        if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
    std::string name(base);
    for (char& c : name)
        if (c == '.') c = '_';
    return name + ".obj";
}

// The report file name: argument 1 as typed, cut before its first '.', then ".rep".
std::string ReportName(const char* path) {
    const char* dot = std::strchr(path, '.');
    return std::string(path, dot != nullptr ? dot - path : std::strlen(path)) + ".rep";
}

}  // namespace

void ExportModule() {
    const uint32_t line = topLine + cursorRow - 2;
    if (line > lineCount) return;
    const uint16_t m = LineList[line - 1].module;
    // The whole extent from the 32-bit offsets: a 16-bit count would cut a
    // module of 64 KB or more.
    const uint32_t start = obj[m]->offset;
    const uint32_t size = ModuleEnd(m) - start;
    std::fseek(libFile, static_cast<long>(start), SEEK_SET);
    const std::string name = ExportName(obj[m]->name);
    if (IsLibrary(name.c_str()) || !ConfirmOverwrite(name.c_str())) return;
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) return;
    for (uint32_t i = 0; i < size; ++i) {
        const int c = std::getc(libFile);
        if (c == EOF) break;  // a library cut short: copy what is there
        std::putc(c, out);
    }
    std::fclose(out);
}

void WriteReport() {
    const std::string name = ReportName(libPath);
    if (IsLibrary(name.c_str()) || !ConfirmOverwrite(name.c_str())) return;
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) return;
    for (uint32_t n = 1; n <= lineCount; ++n) {
        FormatLine(n);
        std::fputs(textBuf, out);
        std::putc(13, out);
        std::putc(10, out);
    }
    std::fclose(out);
}

uint16_t FileExists(const char* name) {
    return DosFindFirst(name, 0x20) ? 1 : 0;
}

bool ConfirmOverwrite(const char* name) {
    if (FileExists(name) == 0) return true;
    const KeyCode key = ErrorBox("File exist. Write over ?");
    const auto code = static_cast<uint8_t>(key & 0xFF);
    return code == 'y' || code == 'Y' || key == 0x1C0D;
}
