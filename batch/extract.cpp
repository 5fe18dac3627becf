// --extract MODULE: the module's bytes, written as F4 writes them, to the
// file F4 would name or to --output FILE; an existing file only with --force.
#include <string>

#include "batch/forms.h"
#include "pc/files/outfile.h"
#include "pc/files/temporary.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/modulefile.h"

namespace {
// The first module of that name, or objCount; `count` tells how many share it.
uint16_t FindModule(const std::string& name, uint16_t& count) {
    uint16_t first = objCount;
    count = 0;
    for (uint16_t m = 0; m < objCount; ++m) {
        if (name != obj[m]->name) continue;
        if (count++ == 0) first = m;
    }
    return first;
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

}  // namespace

int ExtractModule(const BatchRequest& request) {
    std::string wanted;
    uint16_t count = 0;
    const uint16_t m = TypedToCp866(request.name, wanted) ? FindModule(wanted, count) : objCount;
    if (m == objCount) {
        ConText("no module ");
        ConPath(request.name);
        ConText(" in ");
        ConPath(request.library);
        ConText("\n");
        return kBatchNotFound;
    }
    if (count > 1)
        ConPrintf("%u modules share that name; the first, at offset %lu, is extracted\n",
                  unsigned{count}, static_cast<unsigned long>(obj[m]->offset));
    const std::string target =
        request.output != nullptr ? std::string(request.output) : ExportName(obj[m]->name);
    const char* name = target.c_str();
    if (const char* refusal = Refusal(KindOfName(name, libFile), request.force)) {
        PathMessage(name, refusal);
        return kBatchFailed;
    }
    // Ended by a signal or Ctrl+C while it writes, it leaves no new file.
    RemoveTemporaryOnEnding();
    if (const char* failure = FailureLine(WriteModuleFile(m, name))) {
        PathMessage(name, failure);
        return kBatchFailed;
    }
    return kBatchDone;
}
