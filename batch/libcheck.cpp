// --check's findings, one concern of the library after another: each
// module's records and fill as it comes, its definitions against the
// dictionary and against the other modules', and at the end the dictionary's
// entries against the modules and what follows the library end record.
#include "batch/libcheck.h"

#include <algorithm>
#include <cstdio>

#include "batch/forms.h"
#include "scan/omf_records.h"

namespace {
// The name in the output form of messages, as a string of its own, so that the findings' texts can
// be joined with +.
std::string Shown(std::string_view name) {
    std::string shown;
    AppendShownName(shown, name);
    return shown;
}

// At least two digits, so a byte keeps its usual width: 10 gives "0x0A".
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Folds A to Z and leaves other bytes as they are, so letters outside ASCII compare exactly.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The module's own entry in the dictionary, as librarians add one: the file
// part of its name without the extension, then '!' (or its whole name).
bool IsModuleEntry(std::string_view entry, std::string_view module) {
    // A lone '!' has no stem and is no module entry. The whole name has to match byte for byte;
    // the file part matches in either case, whatever the library's case flag says. For module
    // "SRC\Math.OBJ" the base is cut to "Math.OBJ", then to "Math", and the entry "MATH!" is taken
    // as its own.
    if (entry.size() < 2 || entry.back() != '!') return false;
    const std::string_view stem = entry.substr(0, entry.size() - 1);
    if (stem == module) return true;
    const std::size_t cut = module.find_last_of("/\\:");
    std::string_view base = cut == std::string_view::npos ? module : module.substr(cut + 1);
    const std::size_t dot = base.find_last_of('.');
    // A dot in front is part of the name, not the start of an extension: cutting there would leave
    // an empty base.
    if (dot != std::string_view::npos && dot != 0) base = base.substr(0, dot);
    if (stem.size() != base.size()) return false;
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (Folded(stem[i]) != Folded(base[i])) return false;
    return true;
}

// A 16-bit number, low byte first: 0x34 0x12 gives 0x1234. Both bytes go through unsigned char, or
// one of 0x80 and up would be sign-extended into the other half. The caller makes sure that at + 1
// is inside the bytes.
uint16_t Word(std::string_view bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}
}  // namespace

// The members are set up in the order the class declares them, and this relies on it: dictionary_
// has to stand before entryDefiner_ can ask for its entry count, and entryDefiner_ before
// entryConfirmed_ takes its size. Both vectors are then indexed by an entry's number.
LibraryCheck::LibraryCheck(const Header& header, std::string_view dictionary)
    : header_(header),
      dictionary_(dictionary, header.caseSensitive),
      entryDefiner_(dictionary_.EntryCount(), 0),
      entryConfirmed_(entryDefiner_.size(), false) {}

void LibraryCheck::Note(uint64_t offset, std::string what) {
    findings_.push_back({offset, std::move(what)});
}

// The view points into names_, which Module appends to, so it is good only until the next module
// comes. The length byte is read as unsigned, for names longer than 127 bytes.
std::string_view LibraryCheck::ModuleName(uint32_t module) const {
    const uint32_t at = moduleNameAt_[module];
    return std::string_view(names_).substr(at + 1, static_cast<unsigned char>(names_[at]));
}

// Modules have to come by rising offset: DictionaryEntries searches moduleOffsets_ by halves. A
// module's number is its index in moduleOffsets_ and moduleNameAt_, so both grow together, here
// alone.
void LibraryCheck::Module(uint64_t offset, std::string_view name,
                          const std::vector<Definition>& definitions, std::string_view bytes) {
    const auto module = static_cast<uint32_t>(moduleOffsets_.size());
    moduleOffsets_.push_back(offset);
    moduleNameAt_.push_back(static_cast<uint32_t>(names_.size()));
    // One byte holds the length, so the kept name ends at 255 bytes; a longer one would put
    // ModuleName out of step with the text.
    const std::string_view kept = name.substr(0, 255);
    names_ += static_cast<char>(kept.size());
    names_ += kept;
    // Page size 0 is a plain object file, which has no pages, and the test also keeps the
    // remainder from dividing by 0.
    if (header_.pageSize != 0 && offset % header_.pageSize != 0)
        Note(offset, "module " + Shown(name) + " does not begin on a page (page size " +
                         std::to_string(header_.pageSize) + ")");
    Records(offset, name, bytes);
    Definitions(module, offset, name, definitions);
}

// The records up to the module's end record, their checksums, and the fill
// after it.
void LibraryCheck::Records(uint64_t offset, std::string_view name, std::string_view bytes) {
    // Gathered apart from findings_, since only the count at the end decides between a line for
    // each record and one for all.
    std::vector<CheckFinding> wrong;
    std::size_t pos = 0;
    while (pos + 3 <= bytes.size()) {
        const auto type = static_cast<uint8_t>(bytes[pos]);
        // A record is a type byte, a length word and as many bytes as the length says, the
        // checksum last. With length 4 at position 0, the next record begins at 7 and the checksum
        // is byte 6. Length 0 leaves no byte for a checksum, so the loop stops there too.
        const std::size_t next = pos + 3 + Word(bytes, pos + 1);
        if (next > bytes.size() || next == pos + 3) break;  // damage, told by the walk
        const auto checksum = static_cast<uint8_t>(bytes[next - 1]);
        uint8_t sum = 0;
        for (std::size_t i = pos; i < next; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        // All bytes of a record, the checksum included, add up to 0 modulo 256; a checksum of 0
        // means that none was computed. The right value is the one found less the sum: when the
        // other bytes give 0xF0 and the checksum is 0x20, the sum is 0x10 and 0x20 - 0x10 = 0x10
        // is what belongs there.
        if (checksum != 0 && sum != 0)
            wrong.push_back({offset + pos, "record " + Hex(type) + " of module " + Shown(name) +
                                               " has checksum " + Hex(checksum) + ", not " +
                                               Hex(static_cast<uint8_t>(checksum - sum))});
        // Moved on before the test for the end record, so that pos then stands on the first byte
        // of the fill.
        pos = next;
        if (type == omf::kModend || type == omf::kModend32) break;
    }
    // Three wrong records still get a line each; from four on there is one line, at the first
    // one's offset.
    if (wrong.size() > kChecksumLinesMax)
        Note(wrong[0].offset, std::to_string(wrong.size()) + " records of module " + Shown(name) +
                                  " have a wrong checksum, the first here");
    else
        findings_.insert(findings_.end(), wrong.begin(), wrong.end());
    FillFrom(offset, name, bytes, pos);
}

// The first byte from `from` on that is not 0.
void LibraryCheck::FillFrom(uint64_t offset, std::string_view after, std::string_view bytes,
                            std::size_t from) {
    for (std::size_t at = from; at < bytes.size(); ++at) {
        if (bytes[at] == 0) continue;
        Note(offset + at, "byte " + Hex(static_cast<uint8_t>(bytes[at])) +
                              " in the fill after module " + Shown(after) + ", not 0");
        // One finding for a whole stretch of fill, however many of its bytes are not 0.
        return;
    }
}

void LibraryCheck::Fill(uint64_t offset, std::string_view after, std::string_view bytes) {
    FillFrom(offset, after, bytes, 0);
}

// Each definition found by the dictionary on this module's page, and not
// defined by an earlier module.
void LibraryCheck::Definitions(uint32_t module, uint64_t offset, std::string_view name,
                               const std::vector<Definition>& definitions) {
    // Without a dictionary each name goes to undictionaried_ and no line says that it is missing,
    // but names defined twice are still found.
    const bool dictionary = dictionary_.Blocks() != 0;
    for (const Definition& d : definitions) {
        DictionaryEntry entry{};
        uint32_t first = 0;  // the first definer + 1
        if (dictionary && dictionary_.Find(d.name, entry)) {
            if (header_.pageSize != 0 && uint64_t{entry.page} * header_.pageSize == offset)
                entryConfirmed_[entry.number] = true;
            // Set once, so the earliest module stays. If module 0 defines a name, 1 is stored;
            // when module 2 defines it again, first is 1 and not 3, and the finding names module
            // 0.
            if (entryDefiner_[entry.number] == 0) entryDefiner_[entry.number] = module + 1;
            first = entryDefiner_[entry.number];
        } else {
            if (dictionary)
                Note(offset, Shown(d.name) + " (" + KindName(d.kind) + ") of module " +
                                 Shown(name) + " is not in the dictionary");
            bool added = false;
            // Insert leaves the value of a name already there alone, so this reads the first
            // definer whether or not the name was just added.
            first = undictionaried_.Value(undictionaried_.Insert(d.name, module + 1, added));
        }
        // A name that one module defines twice is not told: first is then the module's own number
        // + 1.
        if (first != module + 1)
            Note(offset, Shown(d.name) + " (" + KindName(d.kind) + ") is defined by module " +
                             Shown(ModuleName(first - 1)) + " at " +
                             std::to_string(moduleOffsets_[first - 1]) + " and again by " +
                             Shown(name) + ": the linker takes the first");
    }
}

// Each entry the linker may be led to: on a page where a module begins that
// defines its name (or is that module's own entry).
void LibraryCheck::DictionaryEntries() {
    // Runs after the last module, since entryConfirmed_ and moduleOffsets_ have to be complete: an
    // entry confirmed by a module needs no further look.
    std::vector<DictionaryEntry> entries;
    std::vector<DictionaryFault> faults;
    for (uint32_t block = 0; block < dictionary_.Blocks(); ++block) {
        dictionary_.BlockEntries(block, entries, faults);
        for (const DictionaryFault& f : faults)
            Note(header_.dictionaryOffset + f.at,
                 "dictionary bucket " + std::to_string(f.at % kDictionaryBlockSize) + " of block " +
                     std::to_string(block) +
                     (f.kind == DictionaryFault::Kind::IntoHead
                          ? " points into the block's buckets"
                          : " points at an entry that runs past its block"));
        for (const DictionaryEntry& e : entries) {
            if (entryConfirmed_[e.number]) continue;
            const uint64_t at = uint64_t{e.page} * header_.pageSize;
            // The first module at or after the entry's offset, so a hit has to be compared for
            // equality. With pages of 16 bytes and modules at 16, 64 and 160, page 4 gives 64 and
            // is found; page 5 gives 80, the search stops at 160, and no module begins there.
            const auto m = std::lower_bound(moduleOffsets_.begin(), moduleOffsets_.end(), at);
            const std::string where = "dictionary entry " + Shown(e.name) + " points at page " +
                                      std::to_string(e.page) + " (offset " + std::to_string(at) +
                                      ")";
            if (m == moduleOffsets_.end() || *m != at) {
                Note(header_.dictionaryOffset + e.at, where + ", where no module begins");
                continue;
            }
            const std::string_view module =
                ModuleName(static_cast<uint32_t>(m - moduleOffsets_.begin()));
            if (!IsModuleEntry(e.name, module))
                Note(header_.dictionaryOffset + e.at,
                     where + ", module " + Shown(module) + ", which does not define it");
        }
    }
}

void LibraryCheck::End(uint64_t libEndOffset, uint64_t libEndSize, uint64_t extendedSize,
                       uint64_t fileLength) {
    if (header_.pageSize == 0) return;  // a plain object file
    // Without the end record there is no point to measure the rest from, so the dictionary's
    // entries are not checked either.
    if (libEndSize == 0) {
        Note(libEndOffset, "no library end record (0xF1)");
        return;
    }
    const uint64_t libEndEnd = libEndOffset + libEndSize;
    if (header_.dictionaryBlocks == 0) {
        Note(3, "the library has no dictionary: a linker finds none of its names");
        if (fileLength > libEndEnd)
            Note(libEndEnd,
                 std::to_string(fileLength - libEndEnd) + " bytes after the library end record");
        return;
    }
    // A dictionary that begins exactly where the end record stops gives no finding; before that it
    // overlaps, after it there is a gap.
    if (header_.dictionaryOffset < libEndEnd)
        Note(header_.dictionaryOffset,
             "the dictionary begins inside the library end record, which ends at " +
                 std::to_string(libEndEnd));
    else if (header_.dictionaryOffset > libEndEnd)
        Note(libEndEnd, std::to_string(header_.dictionaryOffset - libEndEnd) +
                            " bytes after the library end record that are not the dictionary");
    const uint64_t dictionaryEnd =
        header_.dictionaryOffset + uint64_t{header_.dictionaryBlocks} * kDictionaryBlockSize;
    if (dictionaryEnd > fileLength)
        Note(header_.dictionaryOffset, "the dictionary's " +
                                           std::to_string(header_.dictionaryBlocks) +
                                           " blocks run past the end of the file");
    else if (dictionaryEnd + extendedSize < fileLength)
        Note(dictionaryEnd + extendedSize,
             std::to_string(fileLength - dictionaryEnd - extendedSize) +
                 " bytes after the dictionary");
    // Done even when the dictionary is cut short, as it goes by the blocks of dictionary_ and not
    // by the header's count.
    DictionaryEntries();
}

std::vector<CheckFinding> LibraryCheck::Findings() const {
    // Sorted as a copy, because findings do not come by offset: what Definitions notes at a
    // module's start follows the checksum findings further inside it. The stable sort keeps the
    // order of those at one offset.
    std::vector<CheckFinding> sorted = findings_;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const CheckFinding& a, const CheckFinding& b) { return a.offset < b.offset; });
    return sorted;
}
