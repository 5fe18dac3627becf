// The export of one module: its file name and its bytes.
#include "scan/modulefile.h"

#include <algorithm>
#include <cstdio>

#include "scan/catalog.h"
#include "scan/library.h"

namespace {
char copyBuffer[64 * 1024];
}

std::string ExportName(const char* moduleName) {
    const char* base = moduleName;
    for (const char* p = moduleName; *p != 0; ++p)
        if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
    std::string name(base);
    for (char& c : name) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '.' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return name + ".obj";
}

void WriteModule(OutputFile& out, uint16_t m) {
    // The whole extent from the 32-bit offsets: a 16-bit count would cut a
    // module of 64 KB or more.
    const uint32_t start = obj[m]->offset;
    uint32_t left = ModuleEnd(m) - start;
    std::fseek(libFile, static_cast<long>(start), SEEK_SET);
    while (left > 0) {
        const size_t got =
            std::fread(copyBuffer, 1, std::min<size_t>(left, sizeof copyBuffer), libFile);
        WriteOutput(out, copyBuffer, got);
        if (got == 0) break;  // a library cut short after the scan: copy what is there
        left -= static_cast<uint32_t>(got);
    }
    if (std::ferror(libFile)) out.fault = WriteResult::Failed;  // the module was not all read
}
