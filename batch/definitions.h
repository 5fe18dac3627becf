// What a module defines for the linker and what it asks of others, read
// record by record. The catalogue keeps public names only, cut to 64
// characters; these are every kind of definition, each name whole (up to 255
// bytes, in code page 866).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scan/omfrecord.h"

enum class DefinitionKind : uint8_t {
    Public,    // PUBDEF, 16-bit (0x90) and 32-bit (0x91)
    Communal,  // COMDEF (0xB0)
    Alias,     // ALIAS (0xC6): the alias name
    Comdat,    // COMDAT (0xC2, 0xC3) that is not local, named through LNAMES/LLNAMES
    Import,    // an import definition: COMENT (0x88) of class 0xA0, subtype 0x01
};
inline constexpr std::size_t kDefinitionKinds = 5;

// "public", "communal", "alias", "comdat", "import".
const char* KindName(DefinitionKind kind);

struct Definition {
    std::string_view name;
    DefinitionKind kind;
    uint32_t import = 0;  // an import's entry in ModuleNames::imports
};

// Where an import definition points: the DLL and its entry there, by name
// or by ordinal (an empty entry name in the record means the entry has the
// imported name, which entryName then holds).
struct Import {
    std::string_view dll;
    std::string_view entryName;
    uint16_t ordinal = 0;
    bool byOrdinal = false;
};

struct External {
    std::string_view name;
    bool comdat;  // from a CEXTDEF (0xBC), named through LNAMES; else an EXTDEF (0x8C)
};

// The names read so far of one module; the views point into the records
// read, or wherever their reader keeps them.
struct ModuleNames {
    std::vector<Definition> definitions;   // in file order
    std::vector<External> externals;       // in record order
    std::vector<std::string_view> lnames;  // LNAMES and LLNAMES, one index space
    std::vector<Import> imports;           // of the definitions of kind Import

    void Clear() {
        definitions.clear();
        externals.clear();
        lnames.clear();
        imports.clear();
    }
};

// Which names a reader wants; LNAMES are always kept, as COMDAT and CEXTDEF
// name through them.
struct NameChoice {
    bool definitions = true;
    bool externals = true;
};

// Appends what one record of a module defines or asks for to `names`: PUBDEF,
// COMDEF, ALIAS, COMDAT, import COMENT; EXTDEF, CEXTDEF; LNAMES, LLNAMES.
// Other records add nothing. A body cut short gives the entries it holds whole.
void ReadRecordNames(const omf::RecordView& record, ModuleNames& names, NameChoice choice);
