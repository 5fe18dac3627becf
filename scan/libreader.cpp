// The scan's reader: one block of the file at a time, refilled with a seek
// and a read whenever the position leaves it.
#include "scan/libreader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scan/library.h"

namespace {
constexpr std::size_t kBlockSize = 65536;

unsigned char block[kBlockSize];
long blockPos = 0;          // file offset of block[0]
std::size_t blockFill = 0;  // bytes of the file in block
long readPos = 0;           // where the next read starts
bool atEof = false;

// Whether the block holds `count` bytes from readPos.
bool Holds(std::size_t count) {
    return readPos >= blockPos && static_cast<std::size_t>(readPos - blockPos) + count <= blockFill;
}

// Reads the block from readPos on; false when nothing is there.
bool FillFromReadPos() {
    blockPos = readPos;
    blockFill = 0;
    if (std::fseek(libFile, readPos, SEEK_SET) != 0) return false;
    blockFill = std::fread(block, 1, kBlockSize, libFile);
    return blockFill != 0;
}

// Makes the block hold the byte at readPos; false when there is none.
bool HoldReadPos() {
    return Holds(1) || FillFromReadPos();
}
}  // namespace

void LibAttach() {
    readPos = blockPos = std::ftell(libFile);
    blockFill = 0;
    atEof = false;
}

long LibTell() {
    return readPos;
}

void LibSeek(long pos) {
    readPos = pos;
    atEof = false;
}

int LibGetc() {
    if (!HoldReadPos()) {
        atEof = true;
        return EOF;
    }
    return block[readPos++ - blockPos];
}

std::size_t LibRead(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t got = 0;
    while (got < count) {
        if (!HoldReadPos()) {
            atEof = true;
            break;
        }
        const std::size_t held = blockFill - static_cast<std::size_t>(readPos - blockPos);
        const std::size_t step = std::min(count - got, held);
        std::memcpy(out + got, block + (readPos - blockPos), step);
        got += step;
        readPos += static_cast<long>(step);
    }
    return got;
}

bool LibEof() {
    return atEof;
}

const unsigned char* LibView(std::size_t count) {
    if (count > kBlockSize) return nullptr;
    if (!Holds(count) && (!FillFromReadPos() || !Holds(count))) return nullptr;
    const unsigned char* bytes = block + (readPos - blockPos);
    readPos += static_cast<long>(count);
    return bytes;
}
