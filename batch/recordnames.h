// The one reading of a module's records for the names they define and ask
// for, whoever keeps the names: the reader tells a keeper each name as its
// record gives it. ModuleNames keeps them all (batch/definitions.h); the JSON
// document writes each as it comes.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "batch/definitions.h"
#include "scan/omf_records.h"
#include "scan/omfrecord.h"

// What a keeper of a module's names is told. LnameAt looks up an LNAMES
// index (from 1) among the names it was given with AddLname.
template <class Names>
concept NameKeeper = requires(Names& names, const Names& kept, std::string_view name,
                              const Import& import, unsigned index) {
    names.Define(name, DefinitionKind::Public);
    names.DefineImport(name, import);
    names.Need(name, true);
    names.AddLname(name);
    { kept.LnameAt(index, name) } -> std::same_as<bool>;
};

namespace record_names {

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
inline void CommunalLength(FieldReader& body) {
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
inline void Base(FieldReader& body) {
    body.Index();
    if (body.Index() == 0) body.Skip(2);
}

template <NameKeeper Names>
void ReadPublics(FieldReader body, std::size_t offsetBytes, Names& names) {
    Base(body);
    std::string_view name;
    while (body.More() && body.NamedEntry(offsetBytes, name))
        names.Define(name, DefinitionKind::Public);
}

template <NameKeeper Names>
void ReadCommunals(FieldReader body, Names& names) {
    while (body.More()) {
        const std::string_view name = body.Name();
        body.Index();  // type
        if (body.Byte() == kFarCommunal) CommunalLength(body);
        CommunalLength(body);
        if (!body.Failed()) names.Define(name, DefinitionKind::Communal);
    }
}

template <NameKeeper Names>
void ReadAliases(FieldReader body, Names& names) {
    while (body.More()) {
        const std::string_view alias = body.Name();
        body.Name();  // the substitute
        if (!body.Failed()) names.Define(alias, DefinitionKind::Alias);
    }
}

template <NameKeeper Names>
void ReadLnames(FieldReader body, Names& names) {
    while (body.More()) {
        const std::string_view name = body.Name();
        if (!body.Failed()) names.AddLname(name);
    }
}

template <NameKeeper Names>
void ReadComdat(FieldReader body, std::size_t offsetBytes, Names& names) {
    const unsigned flags = body.Byte();
    const unsigned attributes = body.Byte();
    body.Byte();  // align
    body.Skip(offsetBytes);
    body.Index();                              // type
    if ((attributes & 0x0F) == 0) Base(body);  // explicit allocation: a base of its own
    const unsigned nameIndex = body.Index();
    std::string_view name;
    if (body.Failed() || (flags & (kComdatContinued | kComdatLocal)) != 0) return;
    if (names.LnameAt(nameIndex, name)) names.Define(name, DefinitionKind::Comdat);
}

// An import definition: the comment type and class, the subtype, the
// ordinal flag, the imported name, the DLL, and the entry by its ordinal or
// its name.
template <NameKeeper Names>
void ReadComent(FieldReader body, Names& names) {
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
    names.DefineImport(name, import);
}

template <NameKeeper Names>
void ReadExternals(FieldReader body, Names& names) {
    std::string_view name;
    while (body.More() && body.NamedEntry(0, name)) names.Need(name, false);
}

// CEXTDEF: pairs of an LNAMES index and a type index.
template <NameKeeper Names>
void ReadComdatExternals(FieldReader body, Names& names) {
    while (body.More()) {
        const unsigned nameIndex = body.Index();
        body.Index();  // type
        std::string_view name;
        if (!body.Failed() && names.LnameAt(nameIndex, name)) names.Need(name, true);
    }
}

}  // namespace record_names

// Tells `names` what one record of a module defines or asks for: PUBDEF,
// COMDEF, ALIAS, COMDAT, import COMENT; EXTDEF, CEXTDEF; LNAMES, LLNAMES.
// Other records tell nothing. A body cut short gives the entries it holds whole.
template <NameKeeper Names>
void ReadRecordNames(const omf::RecordView& record, Names& names, NameChoice choice) {
    using namespace record_names;
    const omf::FieldReader body(record);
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
