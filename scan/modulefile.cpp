// A module copied out of the library, checked on its way.
#include "scan/modulefile.h"

#include <algorithm>
#include <cstdio>

#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/omf_records.h"

namespace {
// The library is read in blocks of this size.
unsigned char copyBuffer[64 * 1024];

bool IsModuleEnd(uint8_t type) {
    return type == omf::kModend || type == omf::kModend32;
}
}  // namespace

// "src\io.asm" gives "io_asm.obj"; a name that ends in a separator leaves only ".obj".
std::string ExportName(const char* moduleName) {
    const char* base = moduleName;
    for (const char* p = moduleName; *p != 0; ++p)
        if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
    std::string name(base);
    for (char& c : name) {
        // Where char is signed, a letter from 0x80 up would be negative and pass for a control
        // byte without this cast.
        const auto byte = static_cast<uint8_t>(c);
        if (c == '.' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return name + ".obj";
}

// All state lives in walk, so a header or body may be split between two calls. Once sound is
// false, further bytes are ignored.
void WalkModule(ModuleWalk& walk, const unsigned char* bytes, std::size_t count) {
    const unsigned char* const end = bytes + count;
    while (bytes < end && walk.sound) {
        if (walk.seen < walk.nextRecord) {
            // Inside a record's body.
            const auto skip =
                std::min<uint64_t>(walk.nextRecord - walk.seen, static_cast<uint64_t>(end - bytes));
            bytes += skip;
            walk.seen += skip;
            continue;
        }
        if (walk.endRecord != 0) {
            // Past the module's end: the fill, zero bytes only.
            walk.sound = std::all_of(bytes, end, [](unsigned char b) { return b == 0; });
            walk.seen += static_cast<uint64_t>(end - bytes);
            return;
        }
        // While a header is gathered, nextRecord still holds that record's own start. A first
        // header 80 05 00 moves it from 0 to 8 with seen at 3, so the next 5 bytes are skipped as
        // body.
        walk.header[walk.headerBytes++] = *bytes++;
        ++walk.seen;
        if (walk.headerBytes < sizeof walk.header) continue;
        walk.headerBytes = 0;
        const uint8_t type = walk.header[0];
        // Zero marks the first header only, since each record adds at least 3.
        if (walk.nextRecord == 0 && type != omf::kTheadr) walk.sound = false;
        walk.nextRecord += 3 + (walk.header[1] | (walk.header[2] << 8));
        if (IsModuleEnd(type)) walk.endRecord = walk.nextRecord;
    }
}

bool WholeModule(const ModuleWalk& walk) {
    // endRecord is set from the header alone, so the comparison with seen catches a module-end
    // record whose body was cut short.
    return walk.sound && walk.endRecord != 0 && walk.endRecord <= walk.seen;
}

bool IsWholeModule(const unsigned char* bytes, std::size_t count) {
    ModuleWalk walk;
    WalkModule(walk, bytes, count);
    return WholeModule(walk);
}

// After a successful create, each outcome is kept in out.fault and goes through the one
// CommitOutput call.
WriteResult WriteModuleFile(uint16_t m, const char* name) {
    OutputFile out;
    if (!CreateOutput(out, name)) return out.fault;
    // The whole extent from the 32-bit offsets: a 16-bit count would cut a
    // module of 64 KB or more.
    const uint32_t start = obj[m]->offset;
    uint32_t left = ModuleEnd(m) - start;
    ModuleWalk walk;
    if (std::fseek(libFile, static_cast<long>(start), SEEK_SET) != 0)
        out.fault = WriteResult::ReadFailed;
    while (left > 0 && out.fault == WriteResult::Written) {
        const size_t got =
            std::fread(copyBuffer, 1, std::min<size_t>(left, sizeof copyBuffer), libFile);
        // A partial read is still walked and written; only a read of nothing ends the loop, and
        // ferror then tells an error from the end of the file.
        if (got == 0) {
            out.fault = std::ferror(libFile) ? WriteResult::ReadFailed : WriteResult::SourceShort;
            break;
        }
        WalkModule(walk, copyBuffer, got);
        WriteOutput(out, copyBuffer, got);
        left -= static_cast<uint32_t>(got);
    }
    // An earlier fault keeps its own report, since a copy broken off midway would fail the walk
    // too.
    if (out.fault == WriteResult::Written && !WholeModule(walk))
        out.fault = WriteResult::SourceDamaged;
    return CommitOutput(out, name, libFile);
}
