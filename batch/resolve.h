// What a linker takes from its libraries to resolve a list of names: the
// names handled first in, first out (those given, in their order, then each
// taken module's external names in record order); a name that a module
// already taken defines is resolved, any other by its first definition in
// the libraries' order (library by library, module by module), whose module
// is then taken. Each module is taken once, each name handled once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A module of the libraries, numbered across all of them in their order.
using ModuleNumber = uint32_t;
inline constexpr ModuleNumber kCommandLine = UINT32_MAX;  // "needed by" for a name given

// The libraries as the resolution sees them.
class PullSource {
public:
    virtual ~PullSource() = default;
    // The first module that defines `name`; false when none does.
    virtual bool FirstDefinition(std::string_view name, ModuleNumber& module) = 0;
    // A module's defined names and its external names in record order, good
    // until the next call. False when the module cannot be read again.
    virtual bool Names(ModuleNumber module, std::vector<std::string_view>& defined,
                       std::vector<std::string_view>& externals) = 0;
};

struct PullTaken {
    ModuleNumber module;
    std::string symbol;     // the name that took it
    ModuleNumber neededBy;  // the module whose external named it, or kCommandLine
};
struct PullUnresolved {
    std::string symbol;
    ModuleNumber neededBy;  // the first module that needed it, or kCommandLine
};
struct PullResult {
    std::vector<PullTaken> taken;            // in the order taken
    std::vector<PullUnresolved> unresolved;  // in the order handled
    bool read = true;                        // false when a taken module could not be read again
};

PullResult Pull(const std::vector<std::string>& names, PullSource& source);
