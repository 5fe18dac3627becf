// The scan's reader over libFile. The C library's fseek asks the system for
// the file position on every call, which the scan's one seek per record made
// its main cost; this reader keeps the position itself and reads the file
// in blocks, so that a seek is only a new position. The reads that the block
// holds are inline, a few instructions each, so that the scan's many small
// field reads cost no call; only a read that leaves the block reads the file.
// At the end of the file it behaves as the stream does: a read that comes up
// short sets the end flag, a seek (also one past the end) clears it.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLibBlockSize = 65536;

extern unsigned char libBlock[kLibBlockSize];  // bytes of the file from libBlockPos
extern long libBlockPos;                       // file offset of libBlock[0]
extern long libBlockEnd;                       // file offset after the last byte held
extern long libReadPos;                        // where the next read starts
extern bool libAtEof;                          // the last read came up short

// Starts reading at libFile's position.
void LibAttach();
// Reads up to `count` bytes and returns how many it got.
std::size_t LibRead(void* dest, std::size_t count);
// The reads below when the block does not hold their bytes: the block is
// read anew from the position.
int LibGetcFromFile();
const unsigned char* LibViewFromFile(std::size_t count);

inline long LibTell() {
    return libReadPos;
}

inline void LibSeek(long pos) {
    libReadPos = pos;
    libAtEof = false;
}

inline bool LibEof() {
    return libAtEof;
}

// Whether the block holds `count` bytes from the position.
inline bool LibHolds(std::size_t count) {
    return libReadPos >= libBlockPos && libReadPos + static_cast<long>(count) <= libBlockEnd;
}

// The next byte, or EOF at the end of the file.
inline int LibGetc() {
    if (LibHolds(1)) return libBlock[libReadPos++ - libBlockPos];
    return LibGetcFromFile();
}

// The `count` bytes at the position, where they lie in the reader's block
// (read anew from the position when the block does not hold them all), and
// the position moved past them; good until the next call. nullptr, with the
// position kept, when they are more than a block or the file ends first.
inline const unsigned char* LibView(std::size_t count) {
    if (!LibHolds(count)) return LibViewFromFile(count);
    const unsigned char* bytes = libBlock + (libReadPos - libBlockPos);
    libReadPos += static_cast<long>(count);
    return bytes;
}
