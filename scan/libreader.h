// The scan's reader over libFile. The C library's fseek asks the system for
// the file position on every call, which the scan's one seek per record made
// its main cost; this reader keeps the position itself, so that a seek is
// only a new position. Where the host maps the file (pc/files/mappedfile.h)
// the reader holds all of it in place from the start; otherwise it reads the
// file in blocks. The reads that the bytes held hold are inline, a few
// instructions each, so that the scan's many small field reads cost no call;
// only a read that leaves them reads the file (or finds its end). At the end
// of the file it behaves as the stream does: a read that comes up short sets
// the end flag, a seek (also one past the end) clears it.
#pragma once

#include <cstddef>

inline constexpr std::size_t kLibBlockSize = 65536;  // a block read, where the file is not mapped

extern const unsigned char* libHeld;  // the bytes held: the mapped file, or the block
extern long libBlockPos;              // file offset of libHeld[0]
extern long libBlockEnd;              // file offset after the last byte held
extern long libReadPos;               // where the next read starts
extern bool libAtEof;                 // the last read came up short

// Starts reading at libFile's position: the file mapped where the host maps
// it and `inPlace` allows, in blocks otherwise.
void LibAttach(bool inPlace = true);
// Gives the mapping back, where there is one; reads after it go in blocks.
void LibDetach();
// Reads up to `count` bytes and returns how many it got.
std::size_t LibRead(void* dest, std::size_t count);
// The reads below when the bytes held do not hold theirs: the block is read
// anew from the position (a mapped file holds every byte it has).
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
    if (LibHolds(1)) return libHeld[libReadPos++ - libBlockPos];
    return LibGetcFromFile();
}

// The `count` bytes at the position, where they lie in the reader's block
// (read anew from the position when the block does not hold them all), and
// the position moved past them; good until the next call. nullptr, with the
// position kept, when they are more than a block or the file ends first.
inline const unsigned char* LibView(std::size_t count) {
    if (!LibHolds(count)) return LibViewFromFile(count);
    const unsigned char* bytes = libHeld + (libReadPos - libBlockPos);
    libReadPos += static_cast<long>(count);
    return bytes;
}
