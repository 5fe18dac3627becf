// The scan's reader over libFile. The C library's fseek asks the system for
// the file position on every call, which the scan's one seek per record made
// its main cost; this reader keeps the position itself and reads the file
// in blocks, so that a seek is only a new position. At the end of the file it
// behaves as the stream does: a read that comes up short sets the end flag,
// a seek (also one past the end) clears it.
#pragma once

#include <cstddef>

// Starts reading at libFile's position.
void LibAttach();
long LibTell();
void LibSeek(long pos);
// The next byte, or EOF at the end of the file.
int LibGetc();
// Reads up to `count` bytes and returns how many it got.
std::size_t LibRead(void* dest, std::size_t count);
bool LibEof();
// The `count` bytes at the position, where they lie in the reader's block
// (read anew from the position when the block does not hold them all), and
// the position moved past them; good until the next call. nullptr, with the
// position kept, when they are more than a block or the file ends first.
const unsigned char* LibView(std::size_t count);
