// The records of one module read for its definitions: public names, communal
// names, aliases, public COMDATs and import definitions, and its external
// names.
#include "batch/definitions.h"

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
        case DefinitionKind::Import:
            return "import";
    }
    return "";
}

namespace {

using omf::FieldReader;

// COMDEF data types: a far communal has a count and an element size, every
// other type one size.
constexpr uint8_t kFarCommunal = 0x61;
// COMDAT flags: a continuation of the record before, and a local symbol.
constexpr uint8_t kComdatContinued = 0x01;
constexpr uint8_t kComdatLocal = 0x04;
// The COMENT class of the OMF extensions, and its subtype for an import.
constexpr uint8_t kExtensionClass = 0xA0;
constexpr uint8_t kImportDefinition = 0x01;

// A communal length: one byte up to 0x80, or a byte 0x81, 0x84 or 0x88
// and 2, 3 or 4 bytes of value.
void CommunalLength(FieldReader& body) {
    const unsigned lead = body.Byte();
    if (lead == 0x81)
        body.Skip(2);
    else if (lead == 0x84)
        body.Skip(3);
    else if (lead == 0x88)
        body.Skip(4);
    else if (lead > 0x80)
        body.Fail();  // no length form
}

// The base of a public definition: group and segment, and a frame number
// when the segment is 0.
void Base(FieldReader& body) {
    body.Index();
    if (body.Index() == 0) body.Skip(2);
}

// The name an LNAMES index gives, or nothing for one outside the names read.
bool Lname(const ModuleNames& names, unsigned index, std::string_view& name) {
    if (index < 1 || index > names.lnames.size()) return false;
    name = names.lnames[index - 1];
    return true;
}

void ReadPublics(FieldReader body, std::size_t offsetBytes, ModuleNames& names) {
    Base(body);
    std::string_view name;
    while (body.More() && body.NamedEntry(offsetBytes, name))
        names.definitions.push_back({name, DefinitionKind::Public});
}

void ReadCommunals(FieldReader body, ModuleNames& names) {
    while (body.More()) {
        const std::string_view name = body.Name();
        body.Index();  // type
        if (body.Byte() == kFarCommunal) CommunalLength(body);
        CommunalLength(body);
        if (!body.Failed()) names.definitions.push_back({name, DefinitionKind::Communal});
    }
}

void ReadAliases(FieldReader body, ModuleNames& names) {
    while (body.More()) {
        const std::string_view alias = body.Name();
        body.Name();  // the substitute
        if (!body.Failed()) names.definitions.push_back({alias, DefinitionKind::Alias});
    }
}

void ReadLnames(FieldReader body, ModuleNames& names) {
    while (body.More()) {
        const std::string_view name = body.Name();
        if (!body.Failed()) names.lnames.push_back(name);
    }
}

void ReadComdat(FieldReader body, std::size_t offsetBytes, ModuleNames& names) {
    const unsigned flags = body.Byte();
    const unsigned attributes = body.Byte();
    body.Byte();  // align
    body.Skip(offsetBytes);
    body.Index();                              // type
    if ((attributes & 0x0F) == 0) Base(body);  // explicit allocation: a base of its own
    const unsigned nameIndex = body.Index();
    std::string_view name;
    if (body.Failed() || (flags & (kComdatContinued | kComdatLocal)) != 0) return;
    if (Lname(names, nameIndex, name)) names.definitions.push_back({name, DefinitionKind::Comdat});
}

// An import definition: the comment type and class, the subtype, the
// ordinal flag, the imported name, the DLL, and the entry by its ordinal or
// its name.
void ReadComent(FieldReader body, ModuleNames& names) {
    body.Byte();  // comment type
    if (body.Byte() != kExtensionClass || body.Byte() != kImportDefinition) return;
    const bool byOrdinal = body.Byte() != 0;
    const std::string_view name = body.Name();
    Import import;
    import.dll = body.Name();
    import.byOrdinal = byOrdinal;
    if (byOrdinal) {
        import.ordinal = static_cast<uint16_t>(body.Word());
    } else {
        import.entryName = body.Name();
        if (import.entryName.empty()) import.entryName = name;
    }
    if (body.Failed()) return;
    names.definitions.push_back(
        {name, DefinitionKind::Import, static_cast<uint32_t>(names.imports.size())});
    names.imports.push_back(import);
}

void ReadExternals(FieldReader body, ModuleNames& names) {
    std::string_view name;
    while (body.More() && body.NamedEntry(0, name)) names.externals.push_back({name, false});
}

// CEXTDEF: pairs of an LNAMES index and a type index.
void ReadComdatExternals(FieldReader body, ModuleNames& names) {
    while (body.More()) {
        const unsigned nameIndex = body.Index();
        body.Index();  // type
        std::string_view name;
        if (!body.Failed() && Lname(names, nameIndex, name))
            names.externals.push_back({name, true});
    }
}

}  // namespace

void ReadRecordNames(const omf::RecordView& record, ModuleNames& names, NameChoice choice) {
    const FieldReader body(record);
    switch (record.header.type) {
        case omf::kLnames:
        case omf::kLlnames:
            ReadLnames(body, names);
            return;
        default:
            break;
    }
    if (choice.definitions) {
        switch (record.header.type) {
            case omf::kPubdef:
                return ReadPublics(body, 2, names);
            case omf::kPubdef32:
                return ReadPublics(body, 4, names);
            case omf::kComdef:
                return ReadCommunals(body, names);
            case omf::kAlias:
                return ReadAliases(body, names);
            case omf::kComdat:
                return ReadComdat(body, 2, names);
            case omf::kComdat32:
                return ReadComdat(body, 4, names);
            case omf::kComent:
                return ReadComent(body, names);
            default:
                break;
        }
    }
    if (choice.externals) {
        switch (record.header.type) {
            case omf::kExtdef:
                return ReadExternals(body, names);
            case omf::kCextdef:
                return ReadComdatExternals(body, names);
            default:
                break;
        }
    }
}
