// A key event of the Windows console (KEY_EVENT_RECORD), as Windows Terminal
// also sends it in its win32-input-mode: the virtual key, the scan code, the
// character and the control-key state, turned into the BIOS key code.
#pragma once

#include <cstdint>

// Bits of the control-key state.
inline constexpr uint32_t kRightAltPressed = 0x01, kLeftAltPressed = 0x02, kRightCtrlPressed = 0x04,
                          kLeftCtrlPressed = 0x08, kShiftPressed = 0x10, kNumLockOn = 0x20,
                          kScrollLockOn = 0x40, kCapsLockOn = 0x80, kEnhancedKey = 0x100;

// The modifiers of a control-key state in kMod bits (pc/keys/keymap.h).
uint8_t RecordMods(uint32_t state);

// Shift, Ctrl or Alt, by virtual key: which modifier (a kMod bit) and which
// side, told by the left/right virtual keys, the scan code of Shift and the
// enhanced-key flag. `modifier` is 0 for any other key.
struct ModifierKey {
    uint8_t modifier;
    bool right;
};
ModifierKey RecordModifier(uint16_t vk, uint16_t scan, uint32_t state);

// Caps Lock, Num Lock and Scroll Lock: keys that give no code of their own.
bool IsLockKey(uint16_t vk);

// The BIOS code of a key going down, or kNoKey. `ch` is the character the
// record carries (a whole code point), 0 for none.
int RecordKeyCode(uint16_t vk, uint16_t scan, char32_t ch, uint32_t state);
