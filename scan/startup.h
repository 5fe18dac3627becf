// Start-up: the command line, the library file and the module table's size.
#pragma once

#include <cstdint>
#include <cstdio>

extern FILE* libFile;        // the library, open for binary reading
extern uint32_t libLength;   // its length in bytes
extern uint32_t objMax;      // capacity of the module table obj
extern uint8_t showExtern;   // option E: catalogue external names too
extern uint8_t debugTrace;   // option D: one trace line per record
extern const char* libPath;  // argument 1, exactly as typed

void OpenLibrary(const char* path);
uint32_t FileLength(FILE* stream);

// The program from its command line to the end; never returns.
[[noreturn]] void StartUp(int argc, char** argv);
