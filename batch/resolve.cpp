// The resolution breadth first: a queue of names, each entered once in a
// name table with the module that first needed it.
#include "batch/resolve.h"

#include "batch/nametable.h"

namespace {
// A name no library can hold: longer than a name field.
constexpr std::size_t kNameMax = 255;
}  // namespace

PullResult Pull(const std::vector<std::string>& names, PullSource& source) {
    PullResult result;
    NameTable queued;        // every name handled or waiting, with its first needer
    NameTable takenDefines;  // every name a taken module defines
    std::vector<uint32_t> queue;
    auto enqueue = [&](std::string_view name, ModuleNumber neededBy) {
        bool added = false;
        const uint32_t index = queued.Insert(name, neededBy, added);
        if (added) queue.push_back(index);
    };
    for (const std::string& name : names) {
        if (name.size() > kNameMax)  // a name no module can define
            result.unresolved.push_back({name, kCommandLine});
        else
            enqueue(name, kCommandLine);
    }
    std::vector<std::string_view> defined, externals;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const uint32_t index = queue[next];
        const std::string_view name = queued.Name(index);
        const ModuleNumber neededBy = queued.Value(index);
        if (takenDefines.Find(name) != NameTable::kAbsent) continue;
        ModuleNumber module = 0;
        if (!source.FirstDefinition(name, module)) {
            result.unresolved.push_back({std::string(name), neededBy});
            continue;
        }
        result.taken.push_back({module, std::string(name), neededBy});
        if (!source.Names(module, defined, externals)) {
            result.read = false;
            return result;
        }
        bool added = false;
        for (const std::string_view d : defined) takenDefines.Insert(d, module, added);
        // The first definition is the module's own even when its records do
        // not repeat it as read again.
        takenDefines.Insert(name, module, added);
        for (const std::string_view e : externals) enqueue(e, module);
    }
    return result;
}
