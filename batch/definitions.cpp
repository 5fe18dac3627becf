// The names of the kinds of definition.
#include "batch/definitions.h"

// Returns string literals, so the caller frees nothing and may keep the pointer; a value outside
// the enumeration gives an empty string, not null.
const char* KindName(DefinitionKind kind) {
    switch (kind) {
        case DefinitionKind::Public:
            return "public";
        case DefinitionKind::Communal:
            return "communal";
        case DefinitionKind::Alias:
            return "alias";
        case DefinitionKind::Comdat:
            return "comdat";
        case DefinitionKind::Import:
            return "import";
    }
    return "";
}
