// The far heap on the host: the C heap, with the backend's say over failures.
//
// The catalogue asks for one small block per name and never frees them one
// by one, so a malloc per block is most of its cost. Blocks below kSmall are
// therefore carved in turn from chunks of kChunk bytes taken from malloc,
// each rounded up to kAlign (the name lists are arrays of pointers); FarFree
// passes over them. Larger blocks (the module table) go through malloc and
// free. Under AddressSanitizer every block is its own malloc, so that an
// overflow of one is still caught (a name's block, from FarCopyText, is
// rounded up to 16 bytes there too: names are read in 16-byte steps).
// The fast path for small copies is inline in pc/heap.h.
#include "pc/heap.h"

#include <cstddef>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/pc.h"

#if defined(QUOREL_HEAP_PLAIN)

void* FarMalloc(uint32_t size) {
    if (size == 0 || !CurrentMachine().AllocAllowed()) return nullptr;
    return std::malloc(size);
}

void FarFree(void* block) {
    std::free(block);
}

void FarReleaseSmall() {}

#else

namespace farheap {
char* next = nullptr;
char* limit = nullptr;
}  // namespace farheap

namespace {
using farheap::kAlign;
using farheap::kSmall;
using farheap::limit;
using farheap::next;
constexpr std::size_t kChunk = 65536;  // below glibc's mmap threshold
constexpr std::size_t kHead = kAlign;  // each chunk starts with its link

// The chunks, newest first; each one's first word points to the one before.
char* chunks = nullptr;

char* lastHit = nullptr;  // the chunk of the last carved block freed

// Whether `block` was carved from a chunk. Blocks are mostly freed in the
// order they were carved, so the chunk of the last one is tried first.
bool InChunk(const void* block) {
    const char* p = static_cast<const char*>(block);
    if (lastHit != nullptr && p >= lastHit && p < lastHit + kChunk) return true;
    for (char* c = chunks; c != nullptr; c = *reinterpret_cast<char**>(c))
        if (p >= c && p < c + kChunk) {
            lastHit = c;
            return true;
        }
    return false;
}
}  // namespace

void* farheap::CarveFromNewChunk(uint32_t size) {
    const std::size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
    if (static_cast<std::size_t>(limit - next) < rounded) {
        char* chunk = static_cast<char*>(std::malloc(kChunk));
        if (chunk == nullptr) return nullptr;
        *reinterpret_cast<char**>(chunk) = chunks;
        chunks = chunk;
        next = chunk + kHead;
        limit = chunk + kChunk;
    }
    void* block = next;
    next += rounded;
    return block;
}

void* FarMalloc(uint32_t size) {
    if (size == 0 || !CurrentMachine().AllocAllowed()) return nullptr;
    if (size >= kSmall) return std::malloc(size);
    const std::size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
    if (static_cast<std::size_t>(limit - next) < rounded) return farheap::CarveFromNewChunk(size);
    void* block = next;
    next += rounded;
    return block;
}

void FarFree(void* block) {
    if (block == nullptr || InChunk(block)) return;
    std::free(block);
}

void FarReleaseSmall() {
    while (chunks != nullptr) {
        char* before = *reinterpret_cast<char**>(chunks);
        std::free(chunks);
        chunks = before;
    }
    next = nullptr;
    limit = nullptr;
    lastHit = nullptr;
}

#endif

uint32_t FarCoreLeft() {
    return CurrentMachine().HeapFree();
}
