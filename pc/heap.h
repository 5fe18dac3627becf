// The far heap's fast path for the scan's many small blocks, inline: the
// backend's say over the allocation, then a bump inside the current chunk.
// Everything else (a new chunk, large blocks, the plain heap under
// AddressSanitizer) is FarMalloc's, in pc/heap.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/machine.h"
#include "pc/pc.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUOREL_HEAP_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOREL_HEAP_PLAIN 1
#endif
#endif

namespace farheap {
inline constexpr std::size_t kAlign = alignof(std::max_align_t);
inline constexpr uint32_t kSmall = 4096;  // smaller blocks are carved from chunks
extern char* next;                        // first free byte of the newest chunk
extern char* limit;                       // end of the newest chunk
// A carved block of `size` (1 to kSmall - 1) from a new chunk, after the
// backend has allowed it.
void* CarveFromNewChunk(uint32_t size);
}  // namespace farheap

// FarMalloc with the bump of a small block inline: the same blocks, the same
// failures.
inline void* FarMallocInline(uint32_t size) {
#if defined(QUOREL_HEAP_PLAIN)
    return FarMalloc(size);
#else
    using namespace farheap;
    if (size == 0 || size >= kSmall) return FarMalloc(size);
    if (!CurrentMachine().AllocAllowed()) return nullptr;
    const std::size_t rounded = (size + kAlign - 1) & ~(kAlign - 1);
    if (static_cast<std::size_t>(limit - next) < rounded) return CarveFromNewChunk(size);
    void* block = next;
    next += rounded;
    return block;
#endif
}

// FarMalloc of `length` + 1 bytes (rounded up to a whole number of 16)
// holding the `length` characters at `text` and a zero; nullptr when the
// allocation fails. `length` is below kSmall,
// and `text` must be readable for `length` rounded up to 16 bytes: the copy
// is made in 16-byte steps, which the carved block's rounding leaves room for.
inline char* FarCopyText(const char* text, uint32_t length) {
#if defined(QUOREL_HEAP_PLAIN)
    // A whole number of 16 bytes, zero-filled after the text, as a carved
    // block has: the line text reads names in aligned words.
    const uint32_t rounded = (length + 16) & ~uint32_t{15};
    char* block = static_cast<char*>(FarMalloc(rounded));
    if (block == nullptr) return nullptr;
    std::memcpy(block, text, length);
    std::memset(block + length, 0, rounded - length);
#else
    using namespace farheap;
    static_assert(kAlign % 16 == 0);
    if (!CurrentMachine().AllocAllowed()) return nullptr;
    const std::size_t rounded = (length + kAlign) & ~(kAlign - 1);
    char* block;
    if (static_cast<std::size_t>(limit - next) >= rounded) {
        block = next;
        next += rounded;
    } else {
        block = static_cast<char*>(CarveFromNewChunk(length + 1));
        if (block == nullptr) return nullptr;
    }
    for (std::size_t at = 0; at < length; at += 16) std::memcpy(block + at, text + at, 16);
#endif
    block[length] = 0;
    return block;
}
