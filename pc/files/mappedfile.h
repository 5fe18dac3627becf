// The host's service for reading an opened file in place: its bytes mapped
// into memory, read as the host's own copy of the file, with no copy into a
// block of the reader's (on the largest library that copy was some 50 µs of
// a start of 0.9 ms). While a file is mapped, the pages that it no longer
// has (another program cut it short meanwhile) read as zeros, where they
// would end the program.
//
// Each host gives its own version: POSIX in pc/files/posix/mappedfile.cpp,
// Windows in pc/files/windows/mappedfile.cpp, which maps none.
#pragma once

#include <cstddef>
#include <cstdio>

struct MappedFile {
    const unsigned char* bytes = nullptr;  // nullptr: not mapped
    std::size_t length = 0;
};

// The bytes of `stream`'s file, where it is a regular file of at least one
// byte and the host maps it; otherwise none, and the caller reads the stream.
// One file is mapped at a time.
MappedFile MapForReading(FILE* stream);
// Gives the mapping back; `file` then maps none.
void Unmap(MappedFile& file);
