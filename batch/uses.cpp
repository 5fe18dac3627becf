// --uses NAME: each module whose external names (EXTDEF, and CEXTDEF through
// LNAMES) hold a symbol (batch/pattern.h), with the name and the module's
// offset: one line for each name a module asks for, however often its
// records name it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "batch/forms.h"
#include "batch/output.h"
#include "batch/pattern.h"
#include "batch/walk.h"
#include "pc/text/messages.h"

int UsesName(const BatchRequest& request, ModuleWalker& walker) {
    std::string pattern;
    // A character the code page lacks is in no name.
    const bool typeable = TypedToCp866(request.name, pattern);
    std::string line;
    std::vector<std::string_view> said;  // the module's names already given a line
    bool found = false;
    while (const WalkedModule* module = walker.Next()) {
        said.clear();
        for (const External& e : module->names.externals) {
            if (!typeable || !MatchesPattern(pattern, e.name)) continue;
            if (std::find(said.begin(), said.end(), e.name) != said.end()) continue;
            said.push_back(e.name);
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
