// The scan's own reader over libFile: a 64 KB buffer filled with fread, the
// position kept here, and byte reads and seeks inside the buffer without any
// library call. It behaves at the end of the file as the stream does: a short
// read sets the end flag, a seek (also one past the end) clears it, and
// nothing can be read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace libreader {
inline constexpr std::size_t kSize = 65536;
// Bytes after the buffer's end that may be read (never used): whole 16-byte
// copies of a name near the end stay inside the array.
inline constexpr std::size_t kPad = 128;
extern unsigned char buffer[kSize + kPad];
extern const unsigned char* cur;  // next byte to read
extern const unsigned char* end;  // end of the bytes in buffer
extern long base;                 // file offset of buffer[0]
extern bool atEof;                // a read came up short since the last seek
int GetcSlow();
std::size_t ReadSlow(void* dest, std::size_t count);
}  // namespace libreader

// Starts reading at libFile's position and returns that position.
long LibAttach();

inline long LibTell() {
    return libreader::base + (libreader::cur - libreader::buffer);
}

// Moves to `pos`: within the buffer when it holds `pos`, else the next read
// refills from there. A position past the end of the file is allowed.
inline void LibSeek(long pos) {
    using namespace libreader;
    if (pos >= base && pos - base <= end - buffer)
        cur = buffer + (pos - base);
    else {
        base = pos;
        cur = end = buffer;
    }
    atEof = false;
}

// The next byte, or EOF at the end of the file.
inline int LibGetc() {
    using namespace libreader;
    return cur < end ? *cur++ : GetcSlow();
}

// Reads up to `count` bytes and returns how many it got.
inline std::size_t LibRead(void* dest, std::size_t count) {
    using namespace libreader;
    if (static_cast<std::size_t>(end - cur) < count) return ReadSlow(dest, count);
    std::memcpy(dest, cur, count);
    cur += count;
    return count;
}

// The next `count` bytes in place when the buffer holds them all (the
// reader moves past them), else nullptr and the reader stays put.
inline const unsigned char* LibSpan(std::size_t count) {
    using namespace libreader;
    if (static_cast<std::size_t>(end - cur) < count) return nullptr;
    const unsigned char* bytes = cur;
    cur += count;
    return bytes;
}

// The next `count` bytes in place when the buffer holds them all, else
// nullptr; the reader does not move.
inline const unsigned char* LibPeek(std::size_t count) {
    using namespace libreader;
    return static_cast<std::size_t>(end - cur) < count ? nullptr : cur;
}

// Moves `count` bytes on; the buffer must hold them (after LibPeek).
inline void LibAdvance(std::size_t count) {
    libreader::cur += count;
}

inline bool LibEof() {
    return libreader::atEof;
}
