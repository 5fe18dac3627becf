// Start-up: the command line, the library file and the module table's size.
#pragma once

#include <cstdint>
#include <cstdio>

void OpenLibrary(const char* path);
uint32_t FileLength(FILE* stream);
// Ends the program with a line naming `path` unless libFile's first record is
// a library header or a module header; leaves libFile at its start.
void RefuseNonOmf(const char* path);

// The program from its command line to the end; never returns.
[[noreturn]] void StartUp(int argc, char** argv);
