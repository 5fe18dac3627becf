// The event wait loop: keyboard, shift keys, mouse and the blanker deadline.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern KeyCode lastKey;
extern uint16_t shiftState;      // shift flags & 0x0F
extern uint16_t prevShiftState;  // last state handed to the shift action
extern int16_t blankDelay;       // blanker delay in units of 18 ticks

// Puts this module's globals back to their values at program start.
void ResetWaitEvent();

KeyCode WaitEvent(void (&timeoutAction)(), void (&shiftAction)(uint16_t), void (&idleAction)(),
                  KeyCode (&clickMapper)(uint16_t, uint16_t, uint16_t));
