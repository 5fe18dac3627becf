// Signals while the terminal is taken. Every signal whose default action ends
// the program (SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGUSR1, the crash signals,
// the real-time signals ...) writes the reset bytes, restores the terminal's
// modes, removes a new file still being written, and then ends the program as
// the signal would, through whatever handled it before. SIGXFSZ is ignored: a write past the
// file-size limit fails instead. SIGTSTP gives the terminal back and stops; SIGCONT and SIGWINCH
// are reported to the main code through a pipe that poll() can wait on.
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
