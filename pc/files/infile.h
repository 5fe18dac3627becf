// The host's service for opening the library. Opening a FIFO that has no
// writer would wait for good, and a pipe or a socket has no length to
// measure: neither is ever opened, whatever the name is swapped to while
// the program looks at it.
//
// Each host gives its own version: POSIX in pc/files/posix/infile.cpp, Windows in
// pc/files/windows/infile.cpp.
#pragma once

#include <cstdio>

// A binary stream to read `path` with; nullptr when it cannot be opened or
// is a FIFO or a socket.
FILE* OpenForReading(const char* path);

// Whether an open stream is a file that can be read and measured: not a
// directory (which some hosts open as a stream), and seekable (a terminal or
// a pipe is not). Leaves the stream at its start. The same on every host.
bool Measurable(FILE* stream);
