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

// A name some module of the libraries defines, as the source numbers it.
using DefinedName = uint32_t;
// The marks the resolution keeps on a defined name.
inline constexpr uint8_t kPullQueued = 0x01;        // handled or waiting to be
inline constexpr uint8_t kPullTakenDefines = 0x02;  // a taken module defines it

// The libraries as the resolution sees them. The source holds every defined
// name once with its marks, so that the resolution itself keeps little more
// than its queue.
class PullSource {
public:
    virtual ~PullSource() = default;
    // A defined name's number; false when no module defines `name`.
    virtual bool Defined(std::string_view name, DefinedName& defined) = 0;
    // The first module that defines it.
    virtual ModuleNumber FirstDefinition(DefinedName defined) = 0;
    virtual std::string_view NameOf(DefinedName defined) = 0;
    virtual uint8_t Marks(DefinedName defined) = 0;
    virtual void SetMarks(DefinedName defined, uint8_t marks) = 0;
    // A module's defined names and its external names in record order, good
    // until the next call. False when the module cannot be read again.
    virtual bool Names(ModuleNumber module, std::vector<std::string_view>& defined,
                       std::vector<std::string_view>& externals) = 0;
};

struct PullTaken {
    ModuleNumber module;
    DefinedName symbol;     // the name that took it (PullSource::NameOf)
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
