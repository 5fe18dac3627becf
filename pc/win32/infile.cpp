// The library on Windows: an open there does not wait for a writer, so the
// file is opened as it is and then told apart by what was opened.
#include "pc/infile.h"

#include <sys/stat.h>

FILE* OpenForReading(const char* path) {
    FILE* stream = std::fopen(path, "rb");
    struct stat info {};
    if (stream != nullptr && fstat(_fileno(stream), &info) == 0 && S_ISFIFO(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}
