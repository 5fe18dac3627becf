// A symbol as --find and --uses look for it: compared exactly, case and all,
// as a linker compares names, with '?' for any one character.
#pragma once

#include <string_view>

inline bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (pattern.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}
