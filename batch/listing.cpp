// --list: the lines a report holds with every module unfolded, one a line,
// in the output form of the program's messages.
#include <cstddef>
#include <cstring>

#include "batch/forms.h"
#include "batch/output.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"
#include "scan/scanner.h"

namespace {
constexpr uint16_t kPublicLine = 0x8000;
constexpr uint16_t kExternLine = 0x4000;

// Each branch in the output form, made once: a branch has 5 characters.
struct ShownBranch {
    char bytes[5 * kShownMax];
    std::size_t length;
};
ShownBranch shownBranches[kBranchKinds];

void ShowBranches() {
    for (std::size_t b = 0; b < kBranchKinds; ++b) {
        const char* text = BranchText(static_cast<Branch>(b));
        ShownBranch& shown = shownBranches[b];
        shown.length = static_cast<std::size_t>(ShownInto(shown.bytes, text) - shown.bytes);
    }
}

// A line's text shown straight into the output, from the parts the report's
// formatter joins; a module line with its size column through the formatter.
void ListEntry(LineEntry e) {
    const bool sizeColumn = (e.code & (kPublicLine | kExternLine)) == 0 && showDetail != 0;
    if (sizeColumn) FormatEntry(e);
    const EntryText parts = sizeColumn ? EntryText{Branch::None, textBuf} : EntryParts(e);
    const ShownBranch& branch = shownBranches[static_cast<std::size_t>(parts.branch)];
    const std::size_t name = std::strlen(parts.name);
    char* w = OutRoom(sizeof branch.bytes + kShownMax * name + 1);
    std::memcpy(w, branch.bytes, sizeof branch.bytes);
    w = ShownInto(w + branch.length, parts.name, name);
    *w++ = '\n';
    OutCommit(w);
}
}  // namespace

int ListLibrary(const BatchRequest& request) {
    showDetail = request.sizes ? 1 : 0;
    ShowBranches();
    const uint16_t kind = request.externs ? kExternLine : kPublicLine;
    for (uint16_t m = 0; m < objCount; ++m) {
        ListEntry(LineEntry{0, m});
        const uint16_t count = request.externs ? obj[m]->extCount : obj[m]->pubCount;
        for (uint16_t i = 0; i < count; ++i)
            ListEntry(LineEntry{static_cast<uint16_t>(kind + i), m});
    }
    return FinishOutput();
}
