// The command line as the program reads it. The program's strings are bytes
// of code page 866, one a character, as on DOS, where the command line came in
// the OEM code page: that is what the frame and the messages show of a path.
//
// Each host gives its own version: POSIX in pc/posix/cmdline.cpp (the
// arguments as the system gives them, in the user's own character set),
// Windows in pc/win32/cmdline.cpp (the UTF-16 command line, each character as
// its CP866 byte, '?' for a character that code page 866 lacks; the file
// names made from argument 1 keep its characters, see pc/win32/widename.h).
#pragma once

// Replaces argc and argv by the host's reading of the command line.
void TakeCommandLine(int& argc, char**& argv);
