// The mouse driver interface (interrupt 33h).
#pragma once

#include <cstdint>

extern uint16_t mousePresent;  // a usable driver answered
extern uint16_t mouseButtons;  // bit 0 left, bit 1 right, bit 2 middle
extern uint16_t mouseCol;      // text cell of the pointer at the last poll
extern uint16_t mouseRow;

// Puts this module's globals back to their values at program start.
void ResetMouse();

uint16_t MouseInit();
void MouseShow();
void MouseHide();
uint16_t MouseState();
void WaitMouseRelease();
