// The one writer of JSON strings, for the library's names and for the path
// as typed: '"' and '\\' escaped, control bytes as \u00XX escapes (they stand
// for themselves, not for the screen's glyphs), the other bytes as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the bytes above 0x7F are: code page 866 (a library's names), or
// UTF-8 (a path as typed, where a byte that is no UTF-8 becomes U+FFFD).
enum class JsonText : uint8_t { Cp866, Utf8 };

// The room JsonString needs for `length` bytes: 6 bytes a byte at most, the
// quotes, and 8 bytes that a byte's form may overhang.
constexpr std::size_t JsonStringRoom(std::size_t length) {
    return 6 * length + 2 + 8;
}
inline constexpr std::size_t kJsonNameRoom = JsonStringRoom(255);

// The bytes as a JSON string, quotes and all, at w; returns the end of what
// was written.
char* JsonString(char* w, std::string_view bytes, JsonText text);
