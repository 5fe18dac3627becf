// The help popup (F1) and the library information popup (F2): a framed box
// over the list, closed by one key read straight from the BIOS.
#include "viewer/popups.h"

#include <cstdio>

#include "pc/text/codepage.h"
#include "scan/library.h"
#include "scan/scanner.h"
#include "screen/screen.h"

namespace {

// Ten lines, rows 6 to 15: the title on the box's top edge, the last line on
// its bottom edge.
constexpr Cp866 kHelpText(
    u8" About Quorel.exe \n"
    u8"Quorel, a viewer of OMF object libraries\n"
    u8"Browse modules, publics and externals\n"
    u8"────────────────────────────────────────\n"
    u8"Enter toggle zoom in / zoom out\n"
    u8"F1 This Help      F7,^S Search 1st\n"
    u8"F2 LIB Info       Shift+F7,^N Search 2nd\n"
    u8"F3 on/off public's Alt+F3 on/off extern's\n"
    u8"F9 flush screen to report file\n"
    u8"F10,Esc,Alt+X Quit\n");

void PopupBox() {
    FrameBox(6, 6, 44, 10, AttrPopup);
}

}  // namespace

KeyCode HelpPopup() {
    PopupBox();
    PutLines(8, 6, AttrPopup, kHelpText);
    return BiosReadKey();
}

KeyCode InfoPopup() {
    PopupBox();
    PutText(8, 6, AttrPopup, " More Info ");
    if (dictOffset != 0)
        std::snprintf(textBuf, sizeof textBuf, "Extended Dictionary at 0x%lX",
                      static_cast<unsigned long>(dictOffset));
    else
        std::snprintf(textBuf, sizeof textBuf, "Extended Dictionary not found");
    PutText(8, 7, AttrPopup, textBuf);
    std::snprintf(textBuf, sizeof textBuf, "File length %lu",
                  static_cast<unsigned long>(libLength));
    PutText(8, 8, AttrPopup, textBuf);
    return BiosReadKey();
}
