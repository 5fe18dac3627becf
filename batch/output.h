// Standard output of the batch forms: gathered in a buffer and written in
// blocks of 64 KB (a pipe's size on Linux; a larger buffer costs more in
// fresh pages than it saves in system calls), as bytes (LF line ends on
// every host); on a Windows console through the console (MessagesWriteOut).
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kOutBufferSize = 64 * 1024;
// The most OutRoom gives at once.
inline constexpr std::size_t kOutRoomMax = 4096;

// What is gathered: outUsed bytes of outBuffer.
extern char outBuffer[kOutBufferSize];
extern std::size_t outUsed;
// Writes what is gathered and empties the buffer.
void OutDrain();

void OutBytes(const char* bytes, std::size_t count);
inline void OutString(const std::string& text) {
    OutBytes(text.data(), text.size());
}
// Room for `count` bytes (up to kOutRoomMax) after what is gathered, for the
// caller to write into; OutCommit(end) then keeps what lies before `end`.
inline char* OutRoom(std::size_t count) {
    if (count > kOutBufferSize - outUsed) OutDrain();
    return outBuffer + outUsed;
}
inline void OutCommit(const char* end) {
    outUsed = static_cast<std::size_t>(end - outBuffer);
}
// Writes what is gathered; false when standard output took not all of it.
bool OutFlush();
