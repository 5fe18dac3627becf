// The Linux console's keyboard in medium-raw mode (KDSKBMODE K_MEDIUMRAW):
// one byte per key press or release, the kernel's key code in the low seven
// bits and 0x80 set on release; codes of 128 and over come as three bytes, a
// first with only the release bit, then the code's high and low seven bits,
// each with 0x80 set. For the PC keyboard's main keys the key codes are the
// set-1 scan codes. The console's own answers (device attributes, status,
// mouse reports) share the stream and begin with ESC [; key code 27 (the ']'
// key) is the byte ESC too, so an ESC is read as the start of an answer only
// when '[' follows it in the same read (the kernel queues each answer whole).
// Pure code: the caller reads the bytes and acts on what comes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/keys/keymap.h"
#include "pc/pc.h"

struct LinuxConsoleKeys {
    uint8_t held = 0;       // modifier keys down, one bit per key (kHeld* of pc/keys/keymap.h)
    bool capsLock = false;  // the lock states, from the kernel at the start, then
    bool numLock = false;   // toggled by their keys here
    int longBytes = 0;      // bytes of a three-byte key code still to come
    std::string answer;     // an answer of the console being collected
    bool dropping = false;  // it was too long and goes when it ends
};

struct LinuxConsoleKeyOutput {
    std::vector<KeyCode> keys;  // BIOS key codes of the presses, in order
    std::string answers;        // the console's answers, for the terminal decoder
    int switchTo = 0;           // Ctrl+Alt+Fn was pressed: virtual console n (1-12)
};

// Decodes bytes read from the console, appending to `out`.
void FeedLinuxConsoleKeys(LinuxConsoleKeys& kbd, const char* bytes, size_t count,
                          LinuxConsoleKeyOutput& out);
// The held modifiers in BIOS shift-flag bits (0x01 right Shift, 0x02 left
// Shift, 0x04 Ctrl, 0x08 Alt).
uint8_t LinuxConsoleShiftFlags(const LinuxConsoleKeys& kbd);
