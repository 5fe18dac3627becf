// Whether an opened library is a file to read: the same test on every host.
#include <sys/stat.h>

#include "pc/files/infile.h"

bool Measurable(FILE* stream) {
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && !S_ISDIR(info.st_mode) &&
           std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) >= 0 &&
           std::fseek(stream, 0, SEEK_SET) == 0;
}
