// The viewer: screen layout and the key loop.
#pragma once

#include <cstdint>

extern uint32_t topLine;    // line shown on row 2
extern uint16_t cursorRow;  // row of the cursor bar, 2 to 22

// Puts this module's globals back to their values at program start.
void ResetViewer();

[[noreturn]] void RunViewer();
void RepaintList();
void ShowPosition();
void ReturnToModule(uint16_t module);

struct OBJ;
// Enter's fold cycle of one module: folded, publics, (externals with the
// option E,) folded again.
void CycleFold(OBJ& o);
