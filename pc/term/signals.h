// Signals while the terminal is taken. Ending signals (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and the crash signals) write the reset bytes, restore the
// terminal's modes and end the program as the signal would. SIGTSTP does the
// same and stops; SIGCONT and SIGWINCH are reported to the main code through
// a pipe that poll() can wait on.
#pragma once

#include <termios.h>

#include <string>

// Installs the handlers for the terminal on `fd` whose original modes are `saved`.
void InstallTerminalSignals(int fd, const termios& saved);
// The bytes that give the terminal back; kept ready for the handlers.
void SetResetBytes(const std::string& bytes);
// Read end of the pipe that the handlers wake the main code with.
int SignalWakeFd();

struct SignalNews {
    bool resized = false;    // SIGWINCH
    bool continued = false;  // SIGCONT
    bool gaveBack = false;   // the terminal was given back before the stop
};
// What arrived since the last call.
SignalNews TakeSignalNews();
