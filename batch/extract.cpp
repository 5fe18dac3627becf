// --extract MODULE or --extract @OFFSET: the module's bytes, written as F4
// writes them, to the file F4 would name, to --output FILE, or with
// --output - to standard output; an existing file only with --force.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "batch/forms.h"
#include "batch/output.h"
#include "pc/files/outfile.h"
#include "pc/files/temporary.h"
#include "pc/text/messages.h"
#include "scan/library.h"
#include "scan/modulefile.h"

namespace {
// --output's name for standard output.
constexpr char kStandardOutput[] = "-";

// What --extract names: a module by its name, or by its offset after '@'
// (decimal, or hexadecimal after 0x).
struct Wanted {
    bool byOffset = false;
    uint64_t offset = 0;
    std::string name;  // in code page 866
    bool typeable = true;
};

bool ReadOffset(const char* text, uint64_t& offset) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    // strtoull would take blanks and a sign before the digits too.
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
    char* end = nullptr;
    errno = 0;
    offset = std::strtoull(digits, &end, hex ? 16 : 10);
    return errno == 0 && *end == 0;
}

// The module found, and how many share its name.
struct Found {
    bool found = false;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string name;
    unsigned count = 0;
};

Found FindModule(const Wanted& wanted, ModuleWalker& walker) {
    Found f;
    while (const WalkedModule* m = walker.Next()) {
        const bool match = wanted.byOffset ? m->offset == wanted.offset
                                           : wanted.typeable && m->name == wanted.name;
        if (!match || f.count++ != 0) continue;
        f = Found{true, m->offset, m->size, std::string(m->name), 1};
    }
    return f;
}

// Why a name may not be written, or nullptr when it may.
const char* Refusal(NameKind kind, bool force) {
    switch (kind) {
        case NameKind::None:
            return nullptr;
        case NameKind::File:
            return force ? nullptr : "exists (--force replaces it)";
        case NameKind::ReadOnlyFile:
            return "is read-only: not replaced";
        case NameKind::Library:
            return "is the library: never written";
        case NameKind::Other:
            break;
    }
    return "is no ordinary file (a directory, link, FIFO or device): not written";
}

// The module to standard output: read once to see that it is whole, then
// again into the output.
WriteResult ToStandardOutput(const Found& f) {
    const WriteResult checked = ReadExtent(f.offset, f.size, nullptr, nullptr);
    if (checked != WriteResult::Written) return checked;
    return ReadExtent(
        f.offset, f.size,
        [](const unsigned char* bytes, std::size_t count, void*) {
            OutBytes(reinterpret_cast<const char*>(bytes), count);
        },
        nullptr);
}

void NotFound(const BatchRequest& request, const Wanted& wanted) {
    if (wanted.byOffset) {
        MessagePrintf("no module at offset %llu in ",
                      static_cast<unsigned long long>(wanted.offset));
    } else {
        MessageText("no module ");
        MessagePath(request.name);
        MessageText(" in ");
    }
    MessagePath(request.library);
    MessageText("\n");
}
}  // namespace

int ExtractModule(const BatchRequest& request, ModuleWalker& walker) {
    Wanted wanted;
    if (request.name[0] == '@') {
        wanted.byOffset = true;
        if (!ReadOffset(request.name + 1, wanted.offset)) {
            MessageText("not an offset (decimal, or hexadecimal after 0x): ");
            MessagePath(request.name);
            MessageText("\n");
            return kBatchFailed;
        }
    } else {
        wanted.typeable = TypedToCp866(request.name, wanted.name);
    }
    const Found f = FindModule(wanted, walker);
    if (!f.found) {
        NotFound(request, wanted);
        return kBatchNotFound;
    }
    if (f.count > 1)
        MessagePrintf("%u modules share that name; the first, at offset %llu, is extracted\n",
                      f.count, static_cast<unsigned long long>(f.offset));
    const bool toStandardOutput =
        request.output != nullptr && std::string(request.output) == kStandardOutput;
    if (toStandardOutput) {
        const char* failure = FailureLine(ToStandardOutput(f));
        const int written = FinishOutput();
        if (failure == nullptr) return written;
        PathMessage(request.library, failure);
        return kBatchFailed;
    }
    const std::string target =
        request.output != nullptr ? std::string(request.output) : ExportName(f.name.c_str());
    const char* name = target.c_str();
    if (const char* refusal = Refusal(KindOfName(name, libFile), request.force)) {
        PathMessage(name, refusal);
        return kBatchFailed;
    }
    // Ended by a signal or Ctrl+C while it writes, it leaves no new file.
    RemoveTemporaryOnEnding();
    if (const char* failure = FailureLine(WriteExtentFile(f.offset, f.size, name))) {
        PathMessage(name, failure);
        return kBatchFailed;
    }
    return kBatchDone;
}
