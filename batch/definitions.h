// What a module defines for the linker and what it asks of others, read from
// its records. The catalogue keeps public names only, cut to 64 characters;
// these are every kind of definition, each name whole (up to 255 bytes, in
// code page 866).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DefinitionKind : uint8_t {
    Public,    // PUBDEF, 16-bit (0x90) and 32-bit (0x91)
    Communal,  // COMDEF (0xB0)
    Alias,     // ALIAS (0xC6): the alias name
    Comdat,    // COMDAT (0xC2, 0xC3) that is not local, named through LNAMES/LLNAMES
};

// "public", "communal", "alias", "comdat".
const char* KindName(DefinitionKind kind);

// The names stand in the bytes read, and are good as long as those are.
struct Definition {
    std::string_view name;
    DefinitionKind kind;
};

struct ModuleNames {
    std::vector<Definition> definitions;      // in file order
    std::vector<std::string_view> externals;  // EXTDEF names, in file order
};

// Reads the records of one module's bytes, from its THEADR up to its MODEND
// (0x8A or 0x8B) or the end of `bytes`, into `names` (cleared first); the
// external names only with `externals`. A record cut short gives the entries
// it holds whole.
void ReadDefinitions(const unsigned char* bytes, std::size_t size, ModuleNames& names,
                     bool externals = true);

// Module m of the catalogue, read from the library; false when its bytes
// cannot all be read. The names are good until the next read of the library.
bool ReadModuleNames(uint16_t m, ModuleNames& names, bool externals);
