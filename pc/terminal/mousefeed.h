// What the program's polls of the mouse driver see of the decoded reports.
// The PC's driver tells only the state at the moment of a poll, and the
// program polls it many times a tick while it waits in its event loop; here
// reports arrive in reads, so they are queued and handed on as that loop
// would have seen them:
// - each queued report is seen by one poll, and a button that went down by
//   two, so a click whose release came in the same read still reads as held
//   when the poll after the one that saw it looks;
// - a wait that does not poll the mouse (the BIOS key read, a loop of key
//   checks) leaves only the state at its end: clicks made during it are lost;
// - the wheel becomes cursor keys while the program checks for keys and
//   polls the mouse with the pointer shown (the viewer's wait), a wheel count
//   in BH of function 3 while the pointer is hidden (so it ends the blank as
//   any mouse input does), and nothing in any other wait.
#pragma once

#include <cstdint>

#include "pc/terminal/decoder.h"

// Whether the program is in a loop that polls the mouse.
struct MouseWatch {
    bool watched = true;             // no loop of key checks alone since the last poll
    bool keyCheckSincePoll = false;  // a key check came since the last poll
};

// Interrupt 16h function 1, after the input has been read. A key check that
// follows another with no mouse poll between is a loop that does not poll
// the mouse; while the pointer is shown in a loop that does, wheel notches
// become cursor keys.
void KeyChecked(TermInput& in, MouseWatch& watch, bool pointerShown);
// Interrupt 16h function 0, as it returns; `waited`: no key was there at
// first, so the mouse went unpolled while the user acted.
void KeyRead(TermInput& in, MouseWatch& watch, bool waited);
// Interrupt 33h function 3, before the input is read for it.
void MousePollStarts(TermInput& in, MouseWatch& watch);
// The next queued report (a fresh press twice), else the last state.
MouseSample PollMouse(TermInput& in);
// Interrupt 33h function 3 after MousePollStarts and the input read: BX of
// the answer (the wheel's count in BH while the pointer is hidden), the
// sample in `seen`.
uint16_t MousePolled(TermInput& in, bool pointerShown, MouseSample& seen);
// The modifiers of the press the next poll will see, or of the button held.
uint8_t PressModifiers(const TermInput& in);
