// A module copied out of the library, checked on its way.
#include "scan/modulefile.h"

#include <algorithm>
#include <cstdio>

#include "scan/catalog.h"
#include "scan/filepos.h"
#include "scan/library.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"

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

namespace {
// A record's header met: the module must begin with its THEADR, and the
// record's end is where the next begins.
void BeginRecord(ModuleWalk& walk, const omf::RecordHeader& header) {
    if (walk.nextRecord == 0 && header.type != omf::kTheadr) walk.sound = false;
    walk.nextRecord += omf::kHeaderSize + header.length;
    if (IsModuleEnd(header.type)) walk.endRecord = walk.nextRecord;
}
}  // namespace

void WalkModule(ModuleWalk& walk, const unsigned char* bytes, std::size_t count) {
    std::size_t at = 0;
    while (at < count && walk.sound) {
        if (walk.seen < walk.nextRecord) {
            // Inside a record's body.
            const auto skip = static_cast<std::size_t>(
                std::min<uint64_t>(walk.nextRecord - walk.seen, count - at));
            at += skip;
            walk.seen += skip;
            continue;
        }
        if (walk.endRecord != 0) {
            // Past the module's end: the fill, zero bytes only.
            walk.sound =
                std::all_of(bytes + at, bytes + count, [](unsigned char b) { return b == 0; });
            walk.seen += count - at;
            return;
        }
        const omf::RecordView record = omf::RecordAt(bytes, count, at);
        if (walk.headerBytes == 0 && record.fault != omf::RecordFault::HeaderCut) {
            BeginRecord(walk, record.header);
            at += omf::kHeaderSize;
            walk.seen += omf::kHeaderSize;
            continue;
        }
        // A header split between two pieces, gathered byte by byte.
        walk.header[walk.headerBytes++] = bytes[at++];
        ++walk.seen;
        if (walk.headerBytes < sizeof walk.header) continue;
        walk.headerBytes = 0;
        BeginRecord(walk, omf::DecodeHeader(walk.header));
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

WriteResult ReadExtent(uint64_t start, uint64_t size, ExtentPiece piece, void* context) {
    ModuleWalk walk;
    if (!SeekTo(libFile, start)) return WriteResult::ReadFailed;
    for (uint64_t left = size; left > 0;) {
        const size_t got =
            std::fread(copyBuffer, 1, std::min<uint64_t>(left, sizeof copyBuffer), libFile);
        if (got == 0)
            return std::ferror(libFile) ? WriteResult::ReadFailed : WriteResult::SourceShort;
        WalkModule(walk, copyBuffer, got);
        if (piece != nullptr) piece(copyBuffer, got, context);
        left -= got;
    }
    return WholeModule(walk) ? WriteResult::Written : WriteResult::SourceDamaged;
}

WriteResult WriteExtentFile(uint64_t start, uint64_t size, const char* name) {
    OutputFile out;
    if (!CreateOutput(out, name)) return out.fault;
    const WriteResult read = ReadExtent(
        start, size,
        [](const unsigned char* bytes, std::size_t count, void* file) {
            WriteOutput(*static_cast<OutputFile*>(file), bytes, count);
        },
        &out);
    if (out.fault == WriteResult::Written) out.fault = read;
    return CommitOutput(out, name, libFile);
}

WriteResult WriteModuleFile(uint16_t m, const char* name) {
    // The whole extent from the 32-bit offsets: a 16-bit count would cut a
    // module of 64 KB or more.
    return WriteExtentFile(obj[m]->offset, ModuleEnd(m) - obj[m]->offset, name);
}
