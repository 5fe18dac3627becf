// A module of the library as an object file of its own: the name the export
// gives the file, and the module's bytes written into it. The viewer's F4 and
// the batch form --extract both write through these.
#pragma once

#include <cstdint>
#include <string>

#include "pc/outfile.h"

// The export file name: the module name after its drive or directory part,
// each '.' and each control byte turned into '_', then ".obj".
std::string ExportName(const char* moduleName);

// Copies module m's whole extent from libFile into `out`: from its THEADR up
// to the next module's start, or for the last module up to the end of its
// MODEND. A module that cannot be read whole leaves `out` failed.
void WriteModule(OutputFile& out, uint16_t m);
