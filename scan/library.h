// The library being read: its stream, its length, the module table's
// capacity and the option flags of the command line.
#pragma once

#include <cstdint>
#include <cstdio>

extern FILE* libFile;        // the library, open for binary reading
extern uint32_t libLength;   // its length in bytes
extern uint32_t objMax;      // capacity of the module table obj
extern uint8_t showExtern;   // option E: catalogue external names too
extern uint8_t debugTrace;   // option D: one trace line per record
extern const char* libPath;  // argument 1, exactly as typed

inline constexpr uint32_t kObjLimit = 16000;  // the module table's largest capacity

// Tells the kept blocks the library's size (FarKeptForLibrary), sizes the
// module table from libLength (one entry per 12 bytes, at most kObjLimit)
// and allocates it; false when it cannot be had or has no entry.
bool AllocModuleTable();

// Closes the library if it is open and puts these back to their values at
// program start.
void ResetLibrary();
