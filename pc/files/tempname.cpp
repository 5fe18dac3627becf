// Names of the new files beside their targets.
#include "pc/files/tempname.h"

#include <climits>
#include <cstring>

namespace {
constexpr char kPrefix[] = ".quorel-";
constexpr char kSuffix[] = ".tmp";

// Reads a decimal number of 1 to 10 digits, not starting with 0, that fits
// an unsigned long; advances `p` past it. 0 when there is none.
unsigned long Number(const char*& p) {
    if (*p < '1' || *p > '9') return 0;
    unsigned long value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 10) return 0;
        value = value * 10 + static_cast<unsigned long>(*p - '0');
    }
    return value <= UINT_MAX ? value : 0;
}
}  // namespace

std::string TemporaryFileName(const std::string& folder, unsigned long pid, unsigned serial) {
    return folder + kPrefix + std::to_string(pid) + "-" + std::to_string(serial) + kSuffix;
}

unsigned long TemporaryOwner(const char* name) {
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    const char* p = name + sizeof kPrefix - 1;
    const unsigned long pid = Number(p);
    if (pid == 0 || *p++ != '-' || Number(p) == 0) return 0;
    return std::strcmp(p, kSuffix) == 0 ? pid : 0;
}
