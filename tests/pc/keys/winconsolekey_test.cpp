// Key records that carry no character: the BIOS code comes from the virtual
// key, as a console gives Esc (Wine's) or Ctrl with a digit or punctuation
// key; a dead key gives nothing until its character comes. The right Alt
// alone is Alt; only with the left Ctrl (AltGr) does it type.
#include "pc/keys/winconsolekey.h"

#include <gtest/gtest.h>

#include "pc/keys/keymap.h"
#include "pc/keys/keys.h"

namespace {

TEST(WinConsoleKey, KeysWithoutACharacterTakeTheirCodeFromTheVirtualKey) {
    struct Case {
        const char* what;
        uint16_t vk, scan;
        uint32_t state;
        int code;
    } cases[] = {
        {"Esc", 0x1B, 0x01, 0, kKeyEsc},
        {"Esc with no scan code", 0x1B, 0, 0, kKeyEsc},
        {"Alt+Esc with no scan code", 0x1B, 0, kLeftAltPressed, kKeyAltEsc},
        {"Enter", 0x0D, 0x1C, 0, kKeyEnter},
        {"Ctrl+Enter", 0x0D, 0x1C, kLeftCtrlPressed, kKeyCtrlEnter},
        {"Tab", 0x09, 0x0F, 0, kKeyTab},
        {"Shift+Tab", 0x09, 0x0F, kShiftPressed, kKeyShiftTab},
        {"Backspace", 0x08, 0x0E, 0, kKeyBackspace},
        {"Space", 0x20, 0x39, 0, kKeySpace},
        {"Ctrl+N", 0x4E, 0x31, kLeftCtrlPressed, kKeyCtrlN},
        {"Ctrl+S by the right Ctrl", 0x53, 0x1F, kRightCtrlPressed, kKeyCtrlS},
        {"Alt+X with no scan code", 0x58, 0, kLeftAltPressed, kKeyAltX},
        {"Ctrl+2", 0x32, 0x03, kLeftCtrlPressed, 0x0300},
        {"Ctrl+[", 0xDB, 0x1A, kLeftCtrlPressed, 0x1A1B},
        {"Ctrl+\\", 0xDC, 0x2B, kLeftCtrlPressed, 0x2B1C},
        {"Ctrl+-", 0xBD, 0x0C, kLeftCtrlPressed, 0x0C1F},
        {"Alt+' with no scan code", 0xDE, 0, kLeftAltPressed, 0x2800},
        {"Ctrl+Shift+6", 0x36, 0x07, kLeftCtrlPressed | kShiftPressed, 0x071E},
        {"a dead key: its character comes with the next key", 0xDE, 0x28, 0, kNoKey},
        {"Shift and a dead key", 0xC0, 0x29, kShiftPressed, kNoKey},
        {"a letter with no character and no Ctrl or Alt (an input method's)", 0x59, 0x15, 0,
         kNoKey},
        {"Ctrl+1, which the BIOS has no code for", 0x31, 0x02, kLeftCtrlPressed, kNoKey},
        {"a key off the layout (the Windows key)", 0x5B, 0x5B, kEnhancedKey, kNoKey},
        {"no virtual key at all", 0, 0, 0, kNoKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordKeyCode(c.vk, c.scan, 0, c.state), c.code) << c.what;
}

TEST(WinConsoleKey, RightAltAloneStaysAltAndAltGrTypes) {
    // Windows gives AltGr as the right Alt with the left Ctrl; a layout without
    // AltGr (the US one) leaves the right Alt alone, with the key's character.
    struct Case {
        const char* what;
        uint16_t vk, scan;
        char32_t ch;
        uint32_t state;
        int code;
    } cases[] = {
        {"right Alt+X", 0x58, 0x2D, U'x', kRightAltPressed, kKeyAltX},
        {"right Alt+X, enhanced", 0x58, 0x2D, U'x', kRightAltPressed | kEnhancedKey, kKeyAltX},
        {"right Alt+1", 0x31, 0x02, U'1', kRightAltPressed, 0x7800},
        {"right Alt+Space", 0x20, 0x39, U' ', kRightAltPressed, 0x3920},
        {"right Alt+F2", 0x71, 0x3C, 0, kRightAltPressed, kKeyAltF2},
        {"right Alt+X with the right Ctrl", 0x58, 0x2D, U'x', kRightAltPressed | kRightCtrlPressed,
         kKeyAltX},
        {"left Alt+X", 0x58, 0x2D, U'x', kLeftAltPressed, kKeyAltX},
        {"AltGr+Q types @ (German layout)", 0x51, 0x10, U'@', kRightAltPressed | kLeftCtrlPressed,
         0x1040},
        {"AltGr+E types a letter CP866 has (Polish layout)", 0x45, 0x12, U'\u0451',
         kRightAltPressed | kLeftCtrlPressed, 0x12F1},
        {"AltGr with a key that types nothing is Alt", 0x58, 0x2D, 0,
         kRightAltPressed | kLeftCtrlPressed, kKeyAltX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordKeyCode(c.vk, c.scan, c.ch, c.state), c.code) << c.what;
}

TEST(WinConsoleKey, TheRecordsCharacterWinsOverTheVirtualKey) {
    // A French layout's A key is Q on the US one: the character decides.
    EXPECT_EQ(RecordKeyCode(0x41, 0x10, U'q', 0), 0x1071);
    EXPECT_EQ(RecordKeyCode(0x1B, 0x01, 0x1B, 0), kKeyEsc);
}

}  // namespace
