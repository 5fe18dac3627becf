// The BIOS key codes (interrupt 16h) of a US PC keyboard, by key: the scan
// code in the high byte and the character code in the low byte, 0 for the
// keys without a character. Held Shift keeps the plain code of the cursor
// keys; Alt wins over Ctrl and Ctrl over Shift.
#pragma once

#include "pc/pc.h"

// The scan code of a key: the high byte of its code.
constexpr uint8_t ScanOf(KeyCode key) {
    return static_cast<uint8_t>(key >> 8);
}

// Ctrl+Break: the BIOS stores it in the keyboard buffer as code 0.
inline constexpr KeyCode kKeyCtrlBreak = 0x0000;

inline constexpr KeyCode kKeyEsc = 0x011B, kKeyAltEsc = 0x0100;
inline constexpr KeyCode kKeyBackspace = 0x0E08, kKeyCtrlBackspace = 0x0E7F,
                         kKeyAltBackspace = 0x0E00;
inline constexpr KeyCode kKeyTab = 0x0F09, kKeyShiftTab = 0x0F00, kKeyCtrlTab = 0x9400,
                         kKeyAltTab = 0xA500;
inline constexpr KeyCode kKeyEnter = 0x1C0D, kKeyCtrlEnter = 0x1C0A, kKeyAltEnter = 0x1C00;
inline constexpr KeyCode kKeySpace = 0x3920;

// The letter keys the viewer acts on, and "y", which answers its questions.
inline constexpr KeyCode kKeyCtrlN = 0x310E, kKeyCtrlS = 0x1F13, kKeyAltX = 0x2D00;
inline constexpr KeyCode kKeyY = 0x1579;

// The function keys, plain and with Shift, Ctrl and Alt.
inline constexpr KeyCode kKeyF1 = 0x3B00, kKeyShiftF1 = 0x5400, kKeyCtrlF1 = 0x5E00,
                         kKeyAltF1 = 0x6800;
inline constexpr KeyCode kKeyF2 = 0x3C00, kKeyShiftF2 = 0x5500, kKeyCtrlF2 = 0x5F00,
                         kKeyAltF2 = 0x6900;
inline constexpr KeyCode kKeyF3 = 0x3D00, kKeyShiftF3 = 0x5600, kKeyCtrlF3 = 0x6000,
                         kKeyAltF3 = 0x6A00;
inline constexpr KeyCode kKeyF4 = 0x3E00, kKeyShiftF4 = 0x5700, kKeyCtrlF4 = 0x6100,
                         kKeyAltF4 = 0x6B00;
inline constexpr KeyCode kKeyF5 = 0x3F00, kKeyShiftF5 = 0x5800, kKeyCtrlF5 = 0x6200,
                         kKeyAltF5 = 0x6C00;
inline constexpr KeyCode kKeyF6 = 0x4000, kKeyShiftF6 = 0x5900, kKeyCtrlF6 = 0x6300,
                         kKeyAltF6 = 0x6D00;
inline constexpr KeyCode kKeyF7 = 0x4100, kKeyShiftF7 = 0x5A00, kKeyCtrlF7 = 0x6400,
                         kKeyAltF7 = 0x6E00;
inline constexpr KeyCode kKeyF8 = 0x4200, kKeyShiftF8 = 0x5B00, kKeyCtrlF8 = 0x6500,
                         kKeyAltF8 = 0x6F00;
inline constexpr KeyCode kKeyF9 = 0x4300, kKeyShiftF9 = 0x5C00, kKeyCtrlF9 = 0x6600,
                         kKeyAltF9 = 0x7000;
inline constexpr KeyCode kKeyF10 = 0x4400, kKeyShiftF10 = 0x5D00, kKeyCtrlF10 = 0x6700,
                         kKeyAltF10 = 0x7100;
inline constexpr KeyCode kKeyF11 = 0x8500, kKeyShiftF11 = 0x8700, kKeyCtrlF11 = 0x8900,
                         kKeyAltF11 = 0x8B00;
inline constexpr KeyCode kKeyF12 = 0x8600, kKeyShiftF12 = 0x8800, kKeyCtrlF12 = 0x8A00,
                         kKeyAltF12 = 0x8C00;

// The cursor and editing keys, plain and with Ctrl and Alt.
inline constexpr KeyCode kKeyUp = 0x4800, kKeyCtrlUp = 0x8D00, kKeyAltUp = 0x9800;
inline constexpr KeyCode kKeyDown = 0x5000, kKeyCtrlDown = 0x9100, kKeyAltDown = 0xA000;
inline constexpr KeyCode kKeyLeft = 0x4B00, kKeyCtrlLeft = 0x7300, kKeyAltLeft = 0x9B00;
inline constexpr KeyCode kKeyRight = 0x4D00, kKeyCtrlRight = 0x7400, kKeyAltRight = 0x9D00;
inline constexpr KeyCode kKeyHome = 0x4700, kKeyCtrlHome = 0x7700, kKeyAltHome = 0x9700;
inline constexpr KeyCode kKeyEnd = 0x4F00, kKeyCtrlEnd = 0x7500, kKeyAltEnd = 0x9F00;
inline constexpr KeyCode kKeyPgUp = 0x4900, kKeyCtrlPgUp = 0x8400, kKeyAltPgUp = 0x9900;
inline constexpr KeyCode kKeyPgDn = 0x5100, kKeyCtrlPgDn = 0x7600, kKeyAltPgDn = 0xA100;
inline constexpr KeyCode kKeyIns = 0x5200, kKeyCtrlIns = 0x9200, kKeyAltIns = 0xA200;
inline constexpr KeyCode kKeyDel = 0x5300, kKeyCtrlDel = 0x9300, kKeyAltDel = 0xA300;
