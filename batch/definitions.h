// What a module defines for the linker and what it asks of others, read
// record by record. The catalogue keeps public names only, cut to 64
// characters; these are every kind of definition, each name whole (up to 255
// bytes, in code page 866).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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

    // As the record reader tells them (batch/recordnames.h).
    void Define(std::string_view name, DefinitionKind kind) { definitions.push_back({name, kind}); }
    void DefineImport(std::string_view name, const Import& import) {
        definitions.push_back(
            {name, DefinitionKind::Import, static_cast<uint32_t>(imports.size())});
        imports.push_back(import);
    }
    void Need(std::string_view name, bool comdat) { externals.push_back({name, comdat}); }
    void AddLname(std::string_view name) { lnames.push_back(name); }
    // The name an LNAMES index gives; false for one outside the names read.
    bool LnameAt(unsigned index, std::string_view& name) const {
        if (index < 1 || index > lnames.size()) return false;
        name = lnames[index - 1];
        return true;
    }
};

// Which names a reader wants; LNAMES are always kept, as COMDAT and CEXTDEF
// name through them.
struct NameChoice {
    bool definitions = true;
    bool externals = true;
};
