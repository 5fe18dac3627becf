#include "pc/conout.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/codepage.h"

namespace {
bool utf8Out = false;
FILE* conStream = stdout;
const char* linePrefix = "";
bool atLineStart = true;
bool pathsInCp866 = false;
ConsoleSink sink = nullptr;

// The text of one call, written in one piece.
std::string pending;

// The text of one call goes out: to the sink where one takes standard
// output, otherwise to the stream, each line begun by the prefix.
void Emit() {
    // Once ConsoleToStream has chosen another stream, the sink is passed over even if set. The
    // sink path also writes no prefix.
    if (sink != nullptr && conStream == stdout) {
        sink(pending.data(), pending.size());
    } else if (*linePrefix == 0) {
        std::fwrite(pending.data(), 1, pending.size(), conStream);
    } else {
        for (const char c : pending) {
            if (atLineStart) std::fputs(linePrefix, conStream);
            std::fputc(c, conStream);
            // Kept between calls, so a line built from several calls gets one prefix: "a" and then
            // "b\n" with prefix "x: " come out as "x: ab\n".
            atLineStart = c == '\n';
        }
    }
    pending.clear();
}

bool IsControl(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// One CP866 byte as the PC shows it: its glyph in UTF-8; its own byte
// otherwise, or '?' for a control byte.
void PutGlyph(unsigned char b) {
    if (utf8Out) {
        char buf[4];
        pending.append(buf, EncodeUtf8(kCp866ToUnicode[b], buf));
    } else {
        pending += static_cast<char>(IsControl(b) ? '?' : b);
    }
}

void PutCp866(const char* text, bool keepLayout) {
    const auto kept = [keepLayout](unsigned char b) {
        return (b >= 0x20 && b < 0x7F) || (keepLayout && (b == '\n' || b == '\t' || b == '\r'));
    };
    // Each run of bytes that stay as they are goes in whole (the trace of the
    // records is thousands of lines).
    for (const char* p = text; *p != 0;) {
        const char* run = p;
        while (*p != 0 && kept(static_cast<unsigned char>(*p))) ++p;
        pending.append(run, static_cast<std::size_t>(p - run));
        if (*p != 0) PutGlyph(static_cast<unsigned char>(*p++));
    }
}

// Each byte's shown form, for the form chosen: built when the form changes.
struct ShownByte {
    char bytes[4];
    uint8_t length;
};
ShownByte shownTable[256];
int shownTableFor = -1;  // the form the table holds: 0 CP866, 1 UTF-8, -1 none yet

const ShownByte* ShownTable() {
    // The table remembers which form it was built for, so ConsoleSetUtf8 need not reset it.
    if (shownTableFor == (utf8Out ? 1 : 0)) return shownTable;
    for (int b = 0; b < 256; ++b) {
        ShownByte& shown = shownTable[b];
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 0x20 && byte < 0x7F) {
            shown.bytes[0] = static_cast<char>(byte);
            shown.length = 1;
        } else if (utf8Out) {
            shown.length = static_cast<uint8_t>(EncodeUtf8(kCp866ToUnicode[byte], shown.bytes));
        } else {
            shown.bytes[0] = IsControl(byte) ? '?' : static_cast<char>(byte);
            shown.length = 1;
        }
    }
    shownTableFor = utf8Out ? 1 : 0;
    return shownTable;
}

// The UTF-8 form of U+0080 to U+009F: 0xC2 and a second byte 0x80 to 0x9F.
bool IsC1InUtf8(const unsigned char* p) {
    // Reading p[1] is in bounds: it happens only when p[0] is 0xC2, so p[1] is at worst the final
    // zero.
    return p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}
}  // namespace

void ConsoleSetUtf8(bool utf8) {
    utf8Out = utf8;
}

void ConsoleToStream(FILE* stream, const char* prefix) {
    // Text already buffered for the old stream goes out before anything is written to the new one.
    // The prefix is kept as a pointer, so its string must outlive its use here.
    std::fflush(conStream);
    conStream = stream;
    linePrefix = prefix;
    atLineStart = true;
}

char* ShownInto(char* out, const char* name, std::size_t length) {
    const ShownByte* table = ShownTable();
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    for (std::size_t i = 0; i < length;) {
        // May overwrite bytes of out beyond the run it reports; the room of kShownMax per
        // remaining input byte covers that.
        const std::size_t plain = CopyPlainRun(p + i, length - i, false, out);
        out += plain;
        i += plain;
        if (i == length) break;
        const ShownByte& shown = table[p[i++]];
        // Copies all four bytes but advances only by the real length: 0x80 in UTF-8 is D0 90, so
        // out moves by 2 and the next write covers the rest. No final zero is added.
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
    // Each byte converts on its own, so a name may be cut anywhere: 150 bytes go as 64, 64 and 22.
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t piece = std::min(kPiece, length - at);
        out.append(buf, static_cast<std::size_t>(ShownInto(buf, name + at, piece) - buf));
    }
}

void ConsoleSetPathsInCp866(bool cp866) {
    pathsInCp866 = cp866;
}

void ConsoleSetSink(ConsoleSink utf8Sink) {
    sink = utf8Sink;
}

void ConText(const char* text) {
    PutCp866(text, true);
    Emit();
}

void ConPrintf(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // A longer result is cut to 511 characters and the final zero.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    ConText(buf);
}

void ConName(const char* name) {
    PutCp866(name, false);
    Emit();
}

void ConPath(const char* path) {
    if (pathsInCp866) {
        ConName(path);
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
        if (IsControl(*p)) {
            PutGlyph(*p);
        } else if (utf8Out && IsC1InUtf8(p)) {
            // Both bytes of the pair are shown as separate CP866 glyphs, and the extra step keeps
            // the second from being handled again.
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
        // On failure out still holds the characters converted so far.
        if (byte < 0) return false;
        out += static_cast<char>(byte);
    }
    return true;
}
