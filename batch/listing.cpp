// --list: the lines a report holds with every module unfolded, one a line,
// in the output form of the program's messages; every name whole.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "batch/forms.h"
#include "batch/output.h"
#include "lines/linetext.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"

namespace {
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

// The detail form's name column, and its size column of 16 bits as the
// screen shows it: the low halves of the module's end and its offset.
constexpr std::size_t kDetailWidth = 32;
constexpr std::size_t kLineRoom = 5 * kShownMax + 255 * kShownMax + kDetailWidth + 8;

char* SizeColumn(char* w, std::size_t nameBytes, const WalkedModule& m) {
    for (std::size_t at = nameBytes; at < kDetailWidth; ++at) *w++ = ' ';
    const auto size = static_cast<uint16_t>(static_cast<uint16_t>(m.offset + m.size) -
                                            static_cast<uint16_t>(m.offset));
    char column[8];
    const int length = std::snprintf(column, sizeof column, " %5u", unsigned{size});
    std::memcpy(w, column, static_cast<std::size_t>(length));
    return w + length;
}

// One line: its branch, the name in the output form, the size column of a
// module line with --sizes.
void Line(Branch branch, std::string_view name, const WalkedModule* sized) {
    const ShownBranch& shown = shownBranches[static_cast<std::size_t>(branch)];
    char* w = OutRoom(kLineRoom);
    std::memcpy(w, shown.bytes, sizeof shown.bytes);
    w = ShownInto(w + shown.length, name.data(), name.size());
    if (sized != nullptr) w = SizeColumn(w, name.size(), *sized);
    *w++ = '\n';
    OutCommit(w);
}

// The public names under a module, as F3 unfolds them: without the class
// prefix (hidden, as in a report before F5).
void Publics(const ModuleNames& names) {
    std::size_t count = 0;
    for (const Definition& d : names.definitions) count += d.kind == DefinitionKind::Public;
    if (count == 0) return Line(Branch::PublicLast, kNoPublicNames, nullptr);
    for (const Definition& d : names.definitions) {
        if (d.kind != DefinitionKind::Public) continue;
        Line(--count == 0 ? Branch::PublicLast : Branch::Public, WithoutClass(d.name), nullptr);
    }
}

// The external names under a module, as Alt+F3 unfolds them: the EXTDEF names.
void Externals(const ModuleNames& names) {
    std::size_t count = 0;
    for (const External& e : names.externals) count += !e.comdat;
    if (count == 0) return Line(Branch::ExternLast, kNoExternNames, nullptr);
    for (const External& e : names.externals) {
        if (e.comdat) continue;
        Line(--count == 0 ? Branch::ExternLast : Branch::Extern, e.name, nullptr);
    }
}
}  // namespace

int ListLibrary(const BatchRequest& request, ModuleWalker& walker) {
    ShowBranches();
    while (const WalkedModule* m = walker.Next()) {
        Line(Branch::None, m->name, request.sizes ? m : nullptr);
        if (request.externs)
            Externals(m->names);
        else
            Publics(m->names);
    }
    return FinishOutput();
}
