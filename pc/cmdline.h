// The command line as the program reads it. The viewer's strings are bytes
// of code page 866, one a character, as on DOS, where the command line came in
// the OEM code page: that is what the frame and the messages show of a path.
// The script forms read it in the form their output takes.
//
// Each host gives its own version: POSIX in pc/posix/cmdline.cpp (the
// arguments as the system gives them, in the user's own character set),
// Windows in pc/windows/cmdline.cpp (the UTF-16 command line; the file names
// made from the arguments keep their characters, see pc/files/windows/widename.h).
#pragma once

// Replaces argc and argv by the host's reading of the command line: on
// Windows each character as its CP866 byte, '?' for a character that code
// page 866 lacks, argument 1's characters kept.
void TakeCommandLine(int& argc, char**& argv);
// The same for the script forms, whose output is UTF-8 on Windows (see
// MessagesForScripts in pc/text/messages.h): there each argument is its characters
// in UTF-8, and every one's characters are kept. POSIX keeps the arguments.
void TakeScriptCommandLine(int& argc, char**& argv);
