// --check's findings over one library: what its dictionary holds against what
// its modules define, names that two modules define, the layout of modules
// on their pages, and the records' checksums. Fed module by module, in
// library order; each finding with the file offset it is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/definitions.h"
#include "batch/dictionary.h"
#include "batch/nametable.h"

struct CheckFinding {
    uint64_t offset;
    std::string what;  // in the output form of names
};

// More records of one module with a wrong checksum than this are told in one
// line with their count.
inline constexpr uint32_t kChecksumLinesMax = 3;

class LibraryCheck {
public:
    // A library: its page size, the dictionary's offset and block count as
    // its header gives them, the blocks the file holds there, the header's
    // case flag. A plain object file has page size 0 and no dictionary.
    struct Header {
        uint32_t pageSize = 0;
        uint64_t dictionaryOffset = 0;
        uint32_t dictionaryBlocks = 0;
        bool caseSensitive = false;
    };
    LibraryCheck(const Header& header, std::string_view dictionary);

    // One module: its offset and name, what it defines, and its bytes from
    // its header up to the next module or the library end record (the fill
    // after its end record included).
    void Module(uint64_t offset, std::string_view name, const std::vector<Definition>& definitions,
                std::string_view bytes);

    // The bytes after the last module's end record up to the library end
    // record, `offset` their first: fill, all zero.
    void Fill(uint64_t offset, std::string_view after, std::string_view bytes);

    // After the last module: where the library end record begins and its
    // size (0 when there is none), the size of an extended dictionary record
    // (0xF2) right after the dictionary (0 when there is none), and the
    // file's length. Then the dictionary's own findings.
    void End(uint64_t libEndOffset, uint64_t libEndSize, uint64_t extendedSize,
             uint64_t fileLength);

    // Every finding, by offset (those of one offset in the order found).
    std::vector<CheckFinding> Findings() const;

private:
    void Records(uint64_t offset, std::string_view name, std::string_view bytes);
    void FillFrom(uint64_t offset, std::string_view after, std::string_view bytes,
                  std::size_t from);
    void Definitions(uint32_t module, uint64_t offset, std::string_view name,
                     const std::vector<Definition>& definitions);
    void DictionaryEntries();
    std::string_view ModuleName(uint32_t module) const;
    void Note(uint64_t offset, std::string what);

    Header header_;
    Dictionary dictionary_;
    // Each dictionary entry: the first module that defined its name (its
    // number + 1, 0 for none), and whether that name's module stands on the
    // entry's page.
    std::vector<uint32_t> entryDefiner_;
    std::vector<bool> entryConfirmed_;
    // The names the dictionary does not find, with their first module + 1.
    NameTable undictionaried_;
    // Each module's offset, and its name in names_ (a length byte first).
    std::vector<uint64_t> moduleOffsets_;
    std::vector<uint32_t> moduleNameAt_;
    std::string names_;
    std::vector<CheckFinding> findings_;
};
