// Standard output of the batch forms: gathered in a buffer and written in
// blocks of 64 KB (a pipe's size on Linux; a larger buffer costs more in
// fresh pages than it saves in system calls), as bytes (LF line ends on
// every host).
#pragma once

#include <cstddef>
#include <string>

// The most OutRoom gives at once.
inline constexpr std::size_t kOutRoomMax = 4096;

void OutBytes(const char* bytes, std::size_t count);
inline void OutString(const std::string& text) {
    OutBytes(text.data(), text.size());
}
// Room for `count` bytes (up to kOutRoomMax) after what is gathered, for the
// caller to write into; OutCommit(end) then keeps what lies before `end`.
char* OutRoom(std::size_t count);
void OutCommit(const char* end);
// Writes what is gathered; false when standard output took not all of it.
bool OutFlush();
