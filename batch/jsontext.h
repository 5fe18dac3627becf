// Strings in the batch forms' JSON documents (--json, --pull --json).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Room for any name of a library as a JSON string: 6 bytes a byte at most,
// the quotes, a form's overhang.
inline constexpr std::size_t kJsonNameRoom = 255 * 6 + 8;

// A name from the library as a JSON string at w, which has room for
// kJsonNameRoom bytes, decoded from code page 866 (control bytes as \u
// escapes); returns the end of what was written.
char* JsonString(char* w, std::string_view name);

// The path as typed, appended to `out` as a JSON string: its UTF-8 kept, a
// byte that is no UTF-8 as U+FFFD.
void TypedString(std::string& out, const char* typed);
