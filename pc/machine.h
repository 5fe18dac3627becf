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
    // Heap failures: the n-th allocation from now fails when this is n; 0
    // never. FarAllocAllowed counts it down in place, with no call for each
    // of a library's thousands of names.
    uint32_t failAllocAt = 0;
    // Told before each service but KeyReady is answered (the services end a
    // busy loop of key checks, KeyReadyStreak).
    virtual void OtherService() {}
    [[noreturn]] virtual void Exit(int code) = 0;
};

// Installs the backend that answers every service from now on.
void SetMachine(Machine* machine);
Machine& CurrentMachine();
// The backend, told that a service other than KeyReady is asked of it.
Machine& ServiceMachine();
// Forgets that the screen was taken, so the next video access takes it again.
void ResetScreenTaken();
