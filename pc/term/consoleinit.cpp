// The output form of the texts before the viewer: UTF-8 when the locale's
// character set is UTF-8, the CP866 bytes otherwise.
#include <langinfo.h>
#include <strings.h>

#include <clocale>

#include "pc/conout.h"

void ConsoleInit() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    ConsoleSetUtf8(codeset != nullptr &&
                   (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0));
}
