// A scripted PC for tests and fuzzing: keys, shift flags, mouse, clock and
// heap are set by the test; video memory is read back; the end of the program
// is thrown as ProgramEnded so a whole run can be driven in-process.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/mousepointer.h"

// Thrown by ProgramExit on the scripted machine.
struct ProgramEnded {
    int code;
};

// Thrown when the program would wait for input that the script never gives.
struct ScriptStalled {};

class ScriptedMachine : public Machine {
public:
    // Keyboard: the BIOS buffer and the shift flags (int 16h function 2).
    std::deque<KeyCode> keys;
    uint8_t shiftFlags = 0;

    // Clock: every keyboard or mouse poll advances the tick count by
    // ticksPerPoll; a blocking key read with an empty buffer jumps to the next
    // scheduled event. Events fire once the count has reached their tick.
    uint32_t ticks = 0;
    uint32_t ticksPerPoll = 1;
    struct Event {
        uint32_t atTick;
        std::function<void(ScriptedMachine&)> apply;
    };
    void At(uint32_t tick, std::function<void(ScriptedMachine&)> apply);
    // Polls allowed in a row without a key being read before ScriptStalled.
    uint64_t pollLimit = 2'000'000;

    // Mouse: the interrupt 33h vector, the reset's answer, and the state.
    FarPointer vector{0, 0};
    uint16_t resetAx = 0xFFFF;
    uint16_t resetBx = 2;
    uint16_t mouseX = 0, mouseY = 0;  // virtual units, 8 per cell
    uint16_t buttons = 0;
    MousePointer pointer;              // the show/hide counter
    std::vector<uint16_t> mouseCalls;  // AX of every interrupt 33h call

    // DOS clock and free memory (heap failures: Machine::failAllocAt).
    DosTime time{0, 0, 0, 0};
    uint32_t heapFree = 640u * 1024u;

    int scrollCalls = 0;
    int screenTaken = 0;

    void SetMouse(uint16_t col, uint16_t row, uint16_t buttonState);  // by cell
    void InstallMouse(uint16_t buttonCount);                          // vector set, reset answers

    void TakeScreen() override { ++screenTaken; }
    void Scrolled(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) override { ++scrollCalls; }
    KeyCode ReadKey() override;
    bool KeyReady() override;
    uint8_t ShiftFlags() override;
    uint32_t Ticks() override { return ticks; }
    FarPointer MouseVector() override { return vector; }
    MouseRegs Mouse(MouseRegs in) override;
    DosTime Time() override { return time; }
    uint32_t HeapFree() override { return heapFree; }
    [[noreturn]] void Exit(int code) override;

private:
    std::vector<Event> events_;
    uint64_t idlePolls_ = 0;
    void Advance(uint32_t by);
    void FireDue();
};

// Video memory read back, for tests.
std::string ScreenRow(int row);  // the 80 characters of a row
uint8_t CharAt(int col, int row);
uint8_t AttrAt(int col, int row);
void ClearVideo(uint8_t ch = ' ', uint8_t attr = 0x07);
