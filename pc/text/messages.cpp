#include "pc/text/messages.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/text/codepage.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
bool utf8Out = false;
FILE* conStream = stdout;
const char* linePrefix = "";
bool atLineStart = true;
bool pathsInCp866 = false;
bool outOnTerminal = false;
bool errOnTerminal = false;
MessageSink outSink = nullptr;
MessageSink errSink = nullptr;

// The text of one call, written in one piece, after the held text before it.
std::string pending;
// Text held back, formatted in place at its end; written once kHeldBytes are
// held, so that a piece always has room.
constexpr std::size_t kHeldBytes = 4096;
char held[kHeldBytes + kHeldPiece];
std::size_t heldLength = 0;

MessageSink SinkOf(FILE* stream) {
    return stream == stdout ? outSink : stream == stderr ? errSink : nullptr;
}

bool OnTerminal(FILE* stream) {
    return stream == stdout ? outOnTerminal : stream == stderr && errOnTerminal;
}

// Bytes to a stream: to its sink where one takes it, otherwise as they are.
bool Write(FILE* stream, const char* bytes, std::size_t count) {
    if (const MessageSink sink = SinkOf(stream)) return sink(bytes, count);
    return std::fwrite(bytes, 1, count, stream) == count;
}

// The held text and the text of one call go out, each line begun by the
// prefix.
void Emit() {
    if (heldLength != 0 && pending.empty() && *linePrefix == 0) {
        Write(conStream, held, heldLength);  // the held text alone, as it is
        heldLength = 0;
        return;
    }
    if (heldLength != 0) {
        pending.insert(0, held, heldLength);
        heldLength = 0;
    }
    if (*linePrefix == 0) {
        Write(conStream, pending.data(), pending.size());
    } else {
        std::string lines;
        for (const char c : pending) {
            if (atLineStart) lines += linePrefix;
            lines += c;
            atLineStart = c == '\n';
        }
        Write(conStream, lines.data(), lines.size());
    }
    pending.clear();
}

bool IsControl(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// The bytes an 8-bit terminal takes as C1 controls.
bool IsC1(unsigned char b) {
    return b >= 0x80 && b <= 0x9F;
}

// A byte of the CP866 form that would act on a terminal, or on any output
// as a C0 control or DEL: such a byte is shown as '?'.
bool ShownAsQuery(unsigned char b, bool onTerminal) {
    return IsControl(b) || (onTerminal && IsC1(b));
}

// One CP866 byte as the PC shows it: its glyph in UTF-8; its own byte
// otherwise, or '?' for a control byte.
void PutGlyph(unsigned char b) {
    if (utf8Out) {
        char buf[4];
        pending.append(buf, EncodeUtf8(kCp866ToUnicode[b], buf));
    } else {
        pending += static_cast<char>(ShownAsQuery(b, OnTerminal(conStream)) ? '?' : b);
    }
}

// What each byte is to PutCp866: 1 printable ASCII, 2 a layout byte (tab,
// line feed, carriage return), 0 anything else, the zero at the end included.
constexpr std::array<uint8_t, 256> kKeptBytes = [] {
    std::array<uint8_t, 256> kinds{};
    for (int b = 0x20; b < 0x7F; ++b) kinds[b] = 1;
    kinds['\n'] = kinds['\t'] = kinds['\r'] = 2;
    return kinds;
}();

// The length of the run of bytes at p (of `length`) that PutCp866 keeps as
// they are. With SSE2 sixteen bytes are looked at a time, the last fewer
// than sixteen one at a time.
std::size_t KeptRun(const char* p, std::size_t length, bool keepLayout) {
    std::size_t i = 0;
    const uint8_t kept = keepLayout ? 3 : 1;
#ifdef __SSE2__
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Moved by 0x60, the bytes 0x20 to 0x7E are the signed bytes below -33.
        __m128i ok = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x60)), _mm_set1_epi8(-33));
        if (keepLayout)
            ok = _mm_or_si128(ok,
                              _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ok));
        if (mask != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~mask));
    }
#endif
    while (i < length && (kKeptBytes[static_cast<unsigned char>(p[i])] & kept) != 0) ++i;
    return i;
}

void PutCp866(const char* text, bool keepLayout) {
    // Each run of bytes that stay as they are goes in whole (the trace of the
    // records is thousands of lines).
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        const std::size_t run = KeptRun(text + at, length - at, keepLayout);
        pending.append(text + at, run);
        at += run;
        if (at < length) PutGlyph(static_cast<unsigned char>(text[at++]));
    }
}

// Each byte's shown form, for the form chosen: built when the form changes.
struct ShownByte {
    char bytes[4];
    uint8_t length;
};
ShownByte shownTable[256];
// The form the table holds: 0 CP866, 1 CP866 on a terminal, 2 UTF-8, -1 none yet.
int shownTableFor = -1;

const ShownByte* ShownTable() {
    const int form = utf8Out ? 2 : outOnTerminal ? 1 : 0;
    if (shownTableFor == form) return shownTable;
    for (int b = 0; b < 256; ++b) {
        ShownByte& shown = shownTable[b];
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 0x20 && byte < 0x7F) {
            shown.bytes[0] = static_cast<char>(byte);
            shown.length = 1;
        } else if (utf8Out) {
            shown.length = static_cast<uint8_t>(EncodeUtf8(kCp866ToUnicode[byte], shown.bytes));
        } else {
            shown.bytes[0] = ShownAsQuery(byte, outOnTerminal) ? '?' : static_cast<char>(byte);
            shown.length = 1;
        }
    }
    shownTableFor = form;
    return shownTable;
}

// The UTF-8 form of U+0080 to U+009F: 0xC2 and a second byte 0x80 to 0x9F.
bool IsC1InUtf8(const unsigned char* p) {
    return p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}
}  // namespace

void MessagesSetUtf8(bool utf8) {
    utf8Out = utf8;
}

void MessagesToStream(FILE* stream, const char* prefix) {
    MessagesFlushHeld();
    std::fflush(conStream);
    conStream = stream;
    linePrefix = prefix;
    atLineStart = true;
}

char* ShownInto(char* out, const char* name, std::size_t length) {
    const ShownByte* table = ShownTable();
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    for (std::size_t i = 0; i < length;) {
        const std::size_t plain = CopyPlainRun(p + i, length - i, false, out);
        out += plain;
        i += plain;
        if (i == length) break;
        const ShownByte& shown = table[p[i++]];
        std::memcpy(out, shown.bytes, sizeof shown.bytes);
        out += shown.length;
    }
    return out;
}

char* ShownInto(char* out, const char* name) {
    return ShownInto(out, name, std::strlen(name));
}

void AppendShown(std::string& out, const char* name) {
    constexpr std::size_t kPiece = 64;
    char buf[kShownMax * kPiece];
    const std::size_t length = std::strlen(name);
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t piece = std::min(kPiece, length - at);
        out.append(buf, static_cast<std::size_t>(ShownInto(buf, name + at, piece) - buf));
    }
}

void MessagesSetPathsInCp866(bool cp866) {
    pathsInCp866 = cp866;
}

void MessagesSetTerminals(bool stdoutTerminal, bool stderrTerminal) {
    outOnTerminal = stdoutTerminal;
    errOnTerminal = stderrTerminal;
}

void MessagesSetSink(FILE* stream, MessageSink utf8Sink) {
    MessagesFlushHeld();
    (stream == stdout ? outSink : errSink) = utf8Sink;
}

bool MessagesWriteOut(const char* bytes, std::size_t count) {
    return Write(stdout, bytes, count);
}

void MessageText(const char* text) {
    PutCp866(text, true);
    Emit();
}

char* MessageHeldRoom() {
    return held + heldLength;
}

void MessageHeldTake(std::size_t length) {
    heldLength += length;
    if (heldLength >= kHeldBytes) Emit();
}

void MessagesFlushHeld() {
    if (heldLength != 0) Emit();
}

void MessagePrintf(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    MessageText(buf);
}

void MessageName(const char* name) {
    PutCp866(name, false);
    Emit();
}

void MessagePath(const char* path) {
    if (pathsInCp866) {
        MessageName(path);
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
        if (IsControl(*p)) {
            PutGlyph(*p);
        } else if (utf8Out && IsC1InUtf8(p)) {
            PutGlyph(p[0]);
            PutGlyph(p[1]);
            ++p;
        } else {
            pending += static_cast<char>(*p);
        }
    }
    Emit();
}

bool TypedToCp866(const char* typed, std::string& out) {
    out.clear();
    if (!utf8Out || pathsInCp866) {
        out = typed;
        return true;
    }
    for (const char* p = typed; *p != 0;) {
        char32_t cp = 0;
        if (!DecodeUtf8(p, cp)) return false;
        const int byte = UnicodeToCp866(cp);
        if (byte < 0) return false;
        out += static_cast<char>(byte);
    }
    return true;
}
