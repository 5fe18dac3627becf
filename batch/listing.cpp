// --list: the lines a report holds with every module unfolded, one a line,
// in the output form of the program's messages.
#include <cstddef>

#include "batch/forms.h"
#include "batch/output.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/conout.h"
#include "scan/catalog.h"
#include "scan/scanner.h"

namespace {
constexpr uint16_t kPublicLine = 0x8000;
constexpr uint16_t kExternLine = 0x4000;

char line[kShownMax * sizeof textBuf + 1];

void ListEntry(LineEntry e) {
    FormatEntry(e);
    char* end = ShownInto(line, textBuf);
    *end++ = '\n';
    OutBytes(line, static_cast<std::size_t>(end - line));
}
}  // namespace

int ListLibrary(const BatchRequest& request) {
    showDetail = request.sizes ? 1 : 0;
    const uint16_t kind = request.externs ? kExternLine : kPublicLine;
    for (uint16_t m = 0; m < objCount; ++m) {
        ListEntry(LineEntry{0, m});
        const uint16_t count = request.externs ? obj[m]->extCount : obj[m]->pubCount;
        for (uint16_t i = 0; i < count; ++i)
            ListEntry(LineEntry{static_cast<uint16_t>(kind + i), m});
    }
    return FinishOutput();
}
