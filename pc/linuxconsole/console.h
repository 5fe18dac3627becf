// The Linux virtual console as the terminal machine meets it: whether its
// terminal is one, the kernel's shift state (TIOCLINUX), and the keyboard
// read as key codes while the program has it (pc/linuxconsole/keyboard.h).
// Built for Linux; on other hosts no terminal is a Linux console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/keys/linuxconsolekeys.h"

struct LinuxConsole {
    bool present = false;      // the terminal is a Linux virtual console
    bool rawKeyboard = false;  // its keyboard is read as key codes
    LinuxConsoleKeys keys;     // what the key codes read so far hold
};

// Whether `fd` is a Linux virtual console (TIOCLINUX answers on it).
bool IsLinuxConsole(int fd);
// The console's keyboard read as key codes where it can be, the lock states
// taken from the kernel; nothing where it is not a console or already taken.
void TakeLinuxConsoleKeys(LinuxConsole& console, int fd);
// Key codes again after a stop; the keys held before it were let go.
void ResumeLinuxConsoleKeys(LinuxConsole& console);
// The keyboard's mode given back; async-signal-safe, and harmless when the
// keyboard was not taken.
void GiveBackLinuxConsoleKeys(LinuxConsole& console);
// Key codes read from `fd`, decoded into `out`; a switch of consoles they
// ask for (Alt+Fn) is made.
void FeedLinuxConsole(LinuxConsole& console, int fd, const char* bytes, size_t count,
                      LinuxConsoleKeyOutput& out);
// The modifier keys held, as BIOS shift flags: from the key codes while the
// keyboard is taken, otherwise from the kernel's shift state; false where the
// console does not tell (it is none).
bool LinuxConsoleHeld(const LinuxConsole& console, int fd, uint8_t& flags);
// The kernel's shift state (TIOCLINUX, TIOCL_GETSHIFTSTATE: one bit per KG_*
// modifier of <linux/keyboard.h>) as BIOS shift bits.
uint8_t LinuxShiftToBios(int tioclinuxShiftState);
