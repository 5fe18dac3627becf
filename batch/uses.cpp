// --uses NAME: each module whose external names (EXTDEF, and CEXTDEF through
// LNAMES) hold a symbol (batch/pattern.h), with the name and the module's
// offset.
#include <string>

#include "batch/forms.h"
#include "batch/output.h"
#include "batch/pattern.h"
#include "batch/walk.h"
#include "pc/conout.h"

int UsesName(const BatchRequest& request, ModuleWalker& walker) {
    std::string pattern;
    // A character the code page lacks is in no name.
    const bool typeable = TypedToCp866(request.name, pattern);
    std::string line;
    bool found = false;
    while (const WalkedModule* module = walker.Next()) {
        for (const External& e : module->names.externals) {
            if (!typeable || !MatchesPattern(pattern, e.name)) continue;
            found = true;
            line.clear();
            AppendLinePrefix(line, request);
            AppendShownName(line, module->name);
            line += '\t';
            AppendShownName(line, e.name);
            line += '\t';
            line += std::to_string(module->offset);
            line += '\n';
            OutString(line);
        }
    }
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    return found ? kBatchDone : kBatchNotFound;
}
