// The name of the new file being written beside its target (see outfile.h),
// kept where the handler of a signal that ends the program can find it and
// remove the file before the program goes.
#pragma once

// Keeps a copy of `name` until ForgetTemporaryName; a name too long for the
// copy is not kept at all.
void KeepTemporaryName(const char* name);
void ForgetTemporaryName();
// The name kept, or nullptr; safe to call in a signal handler.
const char* TemporaryName();

// For a run that takes no terminal (the batch forms; the viewer's own
// handlers in pc/posix/signals.h do this besides giving the terminal back):
// a signal that asks the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF) removes the
// new file kept here, and the program then ends by that signal; a signal
// ignored or handled when this is called stays so (only those at their
// default action are taken over). SIGXFSZ is ignored, so that
// a write past the file-size limit fails instead. On Windows, Ctrl+C,
// Ctrl+Break and the console's closing remove it before the system ends the
// program. Each host gives its own version: pc/files/posix/endingsignals.cpp,
// pc/files/windows/endingsignals.cpp.
void RemoveTemporaryOnEnding();
