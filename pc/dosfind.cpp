// DOS find first on the host file system. The host keeps no hidden or system
// attribute, so every entry that is not a directory counts as an ordinary
// file (symbolic links are followed); directories count only when the search
// attributes ask for them (0x10).
#include <sys/stat.h>

#include "pc/pc.h"

bool DosFindFirst(const char* name, uint16_t attributes) {
    struct stat info {};
    if (stat(name, &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) return (attributes & 0x10) != 0;
    return true;
}
