#include "pc/conout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/codepage.h"

namespace {
bool utf8Out = false;
bool pathsInCp866 = false;
ConsoleSink sink = nullptr;

// The text of one call, written in one piece.
std::string pending;

void Emit() {
    if (sink != nullptr)
        sink(pending.data(), pending.size());
    else
        std::fwrite(pending.data(), 1, pending.size(), stdout);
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
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char b = *p;
        const bool layout = b == '\n' || b == '\t' || b == '\r';
        if ((b >= 0x20 && b < 0x7F) || (keepLayout && layout))
            pending += static_cast<char>(b);
        else
            PutGlyph(b);
    }
}

// The UTF-8 form of U+0080 to U+009F: 0xC2 and a second byte 0x80 to 0x9F.
bool IsC1InUtf8(const unsigned char* p) {
    return p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
}
}  // namespace

void ConsoleSetUtf8(bool utf8) {
    utf8Out = utf8;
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
            PutGlyph(p[0]);
            PutGlyph(p[1]);
            ++p;
        } else {
            pending += static_cast<char>(*p);
        }
    }
    Emit();
}
