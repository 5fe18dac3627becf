// The name is copied with `kept` off, and `kept` is set only once the copy
// is whole, so a handler that interrupts an update sees no name or a whole one.
#include "pc/files/temporary.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace {
char temporaryName[4096];
volatile std::sig_atomic_t kept = 0;
}  // namespace

void KeepTemporaryName(const char* name) {
    ForgetTemporaryName();
    const std::size_t length = std::strlen(name);
    if (length >= sizeof temporaryName) return;
    std::memcpy(temporaryName, name, length + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    kept = 1;
}

void ForgetTemporaryName() {
    kept = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

const char* TemporaryName() {
    return kept != 0 ? temporaryName : nullptr;
}
