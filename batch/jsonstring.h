// The one writer of JSON strings, for the library's names and for the path
// as typed: '"' and '\\' escaped, control bytes as \u00XX escapes (they stand
// for themselves, not for the screen's glyphs), the other bytes as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "pc/text/codepage.h"

// What the bytes above 0x7F are: code page 866 (a library's names), or
// UTF-8 (a path as typed, where a byte that is no UTF-8 becomes U+FFFD).
enum class JsonText : uint8_t { Cp866, Utf8 };

// The room JsonString needs for `length` bytes: 6 bytes a byte at most, the
// quotes, and 8 bytes that a byte's form may overhang.
constexpr std::size_t JsonStringRoom(std::size_t length) {
    return 6 * length + 2 + 8;
}
inline constexpr std::size_t kJsonNameRoom = JsonStringRoom(255);

// Any bytes as a JSON string (see JsonString).
char* JsonStringOfAnyBytes(char* w, std::string_view bytes, JsonText text);

// A name of 8 to 16 bytes that all stand for themselves, the most common by
// far, copied to w as two words that may overlap; returns the end of the
// copy, or nullptr, with nothing written, for any other name.
inline char* ShortPlainName(char* w, std::string_view name) {
    const std::size_t size = name.size();
    if (size < 8 || size > 16) return nullptr;
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, name.data(), sizeof head);
    std::memcpy(&tail, name.data() + size - sizeof tail, sizeof tail);
#ifdef __SSE2__
    constexpr int kAllPlain = 0xFFFF;
    const __m128i both = _mm_set_epi64x(static_cast<int64_t>(tail), static_cast<int64_t>(head));
    if (_mm_movemask_epi8(PlainBytes(both, true)) != kAllPlain) return nullptr;
#else
    if ((NotPlainBytes(head, true) | NotPlainBytes(tail, true)) != 0) return nullptr;
#endif
    std::memcpy(w, &head, sizeof head);
    std::memcpy(w + size - sizeof tail, &tail, sizeof tail);
    return w + size;
}

// The bytes as a JSON string, quotes and all, at w; returns the end of what
// was written.
inline char* JsonString(char* w, std::string_view bytes, JsonText text) {
    *w = '"';
    if (char* end = ShortPlainName(w + 1, bytes)) {
        *end = '"';
        return end + 1;
    }
    return JsonStringOfAnyBytes(w, bytes, text);
}
