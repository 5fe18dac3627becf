// The output form of the texts before the viewer: UTF-8 when the locale's
// character set is UTF-8, the CP866 bytes otherwise; whether the streams are
// terminals; and their buffering.
#include "pc/text/messages.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
constexpr std::size_t kOutBufferBytes = 1 << 16;
// Given to setvbuf: without a buffer of its own the C library takes the
// size from the file (4 KiB for a file on disk) and drops the one asked for.
char outBuffer[kOutBufferBytes];

// The codeset part of a locale name ("en_US.UTF-8@euro" gives "UTF-8").
bool NameSaysUtf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    const std::size_t length = std::strcspn(dot + 1, "@");
    return (length == 5 && strncasecmp(dot + 1, "UTF-8", 5) == 0) ||
           (length == 4 && strncasecmp(dot + 1, "utf8", 4) == 0);
}

// The name that sets LC_CTYPE, in the order the C library reads them.
const char* CtypeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) return value;
    }
    return "";
}
}  // namespace

void MessagesInit() {
    // Standard output in whole 64 KiB buffers: on a terminal it would go a
    // line at a time, to a file 4 KiB at a time, and the trace of the records
    // (/d) is thousands of lines. It is flushed wherever the terminal changes
    // hands: before the viewer takes it, before a question reads standard
    // input, and at the end.
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    MessagesSetTerminals(isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1);
    // A name that says UTF-8 means UTF-8, installed or not, so the C library
    // need not load the locale's files for it (nothing else here depends on
    // the C library's locale): they cost each start a dozen system calls.
    if (NameSaysUtf8(CtypeLocaleName())) {
        MessagesSetUtf8(true);
        return;
    }
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        // Not installed here, and the name says no UTF-8.
        MessagesSetUtf8(false);
        return;
    }
    const char* codeset = nl_langinfo(CODESET);
    MessagesSetUtf8(codeset != nullptr &&
                    (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0));
}

void MessagesRawBytes() {}

void MessagesForScripts() {}
