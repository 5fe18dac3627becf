// A module copied out of the library, checked on its way.
#include "scan/modulefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/omf_records.h"

namespace {
// The library is read in blocks of this size.
unsigned char copyBuffer[64 * 1024];

bool IsModuleEnd(uint8_t type) {
    return type == omf::kModend || type == omf::kModend32;
}

// A byte that becomes '_' in an export file name: '.', a control byte, and
// the characters that Windows does not allow in a name.
bool UnsafeInFileName(uint8_t byte) {
    return byte < 0x20 || byte == 0x7F || std::strchr(".<>\"|?*", byte) != nullptr;
}

// Whether `stem` names a device on Windows (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, in any case), which it does with spaces after it too, and
// with any extension.
bool IsWindowsDevice(const std::string& stem) {
    std::string upper = stem.substr(0, stem.find_last_not_of(' ') + 1);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}
}  // namespace

std::string ExportName(const char* moduleName) {
    const char* base = moduleName;
    for (const char* p = moduleName; *p != 0; ++p)
        if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
    std::string name(base);
    for (char& c : name)
        if (UnsafeInFileName(static_cast<uint8_t>(c))) c = '_';
    // Nothing after the folder part would give ".obj", a hidden file; a
    // device's name would open the device on Windows.
    if (name.empty() || IsWindowsDevice(name)) name += '_';
    return name + ".obj";
}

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
        walk.header[walk.headerBytes++] = *bytes++;
        ++walk.seen;
        if (walk.headerBytes < sizeof walk.header) continue;
        walk.headerBytes = 0;
        const uint8_t type = walk.header[0];
        if (walk.nextRecord == 0 && type != omf::kTheadr) walk.sound = false;
        walk.nextRecord += 3 + (walk.header[1] | (walk.header[2] << 8));
        if (IsModuleEnd(type)) walk.endRecord = walk.nextRecord;
    }
}

bool WholeModule(const ModuleWalk& walk) {
    return walk.sound && walk.endRecord != 0 && walk.endRecord <= walk.seen;
}

bool IsWholeModule(const unsigned char* bytes, std::size_t count) {
    ModuleWalk walk;
    WalkModule(walk, bytes, count);
    return WholeModule(walk);
}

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
        if (got == 0) {
            out.fault = std::ferror(libFile) ? WriteResult::ReadFailed : WriteResult::SourceShort;
            break;
        }
        WalkModule(walk, copyBuffer, got);
        WriteOutput(out, copyBuffer, got);
        left -= static_cast<uint32_t>(got);
    }
    if (out.fault == WriteResult::Written && !WholeModule(walk))
        out.fault = WriteResult::SourceDamaged;
    return CommitOutput(out, name, libFile);
}
