// Standard output on Windows (see pc/conout.h), and the wait before a console
// window that is the program's alone closes: started from Explorer, a message
// that ends the program would vanish with its window otherwise.
#pragma once

// The viewer has drawn: what was written before it was seen, and the program
// ends from the viewer without a message to wait on.
void ConsoleMessagesSeen();
// The output form of the texts before the viewer: on a console, UTF-16
// through WriteConsoleW, so that every character shows whatever the console's
// code page; redirected, the CP866 bytes of the program's texts (a report
// file is CP866 too). Paths are CP866 bytes in the program (pc/cmdline.h).
// The script forms write UTF-8 bytes when redirected (ConsoleForScripts).
