#include "tests/support/state.h"

#include <cstring>
#include <memory>

#include "input/background.h"
#include "input/mouse.h"
#include "input/waitevent.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/conout.h"
#include "scan/catalog.h"
#include "scan/scanner.h"
#include "scan/startup.h"
#include "screen/scrollbar.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {
std::unique_ptr<ScriptedMachine> machine;
}

void ResetProgramState() {
    if (libFile != nullptr) std::fclose(libFile);
    libFile = nullptr;
    libLength = 0;
    objMax = 0;
    showExtern = 0;
    debugTrace = 0;
    libPath = nullptr;

    recType = 0;
    recLength = 0;
    recPos = 0;
    dictOffset = 0;
    std::memset(textBuf, 0, sizeof textBuf);
    ignoreChosen = 0;

    obj = nullptr;  // the catalogue's blocks live until the process ends
    objCount = 0;
    pubTotal = 0;
    extTotal = 0;
    objEnd = 0;
    currentObj = nullptr;
    std::memset(PubName, 0, sizeof PubName);
    std::memset(ExtName, 0, sizeof ExtName);

    lineCount = 0;
    allPublics = 0;
    allExterns = 0;
    linesLeftOut = 0;
    paintRow = 0;
    showDetail = 0;
    showClass = 0;

    listBarInfo = ScrollBarInfo{};

    mousePresent = 0;
    mouseButtons = 0;
    mouseCol = 0;
    mouseRow = 0;
    lastKey = 0;
    shiftState = 0;
    prevShiftState = 0;
    blankDelay = 60;
    std::memset(screenSave, 0, sizeof screenSave);
    altHelpShown = 0;

    topLine = 1;
    cursorRow = 2;
    std::memset(searchText, 0, sizeof searchText);
    searchLength = 0;

    ConsoleSetUtf8(false);
    ResetScreenTaken();
}

ScriptedMachine& FreshMachine() {
    machine = std::make_unique<ScriptedMachine>();
    SetMachine(machine.get());
    ResetProgramState();
    ClearVideo(0, 0);
    machine->screenTaken = 0;
    ResetScreenTaken();
    return *machine;
}
