/*
 * Runs the modules' resets one after another, then sets the message settings directly: UTF-8 off,
 * standard output as the stream and an empty prefix, which undoes the stream and prefix a batch
 * run sets.
 */
#include "app/reset.h"

#include <cstdio>

#include "input/background.h"
#include "input/mouse.h"
#include "input/waitevent.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/machine.h"
#include "pc/text/messages.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "screen/scrollbar.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

void ResetProgramState() {
    ResetLibrary();
    ResetScanner();
    ResetCatalog();
    ResetLineList();
    ResetLineText();
    ResetScrollBar();
    ResetMouse();
    ResetWaitEvent();
    ResetBackground();
    ResetViewer();
    ResetSearch();
    MessagesSetUtf8(false);
    MessagesToStream(stdout, "");
    ResetScreenTaken();
}
