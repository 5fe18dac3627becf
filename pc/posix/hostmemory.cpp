// Large blocks on a POSIX host: anonymous mappings aligned to 2 MiB, which
// Linux backs with transparent huge pages when asked (MADV_HUGEPAGE), so that
// the first touch of each 2 MiB is one fault and not 512.
#include "pc/hostmemory.h"

#include <sys/mman.h>

#include <cstdint>

void* HostLargeBlock(std::size_t bytes) {
    // Mapped with room to align, then trimmed to the aligned part.
    const std::size_t mapped = bytes + kLargeBlockBytes;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~uintptr_t{kLargeBlockBytes - 1};
    if (aligned != start) munmap(area, aligned - start);
    const uintptr_t end = start + mapped, alignedEnd = aligned + bytes;
    if (end != alignedEnd) munmap(reinterpret_cast<void*>(alignedEnd), end - alignedEnd);
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block is as good, in small pages.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void HostFreeLargeBlock(void* block, std::size_t bytes) {
    munmap(block, bytes);
}
