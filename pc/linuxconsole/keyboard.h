// The Linux console's keyboard read in medium-raw mode while the program
// runs, so that every key reaches it, Alt+F1 to Alt+F12 too, which the
// console's keymap keeps for switching consoles. The mode is given back on
// every way out: by the program at its end and before a stop, and by a
// guardian process when the program ends without a word (SIGKILL).
#pragma once

struct LinuxConsoleLocks {
    bool capsLock = false, numLock = false;
};

// Sets the keyboard of the virtual console on `fd` to medium-raw mode and
// starts its guardian; `locks` gets the lock states the kernel had. False,
// with nothing changed, where `fd` is no virtual console, its keyboard is not
// in a translating mode, or the mode cannot be set.
bool TakeLinuxConsoleKeyboard(int fd, LinuxConsoleLocks& locks);
// The mode it had, for a stop; async-signal-safe. Does nothing when not taken.
void PauseLinuxConsoleKeyboard();
// Medium-raw again after the stop.
void ResumeLinuxConsoleKeyboard();
// The end: the mode it had, and the guardian let go.
void GiveBackLinuxConsoleKeyboard();
// Makes virtual console `number` (1-63) the one shown.
void SwitchLinuxConsole(int fd, int number);
