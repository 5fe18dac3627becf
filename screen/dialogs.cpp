// Dialog boxes: a 31 x 3 frame with a title on its top edge, one line of
// text inside and a footer on its bottom edge. They save nothing; callers
// repaint what lay under them.
#include "screen/dialogs.h"

#include "pc/text/codepage.h"
#include "screen/screen.h"

namespace {
constexpr Cp866 kBadSearch(u8"Неверный аргумент поиска");
}

void DialogBox(uint8_t col, uint8_t row, uint8_t attr, const char* title, const char* line,
               const char* footer) {
    FrameBox(col, row, 31, 3, attr);
    PutText(static_cast<uint8_t>(col + 2), row, attr, title);
    PutText(static_cast<uint8_t>(col + 2), static_cast<uint8_t>(row + 1), attr, line);
    PutText(static_cast<uint8_t>(col + 2), static_cast<uint8_t>(row + 2), attr, footer);
}

void SearchBox(const char* line, const char* footer) {
    DialogBox(20, 6, AttrPopup, " Search ", line, footer);
}

void WaitBox() {
    DialogBox(30, 8, AttrPopup, " Wait ", "For", " Esc Cancel ");
}

KeyCode ErrorBox(const char* message) {
    DialogBox(30, 8, AttrError, " Error ", message, " Esc ");
    // Straight from the BIOS: no mouse, clock or blanker while this waits.
    return BiosReadKey();
}

KeyCode BadSearchBox() {
    return ErrorBox(kBadSearch);
}
