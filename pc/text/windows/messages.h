// Standard output on Windows (see pc/text/messages.h), and the wait before a console
// window that is the program's alone closes: started from Explorer, a message
// that ends the program would vanish with its window otherwise.
#pragma once

// The viewer has drawn: what was written before it was seen, and the program
// ends from the viewer without a message to wait on.
void MessagesSeen();
