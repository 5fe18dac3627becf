// The text of a line, formatted into textBuf, and its painting on a list row.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lines/linelist.h"
#include "pc/codepage.h"
#include "scan/catalog.h"
#include "scan/scanner.h"

extern uint8_t paintRow;    // the row PaintLine paints on
extern uint8_t showDetail;  // module lines carry the module's size
extern uint16_t showClass;  // public names keep their class prefix

// Puts this module's globals back to their values at program start.
void ResetLineText();

void FormatLine(uint32_t n);
// FormatLine into `out` (room for textBuf's 200 bytes) instead of textBuf,
// for the report; returns the text's length. Bytes after its zero, up to the
// room, may be overwritten.
inline size_t FormatLineTo(uint32_t n, char* out);
// FormatLine with the letters a to z of the text turned into A to Z in the
// same pass, as the search wants them; returns the text's length.
size_t FormatLineUpper(uint32_t n);
// SetFindKey(key), then FormatLineUpperFind(n, found) per line: FormatLineUpper
// that also sets `found` when the capital byte `key` (never 0) occurs in the
// name part of the text, and always for the detail form; a text without it
// cannot match a search whose first character that is not "?" is key. The
// marks before the name are not looked at. `found` is left as it was otherwise.
void SetFindKey(char key);
inline size_t FormatLineUpperFind(uint32_t n, bool& found);
// After SetFindKey: false only when FormatLineUpperFind(n, found) would leave
// `found` unset, so that the search passes over such a line (nearly every
// line) without formatting it.
inline bool LineMayHoldKey(uint32_t n);
void PaintLine();

// The formatting itself, inline here so that the search's loop has it
// without a call per line.
namespace linetext {

inline constexpr Cp866 kPublicBranch(u8" ├─ ");
inline constexpr Cp866 kPublicLast(u8" └─ ");
inline constexpr Cp866 kExternBranch(u8" ├─> ");
inline constexpr Cp866 kExternLast(u8" └─> ");
inline constexpr size_t kPublicMark = 4, kExternMark = 5;  // bytes of the marks above
// Each mark is stored with one copy of 8 bytes (its zeros after it); the name
// then overwrites from the mark's end.
static_assert(sizeof kPublicBranch.text >= 8 && sizeof kExternBranch.text >= 8);
static_assert(kPublicBranch.text[kPublicMark] == 0 && kExternLast.text[kExternMark] == 0);

inline constexpr uint16_t kDetailWidth = 32;  // the name column of the detail form

// How a name's bytes are copied: as they are, in capitals (a to z turned
// into A to Z), or in capitals while looking for the search's key byte.
enum class Copy { Plain, Upper, Find };

// Each byte in capitals: a table, so that upper-casing a byte is one load
// instead of a test and a branch that names of mixed letters and digits
// would often mispredict.
inline constexpr auto kUpper = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c - 'a' < 26u ? c - 32 : c);
    return t;
}();

// For the search: each byte in capitals in the low half, 0x100 added when
// the copy must stop at it: at the zero, and at the key. One load a byte
// thus upper-cases and tests both, and in a line without the key (nearly
// every line) the copy stops at the zero only.
extern std::array<uint16_t, 256> keyTable;

// The bytes that upper-case to the key, each repeated in a word (the same
// byte twice when only one does), for reading names a word at a time;
// keyNone when no byte upper-cases to it.
extern uint64_t keyWord, otherKeyWord;
extern bool keyNone;

// A word's zero-byte flags: 0x80 in each byte that is zero; bytes after the
// first zero may be flagged too.
inline uint64_t ZeroFlags(uint64_t word) {
    return (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
}

// The index of the first zero byte of a little-endian word, from its flags.
inline size_t ZeroIndex(uint64_t zeros) {
    return static_cast<size_t>(std::countr_zero(zeros)) / 8;
}

// The byte c as copied, and for Copy::Find the stop flag 0x100.
template <Copy How>
[[gnu::always_inline]] inline unsigned Map(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (How == Copy::Plain) return u;
    if (How == Copy::Upper) return kUpper[u];
    return keyTable[u];
}

// Copies a name with its zero to out + at; returns the position of the zero.
// Names are at most 64 bytes, so the copy stays well inside the room of
// textBuf (200 bytes) and needs no bound test. With Copy::Find, `found` is
// set when the key occurs in the name: the search's cheap first test.
template <Copy How>
[[gnu::always_inline]] inline size_t PutName(char* base, size_t at, const char* name, bool& found) {
    char* out = base + at;
    if (How == Copy::Plain && std::endian::native == std::endian::little &&
        reinterpret_cast<uintptr_t>(name) % 16 == 0) {
        // Sixteen bytes a step, as two words: a name fills a whole number of
        // 16 bytes from a multiple of 16 (scan/catalog.h), so the step that
        // holds the zero lies inside it. The bytes after the zero go along;
        // the caller writes over them.
        for (size_t k = 0;; k += 16) {
            uint64_t low, high;
            std::memcpy(&low, name + k, 8);
            std::memcpy(&high, name + k + 8, 8);
            std::memcpy(out + k, &low, 8);
            std::memcpy(out + k + 8, &high, 8);
            const uint64_t zerosLow = ZeroFlags(low), zerosHigh = ZeroFlags(high);
            if ((zerosLow | zerosHigh) != 0)
                return at + k + (zerosLow != 0 ? ZeroIndex(zerosLow) : 8 + ZeroIndex(zerosHigh));
        }
    }
    // One byte: copied (its zero too); true where the copy stops.
    auto step = [&](size_t k) {
        const unsigned v = Map<How>(name[k]);
        out[k] = static_cast<char>(v);
        return How == Copy::Find ? (v & 0x100) != 0 : (v & 0xFF) == 0;
    };
    // Four bytes a round, which saves three of every four index steps.
    size_t k = 0;
    for (;; k += 4) {
        if (step(k)) break;
        if (step(k + 1)) {
            k += 1;
            break;
        }
        if (step(k + 2)) {
            k += 2;
            break;
        }
        if (step(k + 3)) {
            k += 3;
            break;
        }
    }
    // Stopped at the key: copy the rest. (The test reads the name again, which
    // spares the loop keeping each byte for it.)
    if (How == Copy::Find && name[k] != 0) {
        found = true;
        return PutName<Copy::Upper>(base, at + k + 1, name + k + 1, found);
    }
    return at + k;
}

// A public name without its class prefix "@class@", unless classes are shown.
inline const char* PublicName(const char* name) {
    if (showClass != 0 || name[0] != '@') return name;
    const char* second = std::strchr(name + 1, '@');
    return second != nullptr ? second + 1 : name;
}

// The detail form's padding and size after a module name ending at `at`;
// returns the length. Out of line, away from the name lines' path.
[[gnu::noinline]] size_t PutSize(char* out, size_t at, uint16_t m);

// FormatLine into out, copying the names as How says; returns the length. With
// Copy::Find, `found` tells whether the key may occur in the text: set when
// it is in the name, and always for the detail form's padding and size.
template <Copy How>
[[gnu::always_inline]] inline size_t Format(uint32_t n, bool& found, char* out = textBuf) {
    const LineEntry e = LineList[n - 1];
    const OBJ& o = *obj[e.module];
    const uint16_t i = e.code & 0x0FFF;

    if (e.code & 0x8000) {
        std::memcpy(out, i + 1 == o.pubCount ? kPublicLast.text : kPublicBranch.text, 8);
        return PutName<How>(out, kPublicMark, PublicName(o.pubList[i]), found);
    }
    if (e.code & 0x4000) {
        std::memcpy(out, i + 1 == o.extCount ? kExternLast.text : kExternBranch.text, 8);
        return PutName<How>(out, kExternMark, o.extList[i], found);
    }
    const size_t at = PutName<How>(out, 0, o.name, found);
    if (showDetail == 0) return at;
    found = true;
    return PutSize(out, at, e.module);
}

// Whether the name holds a byte that upper-cases to the key, read 16 bytes
// a step as PutName's plain copy reads it (the name is aligned to 16).
inline bool NameHoldsKey(const char* name) {
    if (keyNone) return false;
    auto word = [](uint64_t w, bool& holds) {
        const uint64_t zeros = ZeroFlags(w);
        const uint64_t keys = ZeroFlags(w ^ keyWord) | ZeroFlags(w ^ otherKeyWord);
        const uint64_t any = zeros | keys;
        if (any == 0) return false;
        // The lowest flag of each kind is a true one: the key counts only
        // when it comes before the zero.
        holds = (keys & (any & (~any + 1))) != 0;
        return true;
    };
    bool holds = false;
    for (size_t k = 0;; k += 16) {
        uint64_t low, high;
        std::memcpy(&low, name + k, 8);
        std::memcpy(&high, name + k + 8, 8);
        if (word(low, holds) || word(high, holds)) return holds;
    }
}

}  // namespace linetext

[[gnu::always_inline]] inline size_t FormatLineTo(uint32_t n, char* out) {
    bool unused = false;
    return linetext::Format<linetext::Copy::Plain>(n, unused, out);
}

[[gnu::always_inline]] inline size_t FormatLineUpperFind(uint32_t n, bool& found) {
    return linetext::Format<linetext::Copy::Find>(n, found);
}

[[gnu::always_inline]] inline bool LineMayHoldKey(uint32_t n) {
    const LineEntry e = LineList[n - 1];
    const OBJ& o = *obj[e.module];
    const uint16_t i = e.code & 0x0FFF;
    const char* name;
    if (e.code & 0x8000)
        name = linetext::PublicName(o.pubList[i]);
    else if (e.code & 0x4000)
        name = o.extList[i];
    else if (showDetail != 0)
        return true;  // the padding and the size may hold it
    else
        name = o.name;
    if (std::endian::native != std::endian::little || reinterpret_cast<uintptr_t>(name) % 16 != 0)
        return true;  // the formatting's own test decides
    return linetext::NameHoldsKey(name);
}
