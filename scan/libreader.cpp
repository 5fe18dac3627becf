// The scan's reader: the file mapped whole, or one block of it at a time,
// refilled with a seek and a read whenever the position leaves it.
#include "scan/libreader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/files/mappedfile.h"
#include "scan/library.h"

namespace {
unsigned char libBlock[kLibBlockSize];
MappedFile mapped;  // the file, where it is mapped
}  // namespace

const unsigned char* libHeld = libBlock;
long libBlockPos = 0;
long libBlockEnd = 0;
long libReadPos = 0;
bool libAtEof = false;

namespace {
// Reads the block from the position on; false when nothing is there. A
// mapped file holds all its bytes already: a position outside them is past
// its end.
bool FillFromReadPos() {
    if (mapped.bytes != nullptr) return false;
    libBlockPos = libBlockEnd = libReadPos;
    if (std::fseek(libFile, libReadPos, SEEK_SET) != 0) return false;
    libBlockEnd += static_cast<long>(std::fread(libBlock, 1, kLibBlockSize, libFile));
    return libBlockEnd != libBlockPos;
}

// Makes the block hold the byte at the position; false when there is none.
bool HoldReadPos() {
    return LibHolds(1) || FillFromReadPos();
}
}  // namespace

void LibAttach(bool inPlace) {
    LibDetach();
    libReadPos = libBlockPos = libBlockEnd = std::ftell(libFile);
    libAtEof = false;
    if (inPlace) mapped = MapForReading(libFile);
    if (mapped.bytes != nullptr) {
        libHeld = mapped.bytes;
        libBlockPos = 0;
        libBlockEnd = static_cast<long>(mapped.length);
    }
}

void LibDetach() {
    if (mapped.bytes == nullptr) return;
    Unmap(mapped);
    libHeld = libBlock;
    libBlockPos = libBlockEnd = libReadPos;  // nothing held: the next read fills the block
}

int LibGetcFromFile() {
    if (!HoldReadPos()) {
        libAtEof = true;
        return EOF;
    }
    return libHeld[libReadPos++ - libBlockPos];
}

std::size_t LibRead(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t got = 0;
    while (got < count) {
        if (!HoldReadPos()) {
            libAtEof = true;
            break;
        }
        const std::size_t held = static_cast<std::size_t>(libBlockEnd - libReadPos);
        const std::size_t step = std::min(count - got, held);
        std::memcpy(out + got, libHeld + (libReadPos - libBlockPos), step);
        got += step;
        libReadPos += static_cast<long>(step);
    }
    return got;
}

const unsigned char* LibViewFromFile(std::size_t count) {
    if (count > kLibBlockSize) return nullptr;
    if (!FillFromReadPos() || !LibHolds(count)) return nullptr;
    const unsigned char* bytes = libHeld + (libReadPos - libBlockPos);
    libReadPos += static_cast<long>(count);
    return bytes;
}
