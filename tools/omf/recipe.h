// A library described as readable text, for mklib and for tests:
//
//   # a comment; blank lines are ignored
//   page 16                  library page size (16 to 32768, a power of two)
//   module C:\SRC\PRINTF.C   a new module; the name is the rest of the line
//   public _printf           a public name of the module last opened
//   extern _putc             an external name of it
//   modend32                 the module ends with a 32-bit MODEND (0x8B)
//   pubdef32                 its public names stand in 32-bit PUBDEFs (0x91)
//   generate 100 5 3         100 generated modules of 5 publics, 3 externals
//
// Keywords stand first on a line; a name is everything after the keyword and
// its following blanks, trailing blanks removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/omf/omf_writer.h"

namespace omf {

struct Recipe {
    uint16_t pageSize = 16;
    std::vector<Module> modules;
};

// Throws std::runtime_error naming the line when a line cannot be read.
Recipe ParseRecipe(const std::string& text);

// `count` modules named <prefix>00001... with `publics` public names and
// `externs` external names each, all distinct across the library.
std::vector<Module> GeneratedModules(uint32_t count, uint32_t publics, uint32_t externs,
                                     const std::string& prefix = "GEN");

}  // namespace omf
