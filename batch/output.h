// Standard output of the batch forms: gathered in a large buffer and written
// in blocks, as bytes (LF line ends on every host).
#pragma once

#include <cstddef>
#include <string>

void OutBytes(const char* bytes, std::size_t count);
inline void OutString(const std::string& text) {
    OutBytes(text.data(), text.size());
}
// Writes what is gathered; false when standard output took not all of it.
bool OutFlush();
