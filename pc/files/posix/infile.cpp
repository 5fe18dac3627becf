// The library on a POSIX host: opened without waiting, then told apart by
// what was opened, not by what the name was a moment before.
#include "pc/files/infile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenForReading(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    FILE* stream = nullptr;
    if (fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) && flags >= 0 &&
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    // Its readers take it in blocks of their own (64 KiB, the scan's and the
    // export's): a buffer of the C library's between would only split each
    // block read after a seek into two system calls and a copy.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}
