// --check: the library read module by module into its findings, each line
// "LIB:OFFSET: what", as compilers give a file and a line.
#include <algorithm>
#include <string>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/libcheck.h"
#include "batch/output.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/libreader.h"
#include "scan/omf_records.h"
#include "scan/scanner.h"

namespace {
// The library header's fields after its type and length: the dictionary's
// offset (4 bytes), its block count (2) and the flags (1).
constexpr std::size_t kHeaderFields = 10;

std::string ReadBytes(uint64_t at, uint64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    LibSeek(static_cast<long>(at));
    bytes.resize(LibRead(bytes.data(), bytes.size()));
    return bytes;
}

LibraryCheck::Header ReadHeader(uint32_t pageSize) {
    LibraryCheck::Header header;
    header.pageSize = pageSize;
    if (pageSize == 0) return header;
    const std::string fields = ReadBytes(0, kHeaderFields);
    if (fields.size() < kHeaderFields) return header;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(fields[i]); };
    header.dictionaryOffset = dictOffset;
    header.dictionaryBlocks = byte(7) | byte(8) << 8;
    header.caseSensitive = (byte(9) & kDictionaryCaseSensitive) != 0;
    return header;
}

// The name in the module's header record.
std::string_view ModuleName(const std::string& bytes) {
    if (bytes.size() < 4 || static_cast<uint8_t>(bytes[0]) != omf::kTheadr) return {};
    const std::size_t length = static_cast<unsigned char>(bytes[3]);
    return std::string_view(bytes).substr(4, length);
}
}  // namespace

int CheckLibrary(const BatchRequest& request, uint32_t pageSize) {
    const LibraryCheck::Header header = ReadHeader(pageSize);
    // The dictionary's blocks as far as the file holds them.
    std::string dictionary;
    if (header.dictionaryBlocks != 0 && header.dictionaryOffset < libLength) {
        const uint64_t held = (libLength - header.dictionaryOffset) / kDictionaryBlockSize;
        dictionary =
            ReadBytes(header.dictionaryOffset,
                      std::min<uint64_t>(held, header.dictionaryBlocks) * kDictionaryBlockSize);
    }
    LibraryCheck check(header, dictionary);
    const bool libEnd = recType == omf::kLibEnd && recPos < libLength;
    const uint64_t libEndOffset = libEnd ? recPos : objEnd;
    ModuleNames names;
    for (uint16_t m = 0; m < objCount; ++m) {
        const uint32_t start = obj[m]->offset;
        const uint64_t end = m + 1 < objCount ? obj[m + 1]->offset : libEndOffset;
        const std::string bytes = ReadBytes(start, end > start ? end - start : 0);
        ReadDefinitions(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), names,
                        false);
        check.Module(start, ModuleName(bytes), names.definitions, bytes);
    }
    const uint64_t dictionaryEnd =
        header.dictionaryOffset + uint64_t{header.dictionaryBlocks} * kDictionaryBlockSize;
    uint64_t extended = 0;
    if (const std::string after = ReadBytes(dictionaryEnd, 3);
        after.size() == 3 && static_cast<uint8_t>(after[0]) == omf::kExtendedDictionary)
        extended = std::min<uint64_t>(libLength - dictionaryEnd,
                                      3u + (static_cast<unsigned char>(after[1]) |
                                            static_cast<unsigned char>(after[2]) << 8));
    check.End(libEndOffset, libEnd ? 3u + recLength : 0u, extended, libLength);
    const std::vector<CheckFinding> findings = check.Findings();
    std::string line;
    for (const CheckFinding& f : findings) {
        line = request.library;
        line += ':';
        line += std::to_string(f.offset);
        line += ": ";
        line += f.what;
        line += '\n';
        OutString(line);
    }
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    return findings.empty() ? kBatchDone : kBatchNotFound;
}
