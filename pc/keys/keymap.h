// The BIOS key codes of a US PC keyboard: what interrupt 16h gives for a
// character key or a named key with Shift, Ctrl or Alt held.
#pragma once

#include <cstdint>

#include "pc/keys/keys.h"
#include "pc/pc.h"

// Modifiers as terminals number them: the xterm parameter minus 1.
inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;

// Modifier keys held, one bit per key (a side of Shift, Ctrl or Alt), as the
// terminal decoder, the Linux console's key codes and the Windows console
// follow them.
inline constexpr uint8_t kHeldLeftShift = 0x01, kHeldRightShift = 0x02, kHeldLeftCtrl = 0x04,
                         kHeldRightCtrl = 0x08, kHeldLeftAlt = 0x10, kHeldRightAlt = 0x20;
inline constexpr uint8_t kHeldShifts = kHeldLeftShift | kHeldRightShift,
                         kHeldCtrls = kHeldLeftCtrl | kHeldRightCtrl,
                         kHeldAlts = kHeldLeftAlt | kHeldRightAlt;

// The BIOS shift flags of the held keys (kBios* of pc/pc.h; no lock).
uint8_t HeldShiftFlags(uint8_t held);

// No code for this key; KeyCode 0 itself is Ctrl+Break.
inline constexpr int kNoKey = -1;

enum class NamedKey : uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
};

// A named key with modifiers; Alt wins over Ctrl and Ctrl over Shift, as in the BIOS.
KeyCode NamedKeyCode(NamedKey key, uint8_t mods);

// A character key given by its ASCII character, shifted or not (0x20-0x7E), or
// Enter 0x0D, Tab 0x09, Backspace 0x08 or 0x7F, Esc 0x1B; Shift turns an
// unshifted character into its shifted one. kNoKey when the BIOS has no code.
int AsciiKeyCode(char32_t c, uint8_t mods);

// A byte as a terminal sends it for a key: control bytes are Ctrl+letter,
// except Enter (CR), Tab and Backspace (BS and DEL). LF is Ctrl+J, whose
// character code 0x0A Ctrl+Enter shares: neither is Enter.
int ByteKeyCode(uint8_t byte);

// The same key with Alt, as a terminal sends it: Esc, then the byte.
int AltByteKeyCode(uint8_t byte);

// A CP866 character typed from a key whose scan code is unknown (or `scan`).
KeyCode CharKeyCode(uint8_t cp866, uint8_t scan = 0);

// A typed character as a key: ASCII with its US scan code, others as CP866
// with scan code 0; kNoKey outside CP866.
int TypedCharCode(char32_t cp);
