// Code page 866: the PC character set of the program's texts, with the PC
// glyphs for the control bytes 0x00-0x1F and 0x7F.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Unicode code point of each CP866 byte as the PC screen shows it.
inline constexpr char32_t kCp866ToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// The CP866 byte of a code point, or -1 when the code page has none. The
// control glyphs map back to their bytes; U+0020 gives the blank 0x20.
constexpr int UnicodeToCp866(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (int b = 0; b < 256; ++b)
        if (kCp866ToUnicode[b] == cp && b != 0) return b;
    return -1;
}

// Writes the UTF-8 form of `cp` into out (at least 4 bytes); returns its length.
constexpr std::size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

#ifdef __SSE2__
// 0xFF in each byte of v that stands for itself (see CopyPlainRun), else 0.
inline __m128i PlainBytes(__m128i v, bool quoteSafe) {
    // Moved by 0x60, the bytes 0x20 to 0x7E are the signed bytes below -33.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(0x60));
    const __m128i printable = _mm_cmplt_epi8(moved, _mm_set1_epi8(-33));
    if (!quoteSafe) return printable;
    const __m128i quoted =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return _mm_andnot_si128(quoted, printable);
}

// Stores the 16 bytes at p to out; returns a bit for each that is plain.
inline unsigned CopyBlock(const unsigned char* p, char* out, bool quoteSafe) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return static_cast<unsigned>(_mm_movemask_epi8(PlainBytes(v, quoteSafe)));
}
#endif

// The bytes of an 8-byte word (in memory order, little-endian) that do not
// stand for themselves, each as its high bit, with the bit tricks for a byte
// below a bound in a word: the lowest bit set is exact (a borrow may set
// some above it), which is all a run's end needs.
inline uint64_t NotPlainBytes(uint64_t v, bool quoteSafe) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHigh = 0x8080808080808080;
    const auto below = [](uint64_t x, uint8_t bound) { return (x - kOnes * bound) & ~x & kHigh; };
    uint64_t bad = (v & kHigh) | below(v, 0x20) | below(v ^ (kOnes * 0x7F), 1);
    if (quoteSafe) bad |= below(v ^ (kOnes * '"'), 1) | below(v ^ (kOnes * '\\'), 1);
    return bad;
}

// Copies to `out` the run of bytes at p that stand for themselves in every
// output form: printable ASCII (0x20 to 0x7E), and with `quoteSafe` neither
// '"' nor '\\' (for JSON); returns its length, at most `length`. With SSE2
// (which every x86-64 has) the bytes are looked at and stored sixteen at a
// time, the last ones in the sixteen that end with them, so `out` needs room
// for `length` bytes and those past the run may be overwritten; fewer than
// sixteen in all are looked at eight at a time (the last eight overlapping
// the ones before), fewer than eight one at a time.
inline std::size_t CopyPlainRun(const unsigned char* p, std::size_t length, bool quoteSafe,
                                char* out) {
    std::size_t i = 0;
#ifdef __SSE2__
    constexpr unsigned kAllPlain = 0xFFFF;
    // Sixty-four bytes at a time while they all pass; the block that holds
    // the end of the run is looked at again below.
    for (; i + 64 <= length; i += 64) {
        __m128i all = _mm_set1_epi8(-1);
        for (std::size_t k = 0; k < 64; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k), v);
            all = _mm_and_si128(all, PlainBytes(v, quoteSafe));
        }
        if (static_cast<unsigned>(_mm_movemask_epi8(all)) != kAllPlain) break;
    }
    for (; i + 16 <= length; i += 16) {
        const unsigned plain = CopyBlock(p + i, out + i, quoteSafe);
        if (plain != kAllPlain) return i + static_cast<std::size_t>(__builtin_ctz(~plain));
    }
    if (i == length) return i;
    if (length >= 16) {
        // The bytes before i are known to pass.
        const std::size_t last = length - 16;
        const unsigned plain =
            CopyBlock(p + last, out + last, quoteSafe) | ((1u << (i - last)) - 1);
        return plain == kAllPlain ? length : last + static_cast<std::size_t>(__builtin_ctz(~plain));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= length; i += 8) {
            uint64_t v;
            std::memcpy(&v, p + i, sizeof v);
            std::memcpy(out + i, &v, sizeof v);
            if (const uint64_t bad = NotPlainBytes(v, quoteSafe); bad != 0)
                return i + static_cast<std::size_t>(std::countr_zero(bad)) / 8;
        }
        if (i != length && length >= 8) {
            // The bytes before i are known to pass.
            const std::size_t last = length - 8;
            uint64_t v;
            std::memcpy(&v, p + last, sizeof v);
            std::memcpy(out + last, &v, sizeof v);
            const uint64_t bad =
                NotPlainBytes(v, quoteSafe) & ~((uint64_t{1} << (8 * (i - last))) - 1);
            return bad == 0 ? length : last + static_cast<std::size_t>(std::countr_zero(bad)) / 8;
        }
    }
    for (; i < length; ++i) {
        const unsigned char b = p[i];
        if (b < 0x20 || b >= 0x7F || (quoteSafe && (b == '"' || b == '\\'))) break;
        out[i] = static_cast<char>(b);
    }
    return i;
}

// One UTF-8 character read from `p`, which moves past it; false for a
// broken sequence (a continuation byte with no lead, a lead without all of
// its continuation bytes).
template <typename Byte>
constexpr bool DecodeUtf8(const Byte*& p, char32_t& cp) {
    cp = static_cast<unsigned char>(*p);
    int extra = 0;
    if (cp >= 0xF0)
        cp &= 0x07, extra = 3;
    else if (cp >= 0xE0)
        cp &= 0x0F, extra = 2;
    else if (cp >= 0xC0)
        cp &= 0x1F, extra = 1;
    else if (cp >= 0x80)
        return false;
    ++p;
    for (; extra > 0; --extra, ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    return true;
}

// How much of `length` bytes of UTF-8 is whole characters: all but a
// sequence that the end cuts short (its lead byte and fewer continuation
// bytes than the lead calls for), whose rest a later piece brings.
constexpr std::size_t WholeUtf8Length(const char* text, std::size_t length) {
    for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto b = static_cast<unsigned char>(text[length - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: its lead lies further back
        const std::size_t needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needs > back ? length - back : length;
    }
    return length;
}

// A text written in the source as UTF-8 and kept in the program as CP866
// bytes, converted at compile time: constexpr Cp866 kHello(u8"Привет");
template <std::size_t N>
struct Cp866 {
    char text[N]{};

    consteval Cp866(const char8_t (&utf8)[N]) {
        std::size_t out = 0;
        for (const char8_t* p = utf8; *p != 0;) {
            char32_t cp = 0;
            if (!DecodeUtf8(p, cp)) throw "broken UTF-8";
            const int b = UnicodeToCp866(cp);
            if (b < 0) throw "character outside code page 866";
            text[out++] = static_cast<char>(b);
        }
        text[out] = 0;
    }

    constexpr operator const char*() const { return text; }
    constexpr const char* c_str() const { return text; }
};
