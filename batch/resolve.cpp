// The resolution breadth first: a queue of names, each entered once with
// the module that first needed it; a defined name marked in the source, a
// name no module defines kept apart.
#include "batch/resolve.h"

#include "batch/nametable.h"

namespace {
// A name no library can hold: longer than a name field.
constexpr std::size_t kNameMax = 255;

// A name waiting: a DefinedName, or with kUndefined a place in the table of
// the names no module defines.
struct Waiting {
    uint32_t name;
    ModuleNumber neededBy;
};
constexpr uint32_t kUndefined = 0x80000000u;
}  // namespace

PullResult Pull(const std::vector<std::string>& names, PullSource& source) {
    PullResult result;
    NameTable undefined;  // the names no module defines, once each
    std::vector<Waiting> queue;
    auto enqueue = [&](std::string_view name, ModuleNumber neededBy) {
        DefinedName d = 0;
        if (source.Defined(name, d)) {
            const uint8_t marks = source.Marks(d);
            if ((marks & kPullQueued) != 0) return;
            source.SetMarks(d, marks | kPullQueued);
            queue.push_back({d, neededBy});
            return;
        }
        bool added = false;
        const NameTable::Place place = undefined.Insert(name, neededBy, added);
        if (added) queue.push_back({place | kUndefined, neededBy});
    };
    for (const std::string& name : names) {
        if (name.size() > kNameMax)  // a name no module can define
            result.unresolved.push_back({name, kCommandLine});
        else
            enqueue(name, kCommandLine);
    }
    std::vector<std::string_view> defined, externals;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const Waiting w = queue[next];
        if ((w.name & kUndefined) != 0) {
            result.unresolved.push_back(
                {std::string(undefined.Name(w.name & ~kUndefined)), w.neededBy});
            continue;
        }
        if ((source.Marks(w.name) & kPullTakenDefines) != 0) continue;
        const ModuleNumber module = source.FirstDefinition(w.name);
        result.taken.push_back({module, w.name, w.neededBy});
        // The first definition is the module's own even when its records do
        // not repeat it as read again.
        source.SetMarks(w.name, source.Marks(w.name) | kPullTakenDefines);
        if (!source.Names(module, defined, externals)) {
            result.read = false;
            return result;
        }
        for (const std::string_view name : defined) {
            DefinedName d = 0;
            if (source.Defined(name, d)) source.SetMarks(d, source.Marks(d) | kPullTakenDefines);
        }
        for (const std::string_view e : externals) enqueue(e, module);
    }
    return result;
}
