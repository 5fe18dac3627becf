// The viewer: screen layout and the key loop.
#pragma once

#include <cstdint>
#include <span>

#include "pc/pc.h"

extern uint32_t topLine;    // line shown on row 2
extern uint16_t cursorRow;  // row of the cursor bar, 2 to 22

// Puts this module's globals back to their values at program start.
void ResetViewer();

// Where the key loop's next pass begins: the whole list repainted, the
// position counter redrawn, or straight on to the next key.
enum class Next { Full, Position, Key };

// A row of the viewer's key table: a key code and the handler that acts on it.
struct KeyAction {
    KeyCode key;
    Next (*handler)();
};
// The keys the key loop acts on, in the table of viewer.cpp beside their
// handlers; any other code does nothing.
extern const std::span<const KeyAction> keyTable;

[[noreturn]] void RunViewer();
void RepaintList();
void ShowPosition();
void ReturnToModule(uint16_t module);

struct OBJ;
// Enter's fold cycle of one module: folded, publics, (externals with the
// option E,) folded again.
void CycleFold(OBJ& o);
