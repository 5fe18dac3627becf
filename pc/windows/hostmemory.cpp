// Large blocks on Windows: the C heap's. Large pages there need a privilege
// that a user's account seldom has.
#include "pc/hostmemory.h"

#include <cstdlib>

void* HostLargeBlock(std::size_t bytes) {
    return std::malloc(bytes);
}

void HostFreeLargeBlock(void* block, std::size_t) {
    std::free(block);
}
