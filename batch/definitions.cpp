// The records of one module read for its definitions: public names, communal
// names, aliases and public COMDATs, and its external names.
#include "batch/definitions.h"

#include <algorithm>
#include <memory>

#include "scan/catalog.h"
#include "scan/libreader.h"
#include "scan/omf_records.h"

const char* KindName(DefinitionKind kind) {
    switch (kind) {
        case DefinitionKind::Public:
            return "public";
        case DefinitionKind::Communal:
            return "communal";
        case DefinitionKind::Alias:
            return "alias";
        case DefinitionKind::Comdat:
            return "comdat";
    }
    return "";
}

namespace {

// COMDEF data types: a far communal has a count and an element size, every
// other type one size.
constexpr uint8_t kFarCommunal = 0x61;
// COMDAT flags: a continuation of the record before, and a local symbol.
constexpr uint8_t kComdatContinued = 0x01;
constexpr uint8_t kComdatLocal = 0x04;

// One record's body, read field by field. A field that runs past the end
// (the checksum counts as past it) makes the reader fail; whatever was read
// up to there stands.
struct Body {
    const unsigned char* at;
    const unsigned char* end;  // the checksum byte
    bool failed = false;

    // The stop rule of the catalogue: entries while more than the checksum
    // and one stray byte are left.
    bool More() const { return !failed && end - at > 1; }
    bool Take(std::size_t count) {
        if (failed || static_cast<std::size_t>(end - at) < count) return failed = true, false;
        at += count;
        return true;
    }
    unsigned Byte() {
        const unsigned char* p = at;
        return Take(1) ? *p : 0;
    }
    // An OMF index field: one byte, or two when the first has its high bit set.
    unsigned Index() {
        const unsigned first = Byte();
        return (first & 0x80) == 0 ? first : ((first & 0x7F) << 8) | Byte();
    }
    std::string_view Name() {
        const unsigned length = Byte();
        const unsigned char* p = at;
        return Take(length) ? std::string_view(reinterpret_cast<const char*>(p), length)
                            : std::string_view();
    }
    // A communal length: one byte up to 0x80, or a byte 0x81, 0x84 or 0x88
    // and 2, 3 or 4 bytes of value.
    void CommunalLength() {
        const unsigned lead = Byte();
        if (lead == 0x81)
            Take(2);
        else if (lead == 0x84)
            Take(3);
        else if (lead == 0x88)
            Take(4);
        else if (lead > 0x80)
            failed = true;
    }
    // The entry of a public or an external name, the most common by far,
    // read at once: a name, `fixed` bytes and a type index. False when it
    // runs past the end, as reading its fields one by one would be.
    bool NamedEntry(std::size_t fixed, std::string_view& name) {
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (failed || left == 0) return failed = true, false;
        const std::size_t indexAt = 1 + std::size_t{at[0]} + fixed;
        if (indexAt >= left) return failed = true, false;
        const std::size_t size = indexAt + ((at[indexAt] & 0x80) != 0 ? 2 : 1);
        if (size > left) return failed = true, false;
        name = std::string_view(reinterpret_cast<const char*>(at + 1), at[0]);
        at += size;
        return true;
    }
    // The base of a public definition: group and segment, and a frame
    // number when the segment is 0.
    void Base() {
        Index();
        if (Index() == 0) Take(2);
    }
};

void ReadPublics(Body body, std::size_t offsetBytes, ModuleNames& names) {
    body.Base();
    std::string_view name;
    while (body.More() && body.NamedEntry(offsetBytes, name))
        names.definitions.push_back({name, DefinitionKind::Public});
}

void ReadCommunals(Body body, ModuleNames& names) {
    while (body.More()) {
        const std::string_view name = body.Name();
        body.Index();  // type
        if (body.Byte() == kFarCommunal) body.CommunalLength();
        body.CommunalLength();
        if (!body.failed) names.definitions.push_back({name, DefinitionKind::Communal});
    }
}

void ReadAliases(Body body, ModuleNames& names) {
    while (body.More()) {
        const std::string_view alias = body.Name();
        body.Name();  // the substitute
        if (!body.failed) names.definitions.push_back({alias, DefinitionKind::Alias});
    }
}

void ReadLnames(Body body, std::vector<std::string_view>& lnames) {
    while (body.More()) {
        const std::string_view name = body.Name();
        if (!body.failed) lnames.push_back(name);
    }
}

void ReadComdat(Body body, std::size_t offsetBytes, const std::vector<std::string_view>& lnames,
                ModuleNames& names) {
    const unsigned flags = body.Byte();
    const unsigned attributes = body.Byte();
    body.Byte();  // align
    body.Take(offsetBytes);
    body.Index();                               // type
    if ((attributes & 0x0F) == 0) body.Base();  // explicit allocation: a base of its own
    const unsigned nameIndex = body.Index();
    if (body.failed || (flags & (kComdatContinued | kComdatLocal)) != 0) return;
    if (nameIndex >= 1 && nameIndex <= lnames.size())
        names.definitions.push_back({lnames[nameIndex - 1], DefinitionKind::Comdat});
}

void ReadExternals(Body body, ModuleNames& names) {
    std::string_view name;
    while (body.More() && body.NamedEntry(0, name)) names.externals.push_back(name);
}

std::unique_ptr<unsigned char[]> moduleBytes;  // a module larger than the reader's block
std::size_t moduleCapacity = 0;
std::vector<std::string_view> lnames;  // its LNAMES and LLNAMES, reused

}  // namespace

void ReadDefinitions(const unsigned char* bytes, std::size_t size, ModuleNames& names,
                     bool externals) {
    names.definitions.clear();
    names.externals.clear();
    lnames.clear();
    for (std::size_t pos = 0; pos + 3 <= size;) {
        const uint8_t type = bytes[pos];
        const std::size_t length = bytes[pos + 1] | (bytes[pos + 2] << 8);
        const std::size_t next = pos + 3 + length;
        // The body up to its checksum, or up to the end of what there is.
        const std::size_t bodyAt = pos + 3;
        const std::size_t endAt = std::max(bodyAt, next <= size ? next - 1 : size);
        const Body body{bytes + bodyAt, bytes + endAt};
        switch (type) {
            case omf::kPubdef:
                ReadPublics(body, 2, names);
                break;
            case omf::kPubdef32:
                ReadPublics(body, 4, names);
                break;
            case omf::kComdef:
                ReadCommunals(body, names);
                break;
            case omf::kAlias:
                ReadAliases(body, names);
                break;
            case omf::kLnames:
            case omf::kLlnames:
                ReadLnames(body, lnames);
                break;
            case omf::kComdat:
                ReadComdat(body, 2, lnames, names);
                break;
            case omf::kComdat32:
                ReadComdat(body, 4, lnames, names);
                break;
            case omf::kExtdef:
                if (externals) ReadExternals(body, names);
                break;
            default:
                break;
        }
        if (type == omf::kModend || type == omf::kModend32) break;
        pos = next;
    }
}

bool ReadModuleNames(uint16_t m, ModuleNames& names, bool externals) {
    // Through the scan's reader, which reads the file in large blocks: one
    // system call for many modules, not two for each. A module is read where
    // it lies in the reader's block; one larger than the block is copied.
    const uint32_t start = obj[m]->offset;
    const std::size_t size = ModuleEnd(m) - start;
    LibSeek(static_cast<long>(start));
    if (const unsigned char* held = LibView(size)) {
        ReadDefinitions(held, size, names, externals);
        return true;
    }
    if (size > moduleCapacity) {
        moduleBytes = std::make_unique<unsigned char[]>(size);
        moduleCapacity = size;
    }
    if (LibRead(moduleBytes.get(), size) != size) return false;
    ReadDefinitions(moduleBytes.get(), size, names, externals);
    return true;
}
