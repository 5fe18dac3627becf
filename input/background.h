// The viewer's background actions while it waits: key bars by shift state,
// the Alt help popup, the status on row 0, the blanker and click mapping.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern uint8_t screenSave[kVideoBytes];
extern uint8_t altHelpShown;

// Puts this module's globals back to their values at program start.
void ResetBackground();

void ShiftChanged(uint16_t state);
void ShowStatus();
void BlankScreen();
KeyCode ClickToKey(uint16_t col, uint16_t row, uint16_t state);
void ShowMainKeys();
void ShowShiftKeys();
void ShowAltKeys();
void ShowAltHelp();
void HideAltHelp();
