// --uses NAME: each module whose external names hold a symbol (batch/pattern.h),
// with the name and the module's offset.
#include <string>
#include <string_view>

#include "batch/definitions.h"
#include "batch/forms.h"
#include "batch/output.h"
#include "batch/pattern.h"
#include "pc/conout.h"
#include "scan/catalog.h"

int UsesName(const BatchRequest& request) {
    std::string pattern;
    // A character the code page lacks is in no name.
    const bool typeable = TypedToCp866(request.name, pattern);
    ModuleNames names;
    std::string line;
    bool found = false;
    for (uint16_t m = 0; typeable && m < objCount; ++m) {
        if (!ReadModuleNames(m, names, true)) {
            PathMessage(request.library, "cannot be read again after its scan");
            return kBatchFailed;
        }
        for (const std::string_view e : names.externals) {
            if (!MatchesPattern(pattern, e)) continue;
            found = true;
            line.clear();
            AppendLinePrefix(line, request);
            AppendShown(line, obj[m]->name);
            line += '\t';
            AppendShown(line, std::string(e).c_str());
            line += '\t';
            line += std::to_string(obj[m]->offset);
            line += '\n';
            OutString(line);
        }
    }
    const int written = FinishOutput();
    if (written != kBatchDone) return written;
    return found ? kBatchDone : kBatchNotFound;
}
