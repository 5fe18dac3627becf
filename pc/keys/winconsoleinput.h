// The input records of the Windows console (key, mouse and focus events)
// turned into what the PC's BIOS and mouse driver report: BIOS keys, the
// shift flags and button samples. Plain code: the backend reads the records
// and hands their fields over; positions are cells of the 80 x 25 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/pc.h"

// A KEY_EVENT_RECORD.
struct WinConsoleKeyEvent {
    uint16_t vk;
    uint16_t scan;
    char16_t unit;  // the UTF-16 unit of the character, 0 for none
    bool down;
    uint32_t state;  // the control-key state
    uint16_t repeat;
};

// A MOUSE_EVENT_RECORD, its position already taken to screen cells.
struct WinConsoleMouseEvent {
    int col, row;
    uint32_t buttons;  // the low word: 1 leftmost, 2 rightmost, 4 second from left;
                       // with kMouseWheeled the high word is the signed wheel delta
    uint32_t state;    // the control-key state
    uint32_t flags;
};
inline constexpr uint32_t kMouseWheeled = 0x0004;

// What interrupt 33h function 3 reports: the cell, and in BX the BIOS button
// bits (1 left, 2 right, 4 middle) with, in BH, the wheel's count since the
// last poll (positive towards the user), as wheel drivers report it.
struct ButtonSample {
    uint16_t col, row;
    uint16_t buttons;
};

inline constexpr size_t kMaxWinConsoleKeys = 512;  // further keys are dropped
inline constexpr size_t kMaxButtonSamples = 64;    // the oldest sample goes first
inline constexpr int kWheelLines = 3;              // Up or Down keys per notch

struct WinConsoleInput {
    std::deque<KeyCode> keys;          // decoded keys, oldest first
    uint8_t heldSides = 0;             // modifier keys down, one bit per side
    uint8_t locks = 0;                 // BIOS bits of the lock states (0x10, 0x20, 0x40)
    char16_t highSurrogate = 0;        // the first half of a UTF-16 pair
    std::deque<ButtonSample> samples;  // button changes no poll has seen yet
    ButtonSample mouse{};              // the state now
    int8_t wheel = 0;                  // notches no poll has seen, while the pointer was hidden
    uint16_t polledButtons = 0;        // the buttons the last poll reported
    bool pressAgain = false;           // the last poll's fresh press goes to the next one too
    ButtonSample press{};              // that press
    bool onScreen = false;             // the pointer is within the 80 x 25 cells
};

void FeedWinConsoleKey(WinConsoleInput& in, const WinConsoleKeyEvent& event);
// `pointerShown`: the program waits for input with the pointer visible, the
// only time a wheel notch stands for keys; otherwise notches are counted in
// BH of the next poll, which ends the blanker as any mouse input does and is
// no click.
void FeedWinConsoleMouse(WinConsoleInput& in, const WinConsoleMouseEvent& event, bool pointerShown);
// The window lost the focus: the modifier keys it held are let go.
void WinConsoleFocusLost(WinConsoleInput& in);

// Interrupt 16h function 2: the shift flags.
uint8_t WinConsoleShiftFlags(const WinConsoleInput& in);
// Interrupt 33h function 3: the oldest sample no poll has seen (so a press
// whose release came in the same batch is still seen), else the state now;
// the wheel's count goes with it. A queued press is seen by two polls, so a
// click that ends the blanker still reads as held when the wait looks again,
// as the PC's driver showed a button that was down for a moment.
ButtonSample PollWinConsoleMouse(WinConsoleInput& in);
// After a wait that did not poll the mouse (a key read straight from the
// BIOS, a loop of key checks), only the buttons as they are now count: the
// samples and wheel notches of the wait are forgotten.
void ForgetButtonHistory(WinConsoleInput& in);
