// The far heap on the host: the C heap, with the backend's say over failures.
#include <cstdlib>

#include "pc/machine.h"

void* FarMalloc(uint32_t size) {
    if (size == 0 || !CurrentMachine().AllocAllowed()) return nullptr;
    return std::malloc(size);
}

void FarFree(void* block) {
    std::free(block);
}

uint32_t FarCoreLeft() {
    return ServiceMachine().HeapFree();
}
