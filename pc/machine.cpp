/*
 * Passes the program's PC service calls on to the one installed backend, which SetMachine must set
 * before the first of them.
 */
#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>

namespace {
Machine* current = nullptr;
// While this is 0, FarAllocAllowed, which follows farFailAllocAt without a null check, refuses no
// allocation.
uint32_t noFailures = 0;
}  // namespace

uint32_t* farFailAllocAt = &noFailures;

void SetMachine(Machine* machine) {
    current = machine;
    farFailAllocAt = machine != nullptr ? &machine->failAllocAt : &noFailures;
}

Machine& CurrentMachine() {
    if (current == nullptr) {
        std::fputs("quorel: no machine installed\n", stderr);
        std::abort();
    }
    return *current;
}

Machine& ServiceMachine() {
    Machine& machine = CurrentMachine();
    machine.OtherService();
    return machine;
}

KeyCode BiosReadKey() {
    return ServiceMachine().ReadKey();
}
bool BiosKeyReady() {
    // Not through ServiceMachine: OtherService would end the streak of key checks that this call
    // belongs to.
    return CurrentMachine().KeyReady();
}
uint8_t BiosShiftFlags() {
    return ServiceMachine().ShiftFlags();
}
uint32_t BiosTickCount() {
    return ServiceMachine().Ticks();
}
DosTime DosGetTime() {
    return ServiceMachine().Time();
}

FarPointer InterruptVector(uint8_t number) {
    if (number == 0x33) return ServiceMachine().MouseVector();
    return FarPointer{0, 0};
}

MouseRegs MouseDriver(MouseRegs in) {
    return ServiceMachine().Mouse(in);
}

void ProgramExit(int code) {
    // Flushed here, so buffered output does not depend on how the backend ends the process.
    std::fflush(stdout);
    CurrentMachine().Exit(code);
    std::abort();  // a backend's Exit never returns
}
