// --check: the library walked module by module into its findings, each line
// "LIB:OFFSET: what", as compilers give a file and a line. The walk reads
// the library's stream; the modules' bytes and the dictionary are read
// through a second stream of the same file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "batch/forms.h"
#include "batch/libcheck.h"
#include "batch/output.h"
#include "batch/walk.h"
#include "pc/files/infile.h"
#include "scan/filepos.h"
#include "scan/omf_records.h"

namespace {
// The library header's fields after its type and length: the dictionary's
// offset (4 bytes), its block count (2) and the flags (1).
constexpr std::size_t kHeaderFields = 10;

// The second stream, closed at the end of the form.
class Bytes {
public:
    explicit Bytes(const char* path) : file_(OpenForReading(path)) {}
    ~Bytes() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    bool Opened() const { return file_ != nullptr; }
    // As many of the `count` bytes at `at` as the file holds.
    const std::string& Read(uint64_t at, uint64_t count) {
        ReadInto(bytes_, at, count);
        return bytes_;
    }
    void ReadInto(std::string& bytes, uint64_t at, uint64_t count) {
        bytes.resize(static_cast<std::size_t>(count));
        const bool placed = SeekTo(file_, at);
        bytes.resize(placed ? std::fread(bytes.data(), 1, bytes.size(), file_) : 0);
    }

private:
    FILE* file_;
    std::string bytes_;
};

unsigned Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The library header's page size and dictionary fields; a plain object file
// (no header) has page size 0.
LibraryCheck::Header ReadHeader(Bytes& file) {
    LibraryCheck::Header header;
    const std::string& fields = file.Read(0, kHeaderFields);
    if (fields.size() < kHeaderFields || Byte(fields, 0) != omf::kLibHeader) return header;
    header.pageSize = 3u + (Byte(fields, 1) | Byte(fields, 2) << 8);
    header.dictionaryOffset = Byte(fields, 3) | Byte(fields, 4) << 8 | Byte(fields, 5) << 16 |
                              uint32_t{Byte(fields, 6)} << 24;
    header.dictionaryBlocks = Byte(fields, 7) | Byte(fields, 8) << 8;
    header.caseSensitive = (Byte(fields, 9) & kDictionaryCaseSensitive) != 0;
    return header;
}

// The size of the record at `at` (type, length and body) when it has the
// type, else 0.
uint64_t RecordSize(Bytes& file, uint64_t at, uint8_t type) {
    const std::string& head = file.Read(at, 3);
    if (head.size() < 3 || Byte(head, 0) != type) return 0;
    return 3u + (Byte(head, 1) | Byte(head, 2) << 8);
}

void WriteFindings(const BatchRequest& request, const std::vector<CheckFinding>& findings) {
    std::string line;
    for (const CheckFinding& f : findings) {
        line.clear();
        AppendLinePrefix(line, request);
        line += request.library;
        line += ':';
        line += std::to_string(f.offset);
        line += ": ";
        line += f.what;
        line += '\n';
        OutString(line);
    }
}
}  // namespace

int CheckLibrary(const BatchRequest& request, ModuleWalker& walker, uint64_t length) {
    Bytes file(request.library);
    if (!file.Opened()) {
        PathMessage(request.library, "cannot be opened as a file");
        return kBatchFailed;
    }
    const LibraryCheck::Header header = ReadHeader(file);
    // The dictionary's blocks as far as the file holds them.
    std::string dictionary;
    if (header.dictionaryBlocks != 0 && header.dictionaryOffset < length) {
        const uint64_t held = (length - header.dictionaryOffset) / kDictionaryBlockSize;
        file.ReadInto(dictionary, header.dictionaryOffset,
                      std::min<uint64_t>(held, header.dictionaryBlocks) * kDictionaryBlockSize);
    }
    LibraryCheck check(header, dictionary);
    uint64_t lastEnd = 0;
    std::string lastName;
    while (const WalkedModule* module = walker.Next()) {
        check.Module(module->offset, module->name, module->names.definitions,
                     file.Read(module->offset, module->size));
        lastEnd = module->offset + module->size;
        lastName = module->name;
    }
    const WalkEnd end = walker.End();
    if (end.stop == WalkStop::Sound && header.pageSize != 0) {
        const uint64_t libEnd = end.offset;
        if (libEnd > lastEnd) check.Fill(lastEnd, lastName, file.Read(lastEnd, libEnd - lastEnd));
        const uint64_t dictionaryEnd =
            header.dictionaryOffset + uint64_t{header.dictionaryBlocks} * kDictionaryBlockSize;
        const uint64_t extended =
            std::min<uint64_t>(dictionaryEnd < length ? length - dictionaryEnd : 0,
                               RecordSize(file, dictionaryEnd, omf::kExtendedDictionary));
        check.End(libEnd, RecordSize(file, libEnd, omf::kLibEnd), extended, length);
    }
    const std::vector<CheckFinding> findings = check.Findings();
    WriteFindings(request, findings);
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    return findings.empty() ? kBatchDone : kBatchNotFound;
}
