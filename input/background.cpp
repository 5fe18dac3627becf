#include "input/background.h"

#include <cstdio>
#include <cstring>

#include "input/mouse.h"
#include "pc/keys/keys.h"
#include "pc/text/codepage.h"
#include "screen/screen.h"
#include "screen/scrollbar.h"

uint8_t screenSave[kVideoBytes];
uint8_t altHelpShown = 0;

void ResetBackground() {
    std::memset(screenSave, 0, sizeof screenSave);
    altHelpShown = 0;
}

namespace {

const char kMainBar[] =
    " 1Help   2Info   3Public 4Export 5Class  6       7Search 8       9Report 0Quit  ";
const char kShiftBar[] =
    " 1       2       3       4       5       6       7NxtSrc 8       9       0      ";
const char kAltBar[] =
    " 1       2Detail 3Extern 4       5       6       7       8       9       0      ";
static_assert(sizeof kMainBar == kKeySlots * kKeySlotWidth + 1 &&
                  sizeof kShiftBar == sizeof kMainBar && sizeof kAltBar == sizeof kMainBar,
              "each bar fills its ten slots");

constexpr Cp866 kAltHelp(
    u8" Подсказка по Alt-клавишам \nAlt+F2 Detail info\nAlt+F3 extern info (use /e)\n"
    u8"Alt+X закончить работу\n");

// The popup's saved rectangle is larger than its frame; all of it comes back.
constexpr uint8_t kHelpCol = 20, kHelpRow = 4;
constexpr uint16_t kHelpSaveWidth = 41, kHelpSaveHeight = 12;

void ShowKeyBar(const char* bar) {
    PutText(0, kKeyBarRow, AttrNormal, bar);
    ColourKeyBar();
}

}  // namespace

void ShowMainKeys() {
    ShowKeyBar(kMainBar);
}

void ShowShiftKeys() {
    ShowKeyBar(kShiftBar);
}

void ShowAltKeys() {
    ShowKeyBar(kAltBar);
}

void ShowAltHelp() {
    if (altHelpShown == 1) return;
    SaveRect(screenSave, kHelpCol, kHelpRow, kHelpSaveWidth, kHelpSaveHeight);
    FrameBox(kHelpCol, kHelpRow, 36, 10, AttrPopup);
    PutLines(22, kHelpRow, AttrPopup, kAltHelp);
    altHelpShown = 1;
}

void HideAltHelp() {
    if (altHelpShown != 1) return;
    RestoreRect(screenSave, kHelpCol, kHelpRow, kHelpSaveWidth, kHelpSaveHeight);
    altHelpShown = 0;
}

void ShiftChanged(uint16_t state) {
    if ((state & kBiosAlt) != 0) {
        ShowAltHelp();
        ShowAltKeys();
    } else {
        HideAltHelp();
        ShowMainKeys();
    }
    if ((state & kBiosShift) != 0) ShowShiftKeys();
}

void ShowStatus() {
    const DosTime now = DosGetTime();
    // Today's heaps report far more than 999 KB; a longer figure would run
    // past column 79 onto row 1, so the field keeps its three places.
    uint32_t kb = FarCoreLeft() / 1024;
    if (kb > 999) kb = 999;
    char text[20];  // 15 with DOS's ranges; room for any byte values
    std::snprintf(text, sizeof text, "%3lu Kb %2d:%02d:%02d", static_cast<unsigned long>(kb),
                  now.hour, now.minute, now.second);
    PutText(65, 0, AttrNormal, text);
}

void BlankScreen() {
    MouseState();
    const uint16_t startCol = mouseCol;
    const uint16_t startRow = mouseRow;
    MouseHide();
    SaveRect(screenSave, 0, 0, kScreenCols, kScreenRows);
    FillCells(0, 0, 0x07, kScreenCells, ' ');

    bool byKey = false;
    for (;;) {
        if (BiosKeyReady()) {
            byKey = true;
            break;
        }
        if (MouseState() != 0) break;
        if (mouseCol != startCol || mouseRow != startRow) break;
    }
    // The key that wakes the screen does not reach the viewer.
    if (byKey) BiosReadKey();

    RestoreRect(screenSave, 0, 0, kScreenCols, kScreenRows);
    MouseShow();
}

KeyCode ClickToKey(uint16_t col, uint16_t row, uint16_t state) {
    if (row != kKeyBarRow) return HitScrollBar(col, row, listBarInfo);
    // Function-key bar: slot by column; Alt first, then any other shift key.
    const uint16_t slot = col / kKeySlotWidth;
    KeyCode base = kKeyF1;
    if ((state & kBiosAlt) != 0)
        base = kKeyAltF1;
    else if (state != 0)
        base = kKeyShiftF1;  // for Ctrl too
    return static_cast<KeyCode>(base + slot * 0x100);
}
