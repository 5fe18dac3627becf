// Start-up: the command line, the library file and the module table's size.
#pragma once

#include <cstdint>
#include <cstdio>

void OpenLibrary(const char* path);
uint32_t FileLength(FILE* stream);

// The program from its command line to the end; never returns.
[[noreturn]] void StartUp(int argc, char** argv);
