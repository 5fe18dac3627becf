// The backend behind the PC services: a real terminal or a scripted machine.
#pragma once

#include "pc/pc.h"

class Machine {
public:
    virtual ~Machine() = default;

    // The first access to video memory: the program is about to draw.
    virtual void TakeScreen() {}
    // A BIOS scroll has just moved video memory (a hint for the renderer).
    virtual void Scrolled(uint8_t /*function*/, uint8_t /*top*/, uint8_t /*left*/,
                          uint8_t /*bottom*/, uint8_t /*right*/) {}

    virtual KeyCode ReadKey() = 0;
    virtual bool KeyReady() = 0;
    virtual uint8_t ShiftFlags() = 0;
    virtual uint32_t Ticks() = 0;
    virtual FarPointer MouseVector() = 0;
    virtual MouseRegs Mouse(MouseRegs in) = 0;
    virtual DosTime Time() = 0;
    virtual uint32_t HeapFree() = 0;
    // Injected heap failures: the n-th allocation from now fails when this
    // is n; 0 never. Only the scripted machine sets it.
    uint32_t failAllocAt = 0;
    // Whether the next heap allocation may succeed. The countdown lives here,
    // inline, so that the heap's check per block needs no call for a backend
    // that does not override it.
    virtual bool AllocAllowed() {
        if (failAllocAt == 0) return true;
        return --failAllocAt != 0;
    }
    [[noreturn]] virtual void Exit(int code) = 0;
};

namespace machine_detail {
extern Machine* current;  // the installed backend
[[noreturn]] void NoMachine();
}  // namespace machine_detail

// Installs the backend that answers every service from now on.
void SetMachine(Machine* machine);
// The installed backend; inline, since the heap asks it about every block.
inline Machine& CurrentMachine() {
    if (machine_detail::current == nullptr) machine_detail::NoMachine();
    return *machine_detail::current;
}
// Forgets that the screen was taken, so the next video access takes it again.
void ResetScreenTaken();
