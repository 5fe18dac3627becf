/*
 * Owns the installed machine and builds a new one on each call, so references from earlier calls
 * dangle.
 */
#include "tests/support/state.h"

#include <memory>

#include "app/reset.h"

namespace {
std::unique_ptr<ScriptedMachine> machine;
}

ScriptedMachine& FreshMachine() {
    machine = std::make_unique<ScriptedMachine>();
    SetMachine(machine.get());
    ResetProgramState();
    ClearVideo(0, 0);
    machine->screenTaken = 0;
    ResetScreenTaken();
    return *machine;
}
