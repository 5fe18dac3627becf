// A file mapped for reading on a POSIX host. A read of a page that the file
// no longer has raises SIGBUS; while the file is mapped, the handler puts
// anonymous zero pages over the mapping from that page on, and the read is
// made again. mmap is no call of POSIX's async-signal-safe list, but it is a
// bare system call on the hosts that map files, with no state of the C
// library's behind it.
#include "pc/files/mappedfile.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace {
// The mapping the handler guards, and the action SIGBUS had before it.
uintptr_t guardedBegin = 0;
uintptr_t guardedEnd = 0;
uintptr_t pageMask = 0;
struct sigaction previousBus {};

void OnBus(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (at >= guardedBegin && at < guardedEnd) {
        const uintptr_t page = at & ~pageMask;
        if (mmap(reinterpret_cast<void*>(page), guardedEnd - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
            return;
    }
    // Not a page of the mapping: the fault happens again as the handler
    // returns, and takes the action it had before.
    sigaction(SIGBUS, &previousBus, nullptr);
}
}  // namespace

MappedFile MapForReading(FILE* stream) {
    struct stat info {};
    const int fd = fileno(stream);
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return {};
    const auto length = static_cast<std::size_t>(info.st_size);
    void* bytes = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return {};
    pageMask = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
    guardedBegin = reinterpret_cast<uintptr_t>(bytes);
    guardedEnd = guardedBegin + length;
    struct sigaction sa {};
    sa.sa_sigaction = OnBus;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, &previousBus);
    return {static_cast<const unsigned char*>(bytes), length};
}

void Unmap(MappedFile& file) {
    if (file.bytes == nullptr) return;
    sigaction(SIGBUS, &previousBus, nullptr);
    guardedBegin = guardedEnd = 0;
    munmap(const_cast<unsigned char*>(file.bytes), file.length);
    file = {};
}
