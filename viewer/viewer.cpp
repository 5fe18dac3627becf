// The viewer: the screen layout, the list window with its cursor bar, the
// position counter and the key loop that moves, folds and quits.
#include "viewer/viewer.h"

#include <cstdio>
#include <cstring>

#include "input/background.h"
#include "input/mouse.h"
#include "input/waitevent.h"
#include "lines/linelist.h"
#include "lines/linetext.h"
#include "pc/keys/keys.h"
#include "pc/pc.h"
#include "scan/catalog.h"
#include "scan/library.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/scrollbar.h"
#include "viewer/export.h"
#include "viewer/popups.h"
#include "viewer/search.h"

uint32_t topLine = 1;
uint16_t cursorRow = 2;

void ResetViewer() {
    topLine = 1;
    cursorRow = 2;
}

// Without externals the publics simply toggle. With them the pair (pubShown, extShown) runs (0,0),
// (1,0), (0,1) and back to (0,0).
void CycleFold(OBJ& o) {
    if (showExtern == 0) {
        o.pubShown = static_cast<uint8_t>(1 - o.pubShown);
        o.extShown = 0;
    } else if (o.extShown == 0 && o.pubShown == 0) {
        o.pubShown = 1;
    } else if (o.pubShown == 1) {
        o.pubShown = 0;
        o.extShown = 1;
    } else {
        o.pubShown = 0;
        o.extShown = 0;
    }
}

namespace {

constexpr uint16_t kFirstRow = 2;
constexpr uint16_t kLastRow = listBottom - 1;            // 22
constexpr uint8_t kRowCells = listRight - listLeft + 1;  // 78, from column 1
constexpr uint16_t kPageStep = listBottom;               // 23
constexpr uint16_t kPathCells = listRight - listLeft;    // 77: columns 2 to 78
constexpr uint8_t kScrollCols = listRight - listLeft;    // 77
constexpr uint8_t kScrollRows = listBottom - 3;          // 20
constexpr char kLinesLeftOut[] = "Too many lines: some folded";

uint32_t CursorLine() {
    return topLine + cursorRow - kFirstRow;
}

// False for an empty list, and also when PageDown leaves the cursor on a blank row below the last
// line. Code that indexes LineList by the cursor has to ask first.
bool CursorOnLine() {
    return CursorLine() <= lineCount;
}

// The library path on the frame's top edge. A path longer than the edge keeps
// its end, the file name, so that it never runs past the corner onto row 2.
void ShowPath() {
    const char* path = libPath;
    const size_t length = std::strlen(path);
    // A path of 100 characters is shown from its 24th on, which leaves exactly 77.
    if (length > kPathCells) path += length - kPathCells;
    PutText(2, 1, AttrPopup, path);
}

void SetUpScreen() {
    topLine = 1;
    cursorRow = kFirstRow;
    FillCells(0, 0, AttrNormal, kScreenCols, ' ');
    PutText(1, 0, AttrNormal, "Vellumark");
    FrameBox(listLeft - 2, 1, listRight - listLeft + 3, listBottom, AttrNormal);
    ShowPath();
    ShowMainKeys();
    // Row 0's free memory and clock too, so that the first frame the user
    // sees is the whole screen: the wait draws them only after its first
    // poll of the shift keys, which may idle.
    ShowStatus();
}

// Has the return type of a handler so that it fits the key table, though ProgramExit never comes
// back.
[[noreturn]] Next Quit() {
    std::fclose(libFile);
    libFile = nullptr;
    FarFree(obj);
    obj = nullptr;
    FillCells(0, 0, 0x07, kScreenCells, ' ');
    ProgramExit(0);
}

Next LineUp() {
    if (cursorRow > kFirstRow) {
        --cursorRow;
        return Next::Position;
    }
    // With the bar on the first row the list moves instead: the window scrolls and only the
    // uncovered top row is formatted and painted, so Position is enough.
    if (topLine > 1) {
        --topLine;
        ScrollWindow(listLeft - 1, kFirstRow, kScrollCols, kScrollRows, 1, AttrNormal);
        FormatLine(topLine);
        paintRow = kFirstRow;
        PaintLine();
        return Next::Position;
    }
    return Next::Key;
}

Next LineDown() {
    // Covers the last line and a cursor standing below the list's end.
    if (CursorLine() >= lineCount) return Next::Key;
    if (cursorRow < kLastRow) {
        ++cursorRow;
        return Next::Position;
    }
    ++topLine;
    ScrollWindow(listLeft - 1, kFirstRow, kScrollCols, kScrollRows, 0, AttrNormal);
    FormatLine(topLine + kLastRow - kFirstRow);
    paintRow = kLastRow;
    PaintLine();
    return Next::Position;
}

Next PageUp() {
    if (topLine > listBottom + 1u) {
        topLine -= kPageStep;
        return Next::Full;
    }
    return Next::Key;
}

Next PageDown() {
    // Signed, because lineCount - 25 is negative for a short list and would wrap to a huge
    // unsigned value. With 100 lines the last step is from 74 to 97.
    if (static_cast<int32_t>(topLine) < static_cast<int32_t>(lineCount) - (listBottom + 2))
        topLine += kPageStep;
    return Next::Full;
}

Next FirstLine() {
    topLine = 1;
    cursorRow = kFirstRow;
    return Next::Full;
}

Next LastLine() {
    const uint32_t rows = kLastRow - kFirstRow + 1;
    if (lineCount >= rows) {
        topLine = lineCount - (rows - 1);
        cursorRow = kLastRow;
    } else {
        topLine = 1;
        cursorRow = lineCount == 0 ? kFirstRow : static_cast<uint16_t>(lineCount + 1);
    }
    return Next::Full;
}

// A build that had to leave names folded says so over the new list.
void TellLinesLeftOut() {
    if (linesLeftOut == 0) return;
    // The new list is painted first so that the box appears over it; the Full returned by the key
    // handler later wipes the box away.
    RepaintList();
    ErrorBox(kLinesLeftOut);
}

// Enter: folded -> publics (-> externals with the option E) -> folded.
Next ToggleFold() {
    if (!CursorOnLine()) return Next::Full;
    // The module is noted before the rebuild, because line numbers change with the folding while
    // the module number still identifies the place.
    const uint16_t m = LineList[CursorLine() - 1].module;
    CycleFold(*obj[m]);
    RebuildLines();
    ReturnToModule(m);
    TellLinesLeftOut();
    return Next::Full;
}

// Rebuilds the list after a mode switch and brings the cursor's module back
// under the cursor. A cursor below the list's end stands for its last module.
void RebuildModes() {
    // An empty list has no module to return to, and line - 1 below would wrap.
    if (lineCount == 0) {
        BuildLines();
        return;
    }
    const uint32_t line = CursorOnLine() ? CursorLine() : lineCount;
    const uint16_t m = LineList[line - 1].module;
    BuildLines();
    ReturnToModule(m);
    TellLinesLeftOut();
}

Next SwitchPublics() {
    if (allPublics == 1) {
        allPublics = 0;
    } else {
        allPublics = 1;
        // Only one of the two modes is on at a time, so switching one on switches the other off.
        allExterns = 0;
    }
    RebuildModes();
    return Next::Full;
}

Next SwitchExterns() {
    if (showExtern == 0) return Next::Full;
    if (allExterns == 1) {
        allExterns = 0;
    } else {
        allExterns = 1;
        allPublics = 0;
    }
    RebuildModes();
    return Next::Full;
}

Next SwitchDetail() {
    showDetail = showDetail == 0 ? 1 : 0;
    return Next::Full;
}

Next SwitchClass() {
    // Only the lines' appearance is refreshed: LineList is not rebuilt, so the cursor keeps its
    // line.
    showClass = 1 - showClass;
    return Next::Full;
}

// A popup, a search or a file operation: the list is repainted after it.
template <auto Action>
Next RepaintAfter() {
    Action();
    return Next::Full;
}

// The keys the viewer acts on, each with its handler; any other code does
// nothing and the loop waits for the next key.
constexpr KeyAction kKeyTable[] = {
    {kKeyEsc, Quit},
    {kKeyAltX, Quit},
    {kKeyF10, Quit},
    {kKeyUp, LineUp},
    {kKeyDown, LineDown},
    {kKeyPgUp, PageUp},
    {kKeyPgDn, PageDown},
    {kKeyHome, FirstLine},
    {kKeyCtrlHome, FirstLine},
    {kKeyCtrlPgUp, FirstLine},
    {kKeyEnd, LastLine},
    {kKeyCtrlEnd, LastLine},
    {kKeyCtrlPgDn, LastLine},
    {kKeyEnter, ToggleFold},
    {kKeyF3, SwitchPublics},
    {kKeyAltF3, SwitchExterns},
    {kKeyAltF2, SwitchDetail},
    {kKeyF5, SwitchClass},
    {kKeyF1, RepaintAfter<HelpPopup>},
    {kKeyF2, RepaintAfter<InfoPopup>},
    {kKeyF7, RepaintAfter<SearchFirst>},
    {kKeyCtrlS, RepaintAfter<SearchFirst>},
    {kKeyShiftF7, RepaintAfter<SearchNext>},
    {kKeyCtrlN, RepaintAfter<SearchNext>},
    {kKeyF4, RepaintAfter<ExportModule>},
    {kKeyF9, RepaintAfter<WriteReport>},
};

Next Dispatch(KeyCode key) {
    // Codes are compared whole, scan code and character together. An unlisted key yields
    // Next::Key, after which RunViewer redraws just the cursor bar.
    for (const KeyAction& row : kKeyTable)
        if (row.key == key) return row.handler();
    return Next::Key;
}

}  // namespace

const std::span<const KeyAction> keyTable = kKeyTable;

void ShowPosition() {
    char text[48];
    // The trailing blanks wipe digits left by a longer text, as when "100 / 100" becomes "9 /
    // 100".
    std::snprintf(text, sizeof text, "Record %lu / %lu        ",
                  static_cast<unsigned long>(CursorLine()), static_cast<unsigned long>(lineCount));
    PutText(30, 0, AttrNormal, text);
    DrawScrollBar(listRight, kFirstRow, 1, kLastRow - kFirstRow + 1, AttrNormal, CursorLine(),
                  lineCount, listBarInfo);
}

void RepaintList() {
    for (uint16_t r = kFirstRow; r <= kLastRow; ++r) {
        const uint32_t n = topLine + r - kFirstRow;
        // Rows past the end are blanked, or lines of a longer list would stay visible after
        // folding.
        if (n > lineCount) {
            FillCells(listLeft - 1, static_cast<uint8_t>(r), AttrNormal, kRowCells, ' ');
        } else {
            FormatLine(n);
            paintRow = static_cast<uint8_t>(r);
            PaintLine();
        }
    }
    ShowPosition();
}

void ReturnToModule(uint16_t module) {
    for (uint32_t i = 0; i < lineCount; ++i) {
        if (LineList[i].module != module) continue;
        const uint32_t line = i + 1;
        if (line > static_cast<uint32_t>(cursorRow - kFirstRow)) {
            topLine = line - cursorRow + kFirstRow;
        } else {
            cursorRow = kFirstRow;
            topLine = line;
        }
        return;
    }
}

void RunViewer() {
    SetUpScreen();
    Next next = Next::Full;
    for (;;) {
        if (next == Next::Full)
            RepaintList();
        else if (next == Next::Position)
            ShowPosition();
        PaintAttr(listLeft - 1, static_cast<uint8_t>(cursorRow), AttrBar, kRowCells);
        shiftState = BiosShiftFlags() & kBiosHeldKeys;
        prevShiftState = 0xFFFF;
        MouseShow();
        WaitEvent(BlankScreen, ShiftChanged, ShowStatus, ClickToKey);
        MouseHide();
        HideAltHelp();
        PaintAttr(listLeft - 1, static_cast<uint8_t>(cursorRow), AttrNormal, kRowCells);
        next = Dispatch(lastKey);
    }
}
