// The services' way to the backend: every service but KeyReady tells the
// backend first, which ends a busy loop of key checks (KeyReadyStreak).
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "pc/pc.h"
#include "pc/video.h"
#include "tests/support/state.h"

namespace {

// A backend that counts what it is told and answers nothing of interest.
class CountingMachine final : public Machine {
public:
    int others = 0;

    void OtherService() override { ++others; }
    KeyCode ReadKey() override { return 0; }
    bool KeyReady() override { return false; }
    uint8_t ShiftFlags() override { return 0; }
    uint32_t Ticks() override { return 0; }
    FarPointer MouseVector() override { return FarPointer{0, 0}; }
    MouseRegs Mouse(MouseRegs in) override { return in; }
    DosTime Time() override { return DosTime{}; }
    uint32_t HeapFree() override { return 0; }
    [[noreturn]] void Exit(int /*code*/) override { std::abort(); }
};

TEST(MachineServices, EachServiceButKeyReadyTellsTheBackendOnce) {
    struct Service {
        const char* name;
        std::function<void()> call;
        int told;
    };
    const Service services[] = {
        {"KeyReady", [] { BiosKeyReady(); }, 0},
        {"ReadKey", [] { BiosReadKey(); }, 1},
        {"ShiftFlags", [] { BiosShiftFlags(); }, 1},
        {"TickCount", [] { BiosTickCount(); }, 1},
        {"GetTime", [] { DosGetTime(); }, 1},
        {"mouse vector", [] { InterruptVector(0x33); }, 1},
        {"MouseDriver",
         [] {
             MouseDriver(MouseRegs{3, 0, 0, 0});
         },
         1},
        {"CoreLeft", [] { FarCoreLeft(); }, 1},
        {"Scroll", [] { BiosScroll(0x06, 1, 0x07, 1, 0, 23, 79); }, 1},
    };
    FreshMachine();
    CountingMachine machine;
    SetMachine(&machine);
    VideoMemory(kColourTextSegment);  // the screen taken before the count
    for (const Service& s : services) {
        machine.others = 0;
        s.call();
        EXPECT_EQ(machine.others, s.told) << s.name;
    }
    FreshMachine();
}

}  // namespace
