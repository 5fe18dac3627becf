// The far heap on the host: the C heap, with the backend's say over failures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pc/hostmemory.h"
#include "pc/machine.h"

namespace {
// The host's blocks that FarMallocKept carves: each begins with this.
struct KeptChunk {
    KeptChunk* previous;
    std::size_t bytes;  // the whole chunk's
    bool large;         // from HostLargeBlock, not the C heap
};
// The first chunk is small, for a small library's names; those after it are
// large blocks, whose fresh memory costs far less to touch.
constexpr std::size_t kFirstChunkBytes = 64 * 1024;

KeptChunk* keptChunks = nullptr;  // the newest chunk
bool largeLibrary = false;        // FarKeptForLibrary was told of one over a large block

uintptr_t AlignUp(uintptr_t at, uint32_t align) {
    return (at + align - 1) & ~(uintptr_t{align} - 1);
}

}  // namespace

uintptr_t farKeptNext = 0;
uintptr_t farKeptEnd = 0;

void* FarMalloc(uint32_t size) {
    if (size == 0 || !FarAllocAllowed()) return nullptr;
    return std::malloc(size);
}

void FarFree(void* block) {
    std::free(block);
}

uint32_t FarCoreLeft() {
    return ServiceMachine().HeapFree();
}

// A new chunk for a block of `size` bytes that the newest one cannot hold.
// Never inlined: the leak check names it (tests/lsan.supp).
[[gnu::noinline]] void* FarMallocKeptInNewBlock(uint32_t size, uint32_t align) {
    const std::size_t least = sizeof(KeptChunk) + align + size;
    const bool large = keptChunks != nullptr || least > kFirstChunkBytes || largeLibrary;
    const std::size_t bytes =
        large ? (least + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes
              : kFirstChunkBytes;
    auto* chunk = static_cast<KeptChunk*>(large ? HostLargeBlock(bytes) : std::malloc(bytes));
    if (chunk == nullptr) return nullptr;
    *chunk = KeptChunk{keptChunks, bytes, large};
    keptChunks = chunk;
    farKeptEnd = reinterpret_cast<uintptr_t>(chunk) + bytes;
    const uintptr_t at = AlignUp(reinterpret_cast<uintptr_t>(chunk + 1), align);
    farKeptNext = at + size;
    return reinterpret_cast<void*>(at);
}

void FarKeptForLibrary(std::size_t libraryBytes) {
    largeLibrary = libraryBytes > kLargeBlockBytes;
}

void FarFreeKept() {
    largeLibrary = false;
    while (keptChunks != nullptr) {
        KeptChunk* chunk = keptChunks;
        keptChunks = chunk->previous;
        if (chunk->large)
            HostFreeLargeBlock(chunk, chunk->bytes);
        else
            std::free(chunk);
    }
    farKeptNext = farKeptEnd = 0;
}
