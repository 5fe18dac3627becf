#include "pc/conout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pc/codepage.h"

namespace {
bool utf8Out = false;

void PutCp866(const char* text, bool keepLayout) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char b = *p;
        const bool layout = b == '\n' || b == '\t' || b == '\r';
        if (b >= 0x20 && b < 0x7F) {
            std::fputc(b, stdout);
        } else if (keepLayout && layout) {
            std::fputc(b, stdout);
        } else if (utf8Out) {
            char buf[4];
            std::fwrite(buf, 1, EncodeUtf8(kCp866ToUnicode[b], buf), stdout);
        } else if (b < 0x20 || b == 0x7F) {
            std::fputc('?', stdout);
        } else {
            std::fputc(b, stdout);
        }
    }
}
}  // namespace

void ConsoleSetUtf8(bool utf8) {
    utf8Out = utf8;
}

void ConText(const char* text) {
    PutCp866(text, true);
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
}

void ConRaw(const char* bytes) {
    std::fputs(bytes, stdout);
}
