// One module of the library copied out into an object file of its own, the
// one path that every export takes (F4 in the viewer, and --extract). The
// copy is the module's whole extent (ModuleEnd), read from libFile at the
// time of the copy: when the library was cut short or overwritten since the
// scan, so that those bytes are no longer the module, nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/files/outfile.h"

// The export file name, the same on every host: the module name after its
// drive or directory part, each '.', each control byte and each character
// Windows does not allow in a name (< > " | ? *) turned into '_', then
// ".obj". A name that is empty there, or names a Windows device (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, any case), gets a '_' before ".obj".
std::string ExportName(const char* moduleName);

// Follows a module's records as its extent's bytes pass, in pieces of any size.
struct ModuleWalk {
    uint64_t seen = 0;        // bytes of the extent passed
    uint64_t nextRecord = 0;  // offset of the next record's header
    uint64_t endRecord = 0;   // offset past the module-end record; 0 before one is met
    uint8_t header[3] = {};   // the header being read
    uint8_t headerBytes = 0;  // how much of it
    bool sound = true;        // nothing wrong met so far
};
void WalkModule(ModuleWalk& walk, const unsigned char* bytes, std::size_t count);

// Whether all the bytes walked are one module's extent: they begin with a
// module header record (THEADR), run record by record to a module-end record
// (MODEND, 16- or 32-bit), and after it hold only the zero fill up to the
// next module.
bool WholeModule(const ModuleWalk& walk);
// The same for an extent held whole.
bool IsWholeModule(const unsigned char* bytes, std::size_t count);

// Reads the `size` bytes at `start` of libFile, walking them as a module,
// and hands each block read to `piece` (may be null). Tells how that ended:
// a short read is SourceShort, a read error ReadFailed, bytes that are not a
// whole module SourceDamaged, otherwise Written.
using ExtentPiece = void (*)(const unsigned char* bytes, std::size_t count, void* context);
WriteResult ReadExtent(uint64_t start, uint64_t size, ExtentPiece piece, void* context);

// Writes the extent to the file `name` beside it and in its place (see
// outfile.h), and tells how that ended, as ReadExtent and the output do.
// Asks nothing; the caller decides beforehand whether the name may be written.
WriteResult WriteExtentFile(uint64_t start, uint64_t size, const char* name);
// Module m of the catalogue so.
WriteResult WriteModuleFile(uint16_t m, const char* name);
