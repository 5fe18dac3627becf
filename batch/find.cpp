// --find NAME: each definition of a symbol (batch/pattern.h).
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/output.h"
#include "batch/pattern.h"
#include "pc/conout.h"
#include "scan/catalog.h"

int FindName(const BatchRequest& request) {
    std::string pattern;
    // A character the code page lacks is in no name.
    const bool typeable = TypedToCp866(request.name, pattern);
    ModuleNames names;
    std::string line;
    bool found = false;
    for (uint16_t m = 0; typeable && m < objCount; ++m) {
        if (!ReadModuleNames(m, names, false)) {  // external names define nothing
            PathMessage(request.library, "cannot be read again after its scan");
            return kBatchFailed;
        }
        for (const Definition& d : names.definitions) {
            if (!MatchesPattern(pattern, d.name)) continue;
            found = true;
            line.clear();
            AppendLinePrefix(line, request);
            AppendShown(line, obj[m]->name);
            line += '\t';
            AppendShown(line, std::string(d.name).c_str());
            line += '\t';
            line += KindName(d.kind);
            line += '\n';
            OutString(line);
        }
    }
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    return found ? kBatchDone : kBatchNotFound;
}
